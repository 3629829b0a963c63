/*
 * Checks what happens to objects, and to the moments they receive, when the engine changes scenes.
 * Recorders attached by scene builders write to one trace, and the tests compare it with an
 * expected order after a direct, end-of-frame or asynchronous load. Most tests clear the trace
 * once the starting scene is up, so that only the change under test remains in it. The later tests
 * cover loads that fail and lookups on inactive objects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "tests/engine/core/recorder.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Notes, in its disabled moment, whether its partner object still exists.
struct PartnerCheck : Recorder {
    using Recorder::Recorder;
    Ref<SceneObject> partner;
    // Stays null unless a test wants the answer; the disabled moment then writes nothing.
    bool* partnerAliveAtDisable = nullptr;
    void OnDisable() override {
        Recorder::OnDisable();
        if (partnerAliveAtDisable) *partnerAliveAtDisable = static_cast<bool>(partner);
    }
};

class Scenes : public ::testing::Test {
  protected:
    Trace trace;  // outlives the engine, whose shutdown still records moments
    // Written through a pointer when an "A" object is disabled, which can happen during engine
    // shutdown, so like the trace it is declared before the engine and destroyed after it.
    bool partnerAlive = false;
    Engine engine;

    // Registers a scene and returns its index; nothing is built until a load runs the builder, and
    // each reload runs it again. The name is captured by copy because the builder outlives this
    // call. A is created before B, which gives the A-then-B order in the expected traces.
    int AddTwoObjectScene(const std::string& name) {
        return engine.AddScene(name, [this, name](Scene& s) {
            SceneObject* a = engine.CreateObjectIn(s, name + "A");
            SceneObject* b = engine.CreateObjectIn(s, name + "B");
            auto* check = a->AddComponent<PartnerCheck>(trace, name + "A");
            check->partner = b;
            check->partnerAliveAtDisable = &partnerAlive;
            b->AddComponent<Recorder>(trace, name + "B");
            return true;
        });
    }
};

TEST_F(Scenes, SwitchDisablesEveryLeavingObjectWhileAllExistThenDestroysThenLoads) {
    int first = AddTwoObjectScene("one");
    int second = AddTwoObjectScene("two");
    ASSERT_TRUE(engine.LoadScene(first));
    // Uses up the first-frame moments, so the trace below holds only the step and frame moments of
    // an ordinary frame.
    engine.Step(kFrame);
    trace.clear();

    engine.LoadSceneAtEndOfFrame(second);
    EXPECT_THAT(trace, IsEmpty());
    // The old scene still gets its whole frame; the switch comes after it, so the new objects are
    // created and enabled but get no frame moment yet.
    engine.Step(kFrame);
    EXPECT_TRUE(partnerAlive);
    EXPECT_THAT(trace, ElementsAre("oneA.step", "oneB.step", "oneA.frame", "oneB.frame",
                                   "oneA.disable", "oneB.disable", "oneA.destroy", "oneB.destroy",
                                   "twoA.create", "twoB.create", "twoA.enable", "twoB.enable"));
    EXPECT_EQ(engine.ActiveScene().Name(), "two");
    EXPECT_EQ(engine.FindObject("/oneA"), nullptr);
    EXPECT_NE(engine.FindObject("/twoB"), nullptr);
}

TEST_F(Scenes, SurvivingObjectsKeepTheirStateAndGetNoNewCreation) {
    int first = AddTwoObjectScene("one");
    ASSERT_TRUE(engine.LoadScene(first));
    SceneObject* keeper = engine.CreateObject("keeper");
    keeper->AddComponent<Recorder>(trace, "keeper");
    engine.KeepAcrossSceneLoads(keeper);
    keeper->SetLocalPosition({1, 2, 3});
    trace.clear();

    ASSERT_TRUE(engine.LoadScene(first));  // a reload of the same scene
    // No "keeper" line appears: the kept object is neither disabled nor created again, while the
    // scene's own objects are torn down and rebuilt.
    EXPECT_THAT(trace, ElementsAre("oneA.disable", "oneB.disable", "oneA.destroy", "oneB.destroy",
                                   "oneA.create", "oneB.create", "oneA.enable", "oneB.enable"));
    EXPECT_EQ(engine.FindObject("/keeper"), keeper);
    EXPECT_EQ(keeper->LocalPosition(), Vec3(1, 2, 3));
}

TEST_F(Scenes, HeldAsynchronousLoadRunsNoMomentsUntilActivationIsAllowed) {
    int first = AddTwoObjectScene("one");
    int second = AddTwoObjectScene("two");
    ASSERT_TRUE(engine.LoadScene(first));
    trace.clear();

    engine.SetAsyncLoadSeconds(0.5);
    AsyncSceneLoad load = engine.LoadSceneAsync(second);
    load.AllowActivation(false);
    engine.RunFrames(15, kFrame);
    // A load of 0.5 s takes 30 frames of 1/60 s, so 15 frames are half of it: 0.9 * 15 / 30 =
    // 0.45.
    EXPECT_NEAR(load.Progress(), 0.9f * 15 / 30, 1e-4);
    engine.RunFrames(60, kFrame);
    // After 75 frames the 0.5 s are long over, but progress stays at 0.9 while activation is
    // withheld.
    EXPECT_FLOAT_EQ(load.Progress(), 0.9f);
    EXPECT_FALSE(load.IsDone());
    for (const std::string& line : trace)
        EXPECT_EQ(line.rfind("two", 0), std::string::npos) << line;
    EXPECT_EQ(engine.ActiveScene().Name(), "one");

    trace.clear();
    load.AllowActivation(true);
    engine.Step(kFrame);
    EXPECT_TRUE(load.IsDone());
    EXPECT_EQ(engine.ActiveScene().Name(), "two");
    // Only the last four entries are compared, because the old scene's moments from the same step
    // come before them.
    EXPECT_THAT(std::vector<std::string>(trace.end() - 4, trace.end()),
                ElementsAre("twoA.create", "twoB.create", "twoA.enable", "twoB.enable"));
}

// Asks for a scene in its first frame, as a splash starts loading the game.
struct AsksForScene : Behaviour {
    // Must be set before the first step, which is when the load is requested.
    int index = -1;
    AsyncSceneLoad load;
    void OnFirstFrame() override { load = Engine::Current().LoadSceneAsync(index); }
};

TEST_F(Scenes, AnInstantAsynchronousLoadIsBuiltAfterTheFrameThatAskedIsDone) {
    int first = AddTwoObjectScene("one");
    int second = AddTwoObjectScene("two");
    ASSERT_TRUE(engine.LoadScene(first));
    SceneObject* asker = engine.CreateObject("asker");
    asker->AddComponent<AsksForScene>()->index = second;
    trace.clear();

    engine.Step(kFrame);  // the asking frame: drawn with scene "one" whatever the load costs
    const AsyncSceneLoad load = asker->GetComponent<AsksForScene>()->load;  // outlives "asker"
    EXPECT_FALSE(load.IsDone());
    EXPECT_EQ(engine.ActiveScene().Name(), "one");
    for (const std::string& line : trace)
        EXPECT_EQ(line.rfind("two", 0), std::string::npos) << line;

    engine.Step(kFrame);
    EXPECT_TRUE(load.IsDone());
    EXPECT_EQ(engine.ActiveScene().Name(), "two");
}

TEST_F(Scenes, UnknownOrBrokenScenesLeaveTheCurrentSceneAndSayWhy) {
    LogCapture capture;
    int good = AddTwoObjectScene("one");
    int broken = engine.AddScene("broken", [](Scene&) { return false; });
    ASSERT_TRUE(engine.LoadScene(good));
    EXPECT_FALSE(engine.LoadScene(broken));
    EXPECT_FALSE(engine.LoadScene("missing"));
    EXPECT_FALSE(engine.LoadScene(42));
    EXPECT_EQ(engine.ActiveScene().Name(), "one");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "no scene named \"missing\" in the scene list"));
    // One error for each refused load: the builder that returned false, the unknown name, and
    // index 42 in a list of two scenes.
    EXPECT_EQ(capture.Count(LogLevel::Error), 3);
}

TEST_F(Scenes, ABuilderThatDestroysAndThenFailsLeavesNothingToFlush) {
    LogCapture capture;
    int broken = engine.AddScene("broken", [this](Scene& s) {
        SceneObject* doomed = engine.CreateObjectIn(s, "doomed");
        doomed->AddComponent<Recorder>(trace, "doomed");
        engine.Destroy(doomed);
        return false;
    });
    EXPECT_FALSE(engine.LoadScene(broken));
    engine.Step(kFrame);  // the flush must not reach the freed object
    // Not even a create moment is recorded, since moments wait until the builder has succeeded.
    EXPECT_THAT(trace, IsEmpty());
}

TEST_F(Scenes, ComponentQueriesWorkOnInactiveObjects) {
    SceneObject* root = engine.CreateObject("root");
    SceneObject* mid = engine.CreateObject("mid", root);
    SceneObject* leaf = engine.CreateObject("leaf", mid);
    // Done before the recorder is attached, so the leaf is already inactive through its parent
    // when it gets the component.
    mid->SetActive(false);
    auto* r = leaf->AddComponent<Recorder>(trace, "leaf");
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    // The upward search begins at the object itself, so the leaf finds its own recorder.
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), r);
    EXPECT_EQ(engine.FindComponent<Recorder>(), r);
    // Find takes a path relative to the object, without its own name; FindObject takes the full
    // path from a leading slash.
    EXPECT_EQ(root->Find("mid/leaf"), leaf);
    EXPECT_EQ(engine.FindObject("/root/mid/leaf"), leaf);
    EXPECT_EQ(leaf->Path(), "/root/mid/leaf");
    EXPECT_THAT(trace, IsEmpty());  // never active: not even created
}

}  // namespace
}  // namespace engine::test
