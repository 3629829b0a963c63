// What tweens write to, and what happens to them when their targets change or go away.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "tests/engine/tween/tween_fixture.hpp"

namespace engine::testing {
namespace {

using TweenTargets = TweenTest;

void ExpectNear(Vec4 actual, Vec4 expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
}

// One tween and the value it drives. start is a function so that the tween is not created until
// its turn in the loop; read packs single numbers into x and leaves the other components 0, so one
// comparison serves colours, alphas and fills.
struct ValueCase {
    std::string name;
    std::function<Tween()> start;
    std::function<Vec4()> read;
    Vec4 begin;
    Vec4 end;
};

// The cases share one material and one image and depend on their order: "_Color by name" begins at
// the {0, 0, 1, 0.5} that "material colour" ended on, and "image fade" begins at the alpha 0 left
// by "image colour". Moving or removing a case changes the begin value of later ones.
TEST_F(TweenTargets, ColoursFadesAndFillsRunFromTheirCurrentValue) {
    Material material("glow");
    material.color = {1, 0, 0, 1};
    material.colors["_EmissionColor"] = {0, 0, 0, 1};
    SceneObject& ui = Object("ui");
    Image& image = *ui.AddComponent<Image>();
    image.color = {1, 0.5f, 0.25f, 1};
    CanvasGroup& group = *ui.AddComponent<CanvasGroup>();
    const std::vector<ValueCase> cases = {
        {"material colour",
         [&] {
             return Tweens::Color(material, {0, 0, 1, 0.5f}, 0.1f);
         },
         [&] { return material.color; },
         {1, 0, 0, 1},
         {0, 0, 1, 0.5f}},
        {"named colour",
         [&] {
             return Tweens::Color(material, "_EmissionColor", {2, 1, 0, 1}, 0.1f);
         },
         [&] { return material.GetColor("_EmissionColor"); },
         {0, 0, 0, 1},
         {2, 1, 0, 1}},
        {"_Color by name",
         [&] {
             return Tweens::Color(material, "_Color", {1, 1, 1, 1}, 0.1f);
         },
         [&] { return material.color; },
         {0, 0, 1, 0.5f},
         {1, 1, 1, 1}},
        {"image colour",
         [&] {
             return Tweens::Color(image, {0, 0.5f, 1, 0}, 0.1f);
         },
         [&] { return image.color; },
         {1, 0.5f, 0.25f, 1},
         {0, 0.5f, 1, 0}},
        {"image fade",
         [&] { return Tweens::Fade(image, 1, 0.1f); },
         [&] { return image.color; },
         {0, 0.5f, 1, 0},
         {0, 0.5f, 1, 1}},
        {"image fill",
         [&] { return Tweens::Fill(image, 0.2f, 0.1f); },
         [&] { return Vec4(image.FillAmount(), 0, 0, 0); },
         {1, 0, 0, 0},
         {0.2f, 0, 0, 0}},
        {"canvas group",
         [&] { return Tweens::Fade(group, 0, 0.1f); },
         [&] { return Vec4(group.alpha, 0, 0, 0); },
         {1, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.read(), c.begin);
        Tween tween = c.start().SetEase(Ease::Linear);
        Frames(3);
        // 0.1 s is six frames, so after three a linear tween is halfway: the fill from 1 to 0.2
        // stands at 0.6.
        ExpectNear(c.read(), (c.begin + c.end) * 0.5f);
        Frames(3);
        EXPECT_TRUE(tween.IsComplete());
        // The end is compared exactly, because the last update must leave the target value itself
        // and not an interpolation that comes close to it.
        EXPECT_EQ(c.read(), c.end);
    }
}

TEST_F(TweenTargets, AMissingColourPropertyIsLoggedAndStartsFromBlack) {
    Material material("glow");
    LogCapture log;
    Tween tween = Tweens::Color(material, "_RimColor", {1, 1, 1, 1}, 0.1f).SetEase(Ease::Linear);
    Frames(3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "tween on material 'glow': it has no colour property '_RimColor'; "
                             "the tween starts it from black"));
    // Black here includes alpha 0: halfway to {1, 1, 1, 1} the alpha is 0.5 as well. A start from
    // opaque black would keep it at 1.
    ExpectNear(material.GetColor("_RimColor"), {0.5f, 0.5f, 0.5f, 0.5f});
    Frames(3);
    EXPECT_TRUE(tween.IsComplete());
}

TEST_F(TweenTargets, JumpHopsAtTheGivenHeightAndLandsExactlyOnTheTarget) {
    SceneObject& o = Object();
    o.SetPosition({0, 1, 0});
    const Vec3 target{4, 1, -2};
    // Two hops of height 1.5 within one second, which is 60 frames.
    Tween tween = Tweens::Jump(o, target, 1.5f, 2, 1.0f);
    float highest = 0;
    int peaks = 0;
    float previous = 1;
    bool rising = false;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const Vec3 p = o.Position();
        // Start and target are both at y = 1, so the line between them is flat and the height
        // above it is simply y - 1.
        const float heightAboveLine = p.y - 1;
        highest = std::max(highest, heightAboveLine);
        // A peak is counted in the first falling frame after a rising one. The rest of the descent
        // does not count again, since rising is false by then.
        if (rising && p.y < previous) ++peaks;
        rising = p.y > previous;
        previous = p.y;
        // x and z move along the straight line to the target, in step with each other
        EXPECT_NEAR(p.z, -p.x / 2, 1e-5f);
    }
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(o.Position(), target);
    EXPECT_EQ(peaks, 2);
    // Height is sampled once a frame, so the top of the arc may fall between two samples; hence
    // the wide tolerance.
    EXPECT_NEAR(highest, 1.5f, 0.05f);
}

// The script writes x in every frame while the tweens run on y. A tween that wrote back a whole
// position remembered from its start would undo the script's x, which must have reached 6 after
// six frames.
TEST_F(TweenTargets, OneAxisTweensLeaveTheOtherAxesToWhoeverMovesThem) {
    SceneObject& parent = Object("parent");
    parent.SetPosition({0, 10, 0});
    SceneObject& world = *engine.CreateObject("world", &parent);
    SceneObject& local = *engine.CreateObject("local", &parent);
    float x = 0;
    auto* script = Object("script").AddComponent<Script>();
    script->onFrame = [&] {
        x += 1;
        // The current y is passed through, so the script does not disturb the axis the tween is
        // driving.
        world.SetPosition({x, world.Position().y, world.Position().z});
        local.SetLocalPosition({x, local.LocalPosition().y, 3});
    };
    Tween worldTween = Tweens::MoveY(world, 2, 0.1f);
    Tween localTween = Tweens::LocalMoveY(local, 2, 0.1f);
    Frames(6);
    EXPECT_TRUE(worldTween.IsComplete());
    EXPECT_TRUE(localTween.IsComplete());
    // World positions pass through the parent's transform and get a tolerance, while the local one
    // is compared exactly. With the parent at y = 10, the world tween ends at world y 2 and the
    // local tween at 10 + 2 = 12.
    EXPECT_NEAR(glm::length(world.Position() - Vec3(6, 2, 0)), 0.0f, 1e-5f);
    EXPECT_EQ(local.LocalPosition(), Vec3(6, 2, 3));
    EXPECT_NEAR(glm::length(local.Position() - Vec3(6, 12, 3)), 0.0f, 1e-5f);
}

TEST_F(TweenTargets, WorldAndLocalMovesUnderAParent) {
    SceneObject& parent = Object("parent");
    parent.SetPosition({5, 0, 0});
    // Offset and scale together make the two spaces differ on all axes: world {1, 2, 3} is local
    // {-2, 1, 1.5} here, so a move that mixed up the spaces would miss its target.
    parent.SetLocalScale({2, 2, 2});
    SceneObject& a = *engine.CreateObject("a", &parent);
    SceneObject& b = *engine.CreateObject("b", &parent);
    Tweens::Move(a, {1, 2, 3}, 0.1f);
    Tweens::LocalMove(b, {1, 2, 3}, 0.1f);
    Tweens::Scale(b, 3.0f, 0.1f);
    Frames(6);
    EXPECT_NEAR(glm::length(a.Position() - Vec3(1, 2, 3)), 0.0f, 1e-5f);
    EXPECT_EQ(b.LocalPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(b.LocalScale(), Vec3(3, 3, 3));
}

TEST_F(TweenTargets, TweensOnOneValueAllRunInCreationOrder) {
    // Different curves too: the pass evaluates each curve for many tweens at once.
    const std::vector<std::pair<Ease, Ease>> cases = {{Ease::Linear, Ease::Linear},
                                                      {Ease::Linear, Ease::InQuad},
                                                      {Ease::OutElastic, Ease::InOutSine}};
    for (const auto& [firstEase, secondEase] : cases) {
        SCOPED_TRACE(std::string(EaseName(firstEase)) + " then " +
                     std::string(EaseName(secondEase)));
        float value = 0;
        Tween first = Tweens::To(value, 10, 0.1f).SetEase(firstEase);
        Tween second = Tweens::To(value, -10, 0.2f).SetEase(secondEase);
        // The second starts from what the first wrote a moment before, in the same update.
        Frames(1);
        // After one of its six frames the first tween has written Evaluate(firstEase, 1/6) of the
        // way to 10; with Linear that is 1.667, and the second tween takes it as its start.
        const float secondStart = 10 * Evaluate(firstEase, 1.0f / 6);
        // The first tween no longer appears in the expected value, as the second overwrites it in
        // each update. Its 0.2 s are 12 frames, so with both curves linear update 1 gives 1.667 -
        // 11.667 / 12 = 0.694.
        auto expected = [&](int update) {
            return secondStart + (-10 - secondStart) * Evaluate(secondEase, update / 12.0f);
        };
        EXPECT_NEAR(value, expected(1), 1e-5f);
        Frames(2);
        EXPECT_NEAR(value, expected(3), 1e-5f) << "the later tween writes last";
        Frames(3);
        EXPECT_TRUE(first.IsComplete());
        EXPECT_NEAR(value, expected(6), 1e-5f);
        Frames(6);
        EXPECT_TRUE(second.IsComplete());
        EXPECT_EQ(value, -10.0f);
    }
}

TEST_F(TweenTargets, DeactivatedTargetsKeepMoving) {
    SceneObject& o = Object();
    Tween tween = Tweens::Move(o, {3, 0, 0}, 0.1f);
    Frames(2);
    // Two of the six frames have run; the other four must still advance the tween although its
    // object is inactive.
    o.SetActive(false);
    Frames(4);
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(o.Position(), Vec3(3, 0, 0));
}

// start gets a fresh object and a float and returns a tween that depends on the object, either by
// moving it or by naming it as owner. destroy then removes what the tween depends on.
struct GoneCase {
    std::string name;
    std::function<Tween(SceneObject&, float&)> start;
    std::function<void(SceneObject&)> destroy;
};

TEST_F(TweenTargets, ATweenWhoseTargetIsDestroyedStopsSilently) {
    auto destroyObject = [this](SceneObject& o) { engine.Destroy(&o); };
    const std::vector<GoneCase> cases = {
        {"object", [](SceneObject& o, float&) { return Tweens::MoveX(o, 5, 0.2f); }, destroyObject},
        {"component",
         [](SceneObject& o, float&) { return Tweens::Fade(*o.AddComponent<Image>(), 0, 0.2f); },
         [this](SceneObject& o) { engine.Destroy(o.GetComponent<Image>()); }},
        {"owner of a float", [](SceneObject& o, float& v) { return Tweens::To(v, 5, 0.2f, o); },
         destroyObject},
        {"owner of a getter and setter",
         [](SceneObject& o, float& v) {
             // The getter and setter say nothing about whose value they touch, so SetTarget is
             // what ties the tween to the object. The float itself outlives the object, which lets
             // the test read it afterwards.
             return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, 5, 0.2f).SetTarget(o);
         },
         destroyObject},
        {"owner of a tween on another object",
         [this](SceneObject& o, float&) { return Tweens::MoveX(Object(), 5, 0.2f).SetTarget(o); },
         destroyObject},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = Object(c.name);
        float value = 0;
        int updates = 0;
        int completions = 0;
        Tween tween =
            c.start(o, value).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
        Frames(2);
        EXPECT_EQ(updates, 2);
        c.destroy(o);
        const float frozen = value;
        // The tween lasts 12 frames and two have run, so 20 more would be enough for it to finish
        // if it were still alive.
        Frames(20);
        EXPECT_EQ(updates, 2);
        EXPECT_EQ(completions, 0);
        EXPECT_FALSE(tween.IsActive());
        // Stopping with the target is not completion: the tween is neither active nor complete,
        // and OnComplete has not run.
        EXPECT_FALSE(tween.IsComplete());
        EXPECT_EQ(value, frozen);
    }
    // This includes the last case, where the moved object still exists and just the owner is gone.
    EXPECT_EQ(Service().ActiveCount(), 0u);
}

TEST_F(TweenTargets, AMaterialThatIsDeletedStopsItsTweens) {
    auto material = std::make_unique<Material>("temporary");
    int updates = 0;
    Tween tween = Tweens::Color(*material, {0, 0, 0, 0}, 0.2f).OnUpdate([&] { ++updates; });
    Frames(1);
    // A material is no scene object, so no engine.Destroy is involved; running its destructor has
    // to be enough to stop the tween before the next update writes to it.
    material.reset();
    Frames(15);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTargets, KillingByTargetStopsTheTweensOnItAndTiedToIt) {
    SceneObject& o = Object();
    SceneObject& other = Object("other");
    float value = 0;
    Tween move = Tweens::Move(o, {1, 0, 0}, 0.2f);
    Tween tied = Tweens::To(value, 1, 0.2f).SetTarget(o);
    Tween elsewhere = Tweens::Move(other, {1, 0, 0}, 0.2f);
    // The flag completes the tweens as it kills them, so both jump to their end values without a
    // single frame having run. The result counts the move on the object and the float tween tied
    // to it, but not the one on the other object.
    EXPECT_EQ(Tweens::Kill(o, true), 2);
    EXPECT_EQ(o.Position(), Vec3(1, 0, 0));
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(move.IsComplete());
    EXPECT_TRUE(tied.IsComplete());
    EXPECT_TRUE(elsewhere.IsActive());
    Service().KillAll();
    EXPECT_FALSE(elsewhere.IsActive());
    EXPECT_EQ(Service().ActiveCount(), 0u);
}

TEST_F(TweenTargets, BadDurationsAreLoggedAndTakenAsZero) {
    LogCapture log;
    SceneObject& o = Object("crate");
    Tween tween = Tweens::Move(o, {1, 0, 0}, -2);
    // The warning is checked before any frame has run, so it has to come from the creating call,
    // where the bad duration was passed.
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Tweens::Move on object /crate: duration -2 is not a length of time; "
                             "using 0"));
    Frames(1);
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(o.Position(), Vec3(1, 0, 0));
}

}  // namespace
}  // namespace engine::testing
