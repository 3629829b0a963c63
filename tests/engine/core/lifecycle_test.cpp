#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/statics.hpp"
#include "tests/engine/core/recorder.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Lifecycle : public ::testing::Test {
  protected:
    Trace trace;  // outlives the engine, whose shutdown still records moments
    Engine engine;

    // The flag is set after the component is attached. While a scene is still being built that is
    // early enough: a behaviour passed as false gets its create moment when the scene goes live,
    // but no enable.
    Recorder* Add(SceneObject* o, const std::string& name, bool enabled = true) {
        auto* r = o->AddComponent<Recorder>(trace, name);
        r->SetEnabled(enabled);
        return r;
    }
    // Loads a scene whose objects are built by `build` before the scene goes live.
    void LoadBuilt(std::function<void(Scene&)> build) {
        int index = engine.AddScene("built", [build](Scene& s) {
            build(s);
            return true;
        });
        ASSERT_TRUE(engine.LoadScene(index));
    }
};

TEST_F(Lifecycle, SceneLoadRunsAllCreationsThenEnablesThenFirstFrameThenSteps) {
    LoadBuilt([&](Scene& s) {
        SceneObject* root = engine.CreateObjectIn(s, "root");
        Add(root, "a");
        Add(root, "b", /*enabled=*/false);
        SceneObject* child = engine.CreateObjectIn(s, "child", root);
        Add(child, "c");
        SceneObject* hidden = engine.CreateObjectIn(s, "hidden", root);
        hidden->SetActive(false);
        Add(hidden, "h");
        Add(engine.CreateObjectIn(s, "second"), "d");
    });
    // All creations across the scene come before the first enabling, so an OnEnable can count on
    // its neighbours being created. b is created although disabled, while h, on an inactive
    // object, gets nothing.
    EXPECT_THAT(trace, ElementsAre("a.create", "b.create", "c.create", "d.create", "a.enable",
                                   "c.enable", "d.enable"));
    trace.clear();

    // 1/60 s frames against 0.02 s physics steps: no step in frame 1, one in frame 2.
    engine.Step(kFrame);
    EXPECT_THAT(trace,
                ElementsAre("a.first", "c.first", "d.first", "a.frame", "c.frame", "d.frame"));
    trace.clear();
    engine.Step(kFrame);
    // Two frames add up to 0.0333 s, which pays for one 0.02 s step and leaves 0.0133 s; steps
    // come before the frame moments.
    EXPECT_THAT(trace, ElementsAre("a.step", "c.step", "d.step", "a.frame", "c.frame", "d.frame"));
}

TEST_F(Lifecycle, PhysicsStepsFollowScaledTime) {
    Recorder* r = Add(engine.CreateObject("o"), "r");
    int steps = 0;
    r->recordSteps = false;
    r->onStep = [&](Recorder&) { ++steps; };
    engine.RunFrames(60, kFrame);
    EXPECT_EQ(steps, 50);  // one second of 0.02 s steps
    Time::SetScale(0);
    engine.RunFrames(60, kFrame);
    EXPECT_EQ(steps, 50);
    Time::SetScale(0.5f);
    engine.RunFrames(60, kFrame);
    // Half speed turns 60 frames into 0.5 s of scaled time, so 25 steps join the 50.
    EXPECT_EQ(steps, 75);
}

TEST_F(Lifecycle, DisabledAtLoadStartsAtFirstEnabling) {
    Recorder* r = nullptr;
    LoadBuilt([&](Scene& s) { r = Add(engine.CreateObjectIn(s, "o"), "r", false); });
    engine.RunFrames(3, kFrame);
    EXPECT_THAT(trace, ElementsAre("r.create"));
    trace.clear();
    r->SetEnabled(true);
    EXPECT_THAT(trace, ElementsAre("r.enable"));
    engine.Step(kFrame);
    // Only the enabling is synchronous; the first-frame moment waits for the next Step, where it
    // precedes the physics step. This is frame 4: the clock goes from 0.05 to 0.0667 s and passes
    // 0.06, hence one step.
    EXPECT_THAT(trace, ElementsAre("r.enable", "r.first", "r.step", "r.frame"));
}

TEST_F(Lifecycle, FirstFrameRunsForBehavioursWithoutSteps) {
    struct OnlyFirst : Behaviour {
        int* count;
        explicit OnlyFirst(int* c) : count(c) {}
        void OnFirstFrame() override { ++*count; }
    };
    int count = 0;
    engine.CreateObject("o")->AddComponent<OnlyFirst>(&count);
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(count, 1);
}

TEST_F(Lifecycle, ActivationIsSynchronousParentsFirstAndCreatesOnFirstActivation) {
    SceneObject* parent = engine.CreateObject("parent");
    parent->SetActive(false);
    Add(parent, "p");
    SceneObject* child = engine.CreateObject("child", parent);
    Add(child, "c");
    EXPECT_THAT(trace, IsEmpty());

    parent->SetActive(true);
    // Nothing was created while the parent was inactive, so the first activation creates the whole
    // subtree before enabling it. The second activation below only enables, since creation happens
    // once.
    EXPECT_THAT(trace, ElementsAre("p.create", "c.create", "p.enable", "c.enable"));
    trace.clear();
    parent->SetActive(false);
    EXPECT_THAT(trace, ElementsAre("p.disable", "c.disable"));
    trace.clear();
    parent->SetActive(true);
    EXPECT_THAT(trace, ElementsAre("p.enable", "c.enable"));
    EXPECT_TRUE(child->ActiveInHierarchy());
}

TEST_F(Lifecycle, MomentsMayChangeActivityAndEachRealChangeGivesOneMoment) {
    SceneObject* parent = engine.CreateObject("parent");
    parent->SetActive(false);
    SceneObject* a = engine.CreateObject("a", parent);
    SceneObject* b = engine.CreateObject("b", parent);
    Recorder* ra = Add(a, "a");
    Add(b, "b");
    // a hides its sibling while being enabled, then b shows itself again from a's hook.
    ra->onEnable = [&](Recorder&) {
        b->SetActive(false);
        b->SetActive(true);
    };
    parent->SetActive(true);
    // b had not been enabled yet when a's hook switched it off and on, so the detour leaves no
    // mark: one enable and no disable.
    EXPECT_THAT(trace, ElementsAre("a.create", "b.create", "a.enable", "b.enable"));
    trace.clear();

    // A moment that deactivates its own object stops the walk for it and its children.
    ra->onEnable = {};
    // a's own flag is already true here, as only the parent is switched off. Setting it again
    // cannot revive a under an inactive parent, so no enable is recorded.
    ra->onDisable = [&](Recorder&) { a->SetActive(true); };
    parent->SetActive(false);
    EXPECT_THAT(trace, ElementsAre("a.disable", "b.disable"));
    EXPECT_FALSE(a->ActiveInHierarchy());
}

// SetActiveEach is a loop of SetActive: the same moments in the same order, even when an
// item's moment changes a later item of the list.
TEST(LifecycleActivation, SetActiveEachRunsTheMomentsOfALoopOfSetActive) {
    auto run = [](bool each) {
        // The lists outlive the engine: its teardown runs the moments that read them.
        Trace trace;
        std::vector<SceneObject*> items;
        std::vector<Recorder*> recorders;
        Engine e;
        SceneObject* parent = e.CreateObject("parent");
        for (const char* name : {"a", "b", "c"}) {
            items.push_back(e.CreateObject(name, parent));
            recorders.push_back(items.back()->AddComponent<Recorder>(trace, name));
            e.CreateObject(std::string(name) + "-child", items.back())
                ->AddComponent<Recorder>(trace, std::string(name) + "-child");
        }
        // a hides c while it is being disabled; b shows c again while it is being enabled.
        recorders[0]->onDisable = [&](Recorder&) { items[2]->SetActive(false); };
        recorders[1]->onEnable = [&](Recorder&) { items[2]->SetActive(true); };
        trace.clear();
        for (bool active : {false, true}) {
            if (each) {
                SetActiveEach(items, active);
            } else {
                for (SceneObject* item : items) item->SetActive(active);
            }
        }
        return Trace(trace);  // a copy, without the moments of the teardown
    };
    const Trace loop = run(false);
    EXPECT_THAT(loop, ::testing::Contains("c.disable"));
    EXPECT_EQ(run(true), loop);
}

// A creation moment that hides a later sibling of the same activation: the sibling (and what
// hangs under it) was collected as becoming active, but it is not any more when the walk gets
// to it, so it gets no creation and no enabled moment. Shown later, it gets both, once.
TEST(LifecycleActivation, SiblingHiddenByAnEarlierCreationGetsNoMoment) {
    struct Case {
        const char* what;
        bool parentShownLater;  // else the scene load activates it, as it does a whole scene
        bool showAgainAtOnce;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"scene load", false, false, {"a.create", "after.create", "a.enable", "after.enable"}},
        {"parent shown after the load, as a pooled object is",
         true,
         false,
         {"a.create", "after.create", "a.enable", "after.enable"}},
        // Shown again within the same creation moment: its own activation runs there, whole.
        {"hidden and shown again at once",
         true,
         true,
         {"a.create", "b.create", "c.create", "b.enable", "c.enable", "after.create", "a.enable",
          "after.enable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trace trace;
        Engine engine;
        SceneObject* parent = nullptr;
        SceneObject* b = nullptr;
        const int index = engine.AddScene("small", [&](Scene& s) {
            // parent: a, b (with its child c), after.
            parent = engine.CreateObjectIn(s, "parent");
            parent->SetActive(!c.parentShownLater);
            SceneObject* a = engine.CreateObjectIn(s, "a", parent);
            b = engine.CreateObjectIn(s, "b", parent);
            SceneObject* under = engine.CreateObjectIn(s, "c", b);
            SceneObject* after = engine.CreateObjectIn(s, "after", parent);
            auto* ra = a->AddComponent<Recorder>(trace, "a");
            b->AddComponent<Recorder>(trace, "b");
            under->AddComponent<Recorder>(trace, "c");
            after->AddComponent<Recorder>(trace, "after");
            ra->onCreate = [&](Recorder&) {
                b->SetActive(false);
                if (c.showAgainAtOnce) b->SetActive(true);
            };
            return true;
        });
        ASSERT_TRUE(engine.LoadScene(index));
        if (c.parentShownLater) {
            EXPECT_THAT(trace, IsEmpty());
            parent->SetActive(true);
        }
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(b->ActiveInHierarchy(), c.showAgainAtOnce);
        engine.RunFrames(2, kFrame);

        trace.clear();
        b->SetActive(true);
        if (c.showAgainAtOnce) {
            EXPECT_THAT(trace, IsEmpty());
        } else {
            EXPECT_THAT(trace, ElementsAre("b.create", "c.create", "b.enable", "c.enable"));
        }
    }
}

TEST_F(Lifecycle, EnabledDuringAPhaseStepsNextFrameDisabledIsSkippedAtOnce) {
    Recorder* first = Add(engine.CreateObject("first"), "first");
    Recorder* second = Add(engine.CreateObject("second"), "second");
    engine.Step(kFrame);
    trace.clear();

    first->onFrame = [&](Recorder&) { second->SetEnabled(false); };
    engine.Step(kFrame);
    EXPECT_THAT(trace, ElementsAre("first.step", "second.step", "first.frame", "second.disable"));
    trace.clear();

    first->onFrame = [&](Recorder&) { second->SetEnabled(true); };
    engine.Step(kFrame);
    // The enable moment is immediate, but second gets no frame moment until the next Step, even
    // though its turn would have come later in this phase.
    EXPECT_THAT(trace, ElementsAre("first.step", "first.frame", "second.enable"));
    trace.clear();
    first->onFrame = {};
    engine.Step(kFrame);
    // No second.first appears: its first frame ran in the opening Step, and enabling it again does
    // not repeat that.
    EXPECT_THAT(trace, ElementsAre("first.step", "second.step", "first.frame", "second.frame"));
}

TEST_F(Lifecycle, DestroyedBehaviourGetsNoFurtherMomentsAndRefsReadEmpty) {
    SceneObject* o = engine.CreateObject("o");
    Recorder* r = Add(o, "r");
    Ref<SceneObject> ref = o;
    Ref<Recorder> rref = r;
    engine.Step(kFrame);
    trace.clear();

    r->onFrame = [&](Recorder&) { engine.Destroy(o); };
    engine.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(rref);
    // The frame it was destroyed in ends with its disabled and destroy moments; nothing after.
    EXPECT_THAT(trace, ElementsAre("r.step", "r.frame", "r.disable", "r.destroy"));
    trace.clear();
    engine.Step(kFrame);
    EXPECT_THAT(trace, IsEmpty());
}

TEST_F(Lifecycle, DuplicateThatDestroysItselfAtCreationRunsNoLaterMoment) {
    LoadBuilt([&](Scene& s) {
        SceneObject* o = engine.CreateObjectIn(s, "manager");
        Recorder* r = Add(o, "dup");
        // `o` is captured by value because the hook runs when the scene goes live, after the build
        // function and its local have ended.
        r->onCreate = [&, o](Recorder&) { engine.Destroy(o); };
        Add(o, "sibling");
    });
    engine.Step(kFrame);
    // The sibling component is marked too: it is never created or enabled.
    EXPECT_THAT(trace, ElementsAre("dup.create", "dup.destroy"));
}

TEST_F(Lifecycle, DestroyingAComponentLeavesTheObject) {
    SceneObject* o = engine.CreateObject("o");
    Recorder* a = Add(o, "a");
    Add(o, "b");
    engine.Step(kFrame);
    trace.clear();
    engine.Destroy(a);
    // GetComponent skips a at once, though its disable and destroy moments wait until the end of
    // the next Step, after b's frame.
    EXPECT_EQ(o->GetComponent<Recorder>()->name(), "b");
    engine.Step(kFrame);
    EXPECT_THAT(trace, ElementsAre("b.step", "b.frame", "a.disable", "a.destroy"));
    EXPECT_EQ(o->Components().size(), 1u);
}

TEST_F(Lifecycle, TriggerEntryReachesDisabledBehavioursButNotInactiveObjects) {
    struct Catcher : Behaviour {
        int hits = 0;
        void OnTriggerEnter(Collider&) override { ++hits; }
    };
    SceneObject* o = engine.CreateObject("o");
    auto* c = o->AddComponent<Catcher>();
    c->SetEnabled(false);
    alignas(16) unsigned char storage[64] = {};  // the behaviour never looks at the collider
    Collider& other = *reinterpret_cast<Collider*>(storage);
    o->SendTriggerEnter(other);
    EXPECT_EQ(c->hits, 1);
    o->SetActive(false);
    o->SendTriggerEnter(other);
    EXPECT_EQ(c->hits, 1);
}

TEST_F(Lifecycle, TimeScaleChangeTakesEffectFromTheNextFrame) {
    Recorder* r = Add(engine.CreateObject("o"), "r");
    std::vector<float> deltas;
    r->recordSteps = false;
    r->onFrame = [&](Recorder&) {
        deltas.push_back(Time::Delta());
        // The delta is read before the scale changes, and the change touches only later frames:
        // the first is 1/60 s, the second 1/60 * 0.3 = 0.005 s.
        if (deltas.size() == 1) Time::SetScale(0.3f);
    };
    engine.RunFrames(2, kFrame);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_FLOAT_EQ(deltas[0], kFrame);
    EXPECT_FLOAT_EQ(deltas[1], kFrame * 0.3f);
    engine.Step(2.0f);  // a stall is clamped to a third of a second
    EXPECT_FLOAT_EQ(Time::UnscaledDelta(), 1.0f / 3.0f);
    // Only the frame's delta is clamped; the real clock takes the full 2 s on top of the two
    // earlier frames, about 2.033 s.
    EXPECT_NEAR(Time::RealNow(), 2.0 + 2 * kFrame, 1e-6);
}

TEST_F(Lifecycle, FocusAndQuitReachEnabledBehaviours) {
    Add(engine.CreateObject("on"), "on");
    Add(engine.CreateObject("off"), "off", false);
    trace.clear();
    engine.SendFocus(false);
    engine.SendFocus(true);
    engine.SendQuit();
    engine.SendQuit();
    EXPECT_THAT(trace, ElementsAre("on.blur", "on.focus", "on.quit"));
}

GameStatic<int> sharedCounter{7};

// The counter lives for the whole process, so without the reset the 12 written under the first
// engine would be seen by the second.
TEST(Statics, EveryNewEngineResetsGameStatics) {
    {
        Engine e;
        sharedCounter = 12;
    }
    Engine e;
    EXPECT_EQ(sharedCounter.Get(), 7);
}

TEST(Statics, StartupHooksRunOncePerProcessUntilReset) {
    int runs = 0;
    AddStartupHook("test.count", [&] { ++runs; });
    RunStartupHooks();
    RunStartupHooks();
    EXPECT_EQ(runs, 1);
    // Forgets that the hooks have run but keeps them registered, so the next run calls them again.
    ResetStartupHooks();
    RunStartupHooks();
    EXPECT_EQ(runs, 2);
    AddStartupHook("test.count", [] {});  // replaced, so later tests don't touch `runs`
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Services are destroyed in the reverse order of their creation, whatever their dynamic type.
struct First : Service {
    explicit First(Engine&) {}
    ~First() override { order().push_back("first"); }
    static std::vector<std::string>& order() {
        static std::vector<std::string> o;
        return o;
    }
};
struct SecondBase : Service {};
struct SecondImpl : SecondBase {
    ~SecondImpl() override { First::order().push_back("second"); }
};

TEST(Services, GoInReverseOrderOfCreation) {
    First::order().clear();
    {
        Engine e;
        e.GetService<First>();
        // Stored under SecondBase although the object is a SecondImpl, which is how the lookup
        // below finds it. It arrives after First, so it must be destroyed before it.
        e.SetService<SecondBase>(std::make_unique<SecondImpl>());
        EXPECT_NE(e.FindService<SecondBase>(), nullptr);
    }
    EXPECT_EQ(First::order(), (std::vector<std::string>{"second", "first"}));
}

}  // namespace
}  // namespace engine::test
