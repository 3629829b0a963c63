// Steering: the lean of the model towards the finger (anchor, catch-up, leash, straightening)
// and the road's side limits for the ant and its followers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/run/player_controller.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

constexpr float kYawTolerance = 1e-3f;

RunScene& Running(RunScene& scene) {
    EXPECT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    scene.StartRun();
    scene.Frames(5);
    return scene;
}

// One frame with the finger at x, and the lean it must give.
struct Step {
    float x;
    float yaw;
    const char* why;
};

TEST(SteeringScenario, TheModelLeansTowardsTheFingerFromItsAnchor) {
    RunScene scene;
    Running(scene);

    // The down frame anchors at the finger: no lean, and the ant does not advance.
    const float z = PlayerZ(scene);
    scene.Press({500, 400});
    EXPECT_NEAR(scene.Yaw(), 0.0f, kYawTolerance);
    EXPECT_FLOAT_EQ(PlayerZ(scene), z);

    // Anchor 500; the finger moves each frame, and each row gives the lean that frame.
    const Step steps[] = {
        {550, 5.0f, "50 px right of the anchor: 5 degrees"},
        {600, 10.0f, "100 px: 10 degrees"},
        {590, 1.8f, "turning back: the anchor jumps 80 % of the way, 500 -> 572"},
        {650, 7.8f, "78 px from the new anchor"},
        {730, 15.0f, "158 px: the lean stops at 15 degrees"},
        {800, 15.0f, "228 px: the leash pulls the anchor to 600"},
        {750, 3.0f, "turning back: 600 -> 720"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        scene.MoveTo(step.x);
        EXPECT_NEAR(scene.Yaw(), step.yaw, kYawTolerance) << "finger at " << step.x;
    }

    // The finger rests: after 0.05 s the model straightens within 0.1 s and the anchor moves
    // under the finger, so the next small move leans from zero.
    scene.Hold(4);
    EXPECT_NEAR(scene.Yaw(), 3.0f, kYawTolerance) << "a short rest keeps the lean";
    scene.Hold(FramesFor(0.05 + 0.1));
    EXPECT_NEAR(scene.Yaw(), 0.0f, kYawTolerance);
    EXPECT_TRUE(scene.Player().isRot);
    scene.MoveTo(760);
    EXPECT_NEAR(scene.Yaw(), 1.0f, kYawTolerance);

    // A release straightens the model over 0.2 s.
    scene.MoveTo(800);
    EXPECT_NEAR(scene.Yaw(), 5.0f, kYawTolerance);
    scene.Release();
    EXPECT_FALSE(scene.Player().isTouch);
    scene.Frames(FramesFor(0.1) - 1);
    EXPECT_GT(scene.Yaw(), 0.5f) << "half-way through the straightening";
    EXPECT_LT(scene.Yaw(), 5.0f);
    scene.Frames(FramesFor(0.1));
    EXPECT_NEAR(scene.Yaw(), 0.0f, kYawTolerance);

    // The next press re-anchors without any lean.
    scene.Press({300, 400});
    EXPECT_NEAR(scene.Yaw(), 0.0f, kYawTolerance);
    EXPECT_TRUE(scene.Player().isTouch);
}

// A finger at the screen's left edge (x = 0) is an anchor like any other: the ant keeps
// running and leans from there.
TEST(SteeringScenario, AFingerAtTheLeftEdgeAnchorsLikeAnyOther) {
    RunScene scene;
    Running(scene);
    scene.Press({0, 400});
    const float z = PlayerZ(scene);
    scene.Hold(10);
    EXPECT_NEAR(PlayerZ(scene) - z, 10 * 2.5f / 60, 1e-4f) << "held at x = 0, the ant runs on";
    EXPECT_TRUE(scene.Player().hasTouchAnchor);
    scene.MoveTo(50);
    EXPECT_NEAR(scene.Yaw(), 5.0f, kYawTolerance);
}

TEST(SteeringScenario, TheAntAndItsFollowersStayBetweenTheSideLimits) {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 4, 0.4f, 0.1f);
    RunScene scene(options);
    Running(scene);
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 4; }, 60));
    scene.Frames(15);  // the four followers have popped in

    // A drag across most of the screen would carry the ant 0.8 x 900 / 1080 = 0.67 to the
    // right; it stops at the limit 0.6, and after every frame it is inside.
    scene.Press({100, 400});
    for (int i = 1; i <= 30; ++i) {
        scene.MoveTo(100 + 30.0f * static_cast<float>(i));
        ASSERT_LE(PlayerX(scene), 0.6f + 1e-5f) << "frame " << i << " of the drag";
    }
    scene.Release();
    scene.Frames(60);
    EXPECT_NEAR(PlayerX(scene), 0.6f, 1e-5f);

    // Followers beyond the limit on the ant's side are held at it; the others keep their slot.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("follower " + std::to_string(i));
        const float slotX = 0.6f + FollowerSlot(i).x;
        const float expectedX = slotX > 0.6f ? 0.6f : slotX;
        EXPECT_NEAR(scene.Object(paths::Follower(i)).Position().x, expectedX, 1e-4f);
    }

    // Two drags to the left carry the ant 1.4 to the left: it stops at -0.6.
    for (int drag = 0; drag < 2; ++drag) {
        scene.Press({1000, 400});
        for (int i = 1; i <= 30; ++i) {
            scene.MoveTo(1000 - 31.0f * static_cast<float>(i));
            ASSERT_GE(PlayerX(scene), -0.6f - 1e-5f);
        }
        scene.Release();
    }
    scene.Frames(60);
    EXPECT_NEAR(PlayerX(scene), -0.6f, 1e-5f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("follower " + std::to_string(i));
        const float slotX = -0.6f + FollowerSlot(i).x;
        const float expectedX = slotX < -0.6f ? -0.6f : slotX;
        EXPECT_NEAR(scene.Object(paths::Follower(i)).Position().x, expectedX, 1e-4f);
    }

    // Back to the middle, every follower returns to its slot.
    scene.Press({100, 400});
    scene.DragTo(100 + 0.6f / 0.8f * kScreenWidth, 20);
    scene.Release();
    scene.Frames(60);
    EXPECT_NEAR(PlayerX(scene), 0.0f, 1e-3f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(scene.Object(paths::Follower(i)).Position().x - PlayerX(scene),
                    FollowerSlot(i).x, 1e-4f)
            << "follower " << i;
    }
}

}  // namespace
}  // namespace game_test
