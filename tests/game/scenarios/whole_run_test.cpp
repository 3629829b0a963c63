// One whole run, from the title screen's first touch to a fail and back to the title screen,
// with the moments of its timeline checked frame by frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/run/player_controller.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

// Two followers, then three obstacles in the ant's lane: the first two cost a follower each
// (the cap change), the third finds none and ends the run.
SceneOptions TwoFollowersThreeObstacles() {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 2, 0.5f, 0.1f);
    options.AddObstacle(0, 2.0f);
    options.AddObstacle(0, 3.5f);
    options.AddObstacle(0, 5.0f);
    return options;
}

bool ColliderOff(const RunScene& scene) {
    return !scene.Player().myBoxCol->Enabled();
}

TEST(WholeRunScenario, FromTheFirstTouchToAFailAndBackToTheTitle) {
    RunScene scene(TwoFollowersThreeObstacles());
    ASSERT_TRUE(scene.Load()) << scene.LoadError();

    // ---- the title screen -----------------------------------------------------------------
    scene.Frames(30);
    EXPECT_TRUE(scene.IsShown(paths::kTitle));
    EXPECT_FALSE(scene.Player().Enabled());
    EXPECT_FLOAT_EQ(PlayerZ(scene), 0);
    ExpectLiveCamera(scene, 1);
    ExpectBrainShows(scene, 1);

    // ---- the first touch ------------------------------------------------------------------
    scene.Press(kLowerHalf);
    const int64_t start = scene.Frame();
    scene.Release();
    EXPECT_EQ(scene.Raises().size(), 1u);
    EXPECT_EQ(scene.LastRaise("startMove"), start);
    EXPECT_FALSE(scene.IsShown(paths::kTitle));
    ExpectLiveCamera(scene, 2);
    ExpectBrainShows(scene, 2);

    // ---- two followers ----------------------------------------------------------------------
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 2; }, 60));
    EXPECT_EQ(scene.Text(paths::kBabyText), "2/30");
    EXPECT_EQ(ShownFollowers(scene), FirstN(2));
    // Until then the ant ran at 2.5 per second from the frame after the touch.
    EXPECT_NEAR(PlayerZ(scene), 2.5f / 60 * static_cast<float>(scene.Frame() - start), 1e-4f);

    // ---- obstacles one and two: a follower each -------------------------------------------
    for (int obstacle = 0; obstacle < 2; ++obstacle) {
        SCOPED_TRACE("obstacle " + std::to_string(obstacle + 1));
        ASSERT_TRUE(scene.RunUntil([&] { return ColliderOff(scene); }, 120));
        const int64_t hit = scene.Frame();
        const int left = 1 - obstacle;
        EXPECT_EQ(scene.Player().foodCnt, left);
        EXPECT_EQ(scene.Text(paths::kBabyText), std::to_string(left) + "/30");
        EXPECT_FALSE(scene.IsShown(paths::kAntModel));
        scene.Frames(17);
        EXPECT_EQ(ShownFollowers(scene), FirstN(2 - obstacle)) << "the follower is still there";
        scene.Frames(1);
        ASSERT_EQ(scene.Frame(), hit + 18);
        EXPECT_EQ(ShownFollowers(scene), FirstN(left)) << "the follower took the ant's place";
        EXPECT_TRUE(scene.IsShown(paths::kAntModel));
        EXPECT_FALSE(ColliderOff(scene));
        EXPECT_TRUE(scene.Player().isLive);
    }

    // ---- obstacle three: no follower is left, the run fails ---------------------------------
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Player().isLive; }, 120));
    const int64_t fail = scene.Frame();
    EXPECT_EQ(scene.LastRaise("parentDeath"), fail);
    EXPECT_TRUE(scene.IsShown(paths::kFallen));
    EXPECT_EQ(scene.Player().foodCnt, -1);
    const float failZ = PlayerZ(scene);
    EXPECT_GT(failZ, 4.5f);

    scene.Frames(59);
    EXPECT_FLOAT_EQ(PlayerZ(scene), failZ) << "the fallen ant stays where it fell";
    EXPECT_GT(FailAlpha(scene), 0.95f);
    EXPECT_FALSE(scene.IsShown(paths::kTitle));

    // ---- the reset, behind the black screen, one second after the fail -----------------------
    scene.Frames(1);
    const int64_t reset = scene.Frame();
    EXPECT_EQ(reset, fail + 60);
    EXPECT_EQ(scene.LastRaise("resetStage"), reset);
    EXPECT_FLOAT_EQ(FailAlpha(scene), 1);
    EXPECT_TRUE(scene.IsShown(paths::kTitle));
    EXPECT_TRUE(scene.IsShown(paths::kTutorial));
    EXPECT_FALSE(scene.Player().Enabled());
    EXPECT_EQ(scene.Object(paths::kPlayer).Position(), engine::Vec3(0, 0, 0));
    ExpectLiveCamera(scene, 1);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(scene.IsShown(paths::FoodItem(0, 0, i)));
    EXPECT_EQ(ShownFollowers(scene), std::vector<int>{});
    EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");

    // Half a second later the title screen is in plain view.
    scene.Frames(30);
    EXPECT_FLOAT_EQ(FailAlpha(scene), 0);
    ExpectBrainShows(scene, 1);

    // ---- the next run: a touch within the guard second is ignored, the next one starts ------
    scene.Tap(kLowerHalf);  // frames reset + 31 and 32
    EXPECT_EQ(scene.RaiseCount("startMove"), 1);
    EXPECT_TRUE(scene.IsShown(paths::kTitle));
    scene.Frames(static_cast<int>(reset + 61 - scene.Frame() - 1));
    scene.Press(kLowerHalf);
    const int64_t secondStart = scene.Frame();
    ASSERT_EQ(secondStart, reset + 61);
    scene.Release();
    EXPECT_EQ(scene.RaiseCount("startMove"), 2);
    EXPECT_EQ(scene.EventCount("Try"), 2);
    EXPECT_TRUE(scene.Player().isLive);
    EXPECT_TRUE(scene.Player().Enabled());

    // The whole timeline, as the hub's signals tell it.
    std::vector<std::string> signals;
    std::vector<int64_t> frames;
    for (const SignalRaise& r : scene.Raises()) {
        signals.push_back(r.signal);
        frames.push_back(r.frame);
    }
    EXPECT_EQ(signals, (std::vector<std::string>{"startMove", "parentDeath", "resetStage",
                                                  "startMove"}));
    EXPECT_EQ(frames, (std::vector<int64_t>{start, fail, fail + 60, reset + 61}));

    // The second run plays the restored stage the same way.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 2; }, 60));
    EXPECT_EQ(ShownFollowers(scene), FirstN(2));
}

}  // namespace
}  // namespace game_test
