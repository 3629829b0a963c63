// Obstacles: with followers the last one takes the ant's place (the cap change); without any,
// or when the last living follower dies on one, the run fails, the screen fades to black, the
// stage resets behind it exactly once and the title screen is back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/sdk/haptics.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/event_manager.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

void StartRunning(RunScene& scene) {
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    scene.StartRun();
}

std::vector<int> ShownDeadAnts(const RunScene& scene) {
    std::vector<int> shown;
    const engine::SceneObject& pool = scene.Object(paths::kDeathAntSpawner);
    for (int i = 0; i < pool.ChildCount(); ++i) {
        if (pool.Child(i)->ActiveSelf()) shown.push_back(i);
    }
    return shown;
}

float ModelScale(const RunScene& scene) {
    return scene.Object(paths::kAntModel).LocalScale().x;
}

TEST(ObstaclesScenario, WithFollowersTheLastFollowerTakesTheAntsPlace) {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 3, 0.4f, 0.1f);
    options.AddObstacle(0, 2.0f);
    RunScene scene(options);
    StartRunning(scene);
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 3; }, 60));
    scene.Frames(15);

    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Player().myBoxCol->Enabled(); }, 120));
    const int64_t hit = scene.Frame();
    const engine::Vec3 hitPosition = scene.Object(paths::kPlayer).Position();
    {
        SCOPED_TRACE("the hit");
        EXPECT_FALSE(scene.IsShown(paths::kAntModel));
        EXPECT_TRUE(scene.Player().isLive);
        EXPECT_EQ(scene.Player().foodCnt, 2) << "a dead ant where the ant was counts one off";
        EXPECT_EQ(scene.Text(paths::kBabyText), "2/30");
        EXPECT_NEAR(scene.Fill(paths::kBabyFill), 2 * 0.033f, 1e-5f);
        ASSERT_EQ(ShownDeadAnts(scene), std::vector<int>{0});
        const engine::Vec3 dead = scene.Object(paths::kDeathAntSpawner).Child(0)->Position();
        EXPECT_NEAR(dead.x, hitPosition.x, 1e-4f);
        EXPECT_NEAR(dead.z, hitPosition.z, 0.05f);
        EXPECT_EQ(ShownFollowers(scene), FirstN(3));
    }

    // Four checks 0.05 s apart find followers; then the last one shrinks over 0.1 s.
    scene.Frames(12);
    ASSERT_EQ(scene.Frame(), hit + 12);
    EXPECT_EQ(ShownFollowers(scene), FirstN(3));
    EXPECT_FLOAT_EQ(scene.Object(paths::Follower(2)).LocalScale().x, 1);
    EXPECT_FALSE(scene.IsShown(paths::kAntModel));
    EXPECT_FALSE(scene.Player().myBoxCol->Enabled());
    scene.Frames(3);
    EXPECT_NEAR(scene.Object(paths::Follower(2)).LocalScale().x, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(scene.Object(paths::Follower(1)).LocalScale().x, 1);
    scene.Frames(2);
    ASSERT_EQ(scene.Frame(), hit + 17);
    EXPECT_TRUE(scene.IsShown(paths::Follower(2)));
    EXPECT_FALSE(scene.IsShown(paths::kAntModel));
    EXPECT_FALSE(scene.Player().myBoxCol->Enabled());

    // 0.1 s after the fourth check: the follower is gone, the ant model is back (growing from
    // zero over 0.1 s) and the contact volume is on again.
    scene.Frames(1);
    EXPECT_EQ(ShownFollowers(scene), FirstN(2));
    EXPECT_TRUE(scene.IsShown(paths::kAntModel));
    EXPECT_FLOAT_EQ(ModelScale(scene), 0);
    EXPECT_TRUE(scene.Player().myBoxCol->Enabled());
    EXPECT_TRUE(scene.Get<engine::Animator>(paths::kAntModel).GetBool("IsRun"));
    scene.Frames(3);
    EXPECT_NEAR(ModelScale(scene), 0.5f, 1e-3f);
    scene.Frames(3);
    ASSERT_EQ(scene.Frame(), hit + 24);
    EXPECT_FLOAT_EQ(ModelScale(scene), 1);

    // The run goes on.
    EXPECT_TRUE(scene.Player().isLive);
    EXPECT_EQ(scene.Player().foodCnt, 2);
    EXPECT_EQ(scene.RaiseCount("parentDeath"), 0);
    const float z = PlayerZ(scene);
    scene.Frames(6);
    EXPECT_NEAR(PlayerZ(scene) - z, 6 * 2.5f / 60, 1e-4f);
}

TEST(ObstaclesScenario, WithoutFollowersTheRunFailsAndTheStageResetsOnceBehindABlackScreen) {
    SceneOptions options;
    // Level-2 food vanishes at level 1 without a follower; the reset brings it back.
    options.AddFood(0, 0, {"Food2", 0, 0.5f});
    options.AddObstacle(0, 1.0f);
    RunScene scene(options);
    std::vector<float> alphaAtReset;
    scene.OnRaise("resetStage", [&] { alphaAtReset.push_back(FailAlpha(scene)); });
    StartRunning(scene);
    const size_t impactsBefore = scene.Haptics().impacts.size();

    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Player().isLive; }, 120));
    const int64_t fail = scene.Frame();
    const float failZ = PlayerZ(scene);
    {
        SCOPED_TRACE("the fail");
        const PlayerController& player = scene.Player();
        EXPECT_EQ(scene.LastRaise("parentDeath"), fail);
        EXPECT_EQ(scene.RaiseCount("parentDeath"), 1);
        EXPECT_FALSE(player.Enabled());
        EXPECT_FLOAT_EQ(player.moveSpeed, 0);
        EXPECT_FLOAT_EQ(scene.Get<engine::Animator>(paths::kAntModel).speed, 0);
        EXPECT_FALSE(scene.IsShown(paths::kAntModel));
        EXPECT_TRUE(scene.IsShown(paths::kFallen));
        EXPECT_EQ(player.foodCnt, -1) << "the dead ant placed for the ant itself";
        EXPECT_EQ(scene.Text(paths::kBabyText), "-1/30");
        EXPECT_EQ(ShownDeadAnts(scene), std::vector<int>{0});
        const auto& helper = scene.Get<TouchTranslate>(paths::kPlayer);
        EXPECT_FALSE(helper.isLive);
        EXPECT_EQ(helper.dragDirection, engine::Vec3(0, 0, 0));
        ASSERT_GT(scene.Haptics().impacts.size(), impactsBefore);
        EXPECT_EQ(scene.Haptics().impacts.back(), engine::HapticImpact::Heavy);
        EXPECT_FALSE(scene.Ads().IsShowingAd()) << "no interstitial before the fourth stage";
    }

    // The fade to black takes one second; the ant lies where it fell.
    scene.Frames(30);
    EXPECT_NEAR(FailAlpha(scene), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(PlayerZ(scene), failZ);
    scene.Frames(29);
    EXPECT_EQ(scene.RaiseCount("resetStage"), 0);
    EXPECT_FALSE(scene.IsShown(paths::kTitle));
    EXPECT_FALSE(scene.IsShown(paths::FoodItem(0, 0, 0)));

    scene.Frames(1);
    ASSERT_EQ(scene.RaiseCount("resetStage"), 1);
    EXPECT_EQ(scene.LastRaise("resetStage"), fail + 60);
    ASSERT_EQ(alphaAtReset.size(), 1u);
    EXPECT_FLOAT_EQ(alphaAtReset[0], 1) << "the world resets behind a black screen";
    {
        SCOPED_TRACE("behind the black screen");
        const PlayerController& player = scene.Player();
        EXPECT_TRUE(scene.IsShown(paths::kTitle));
        EXPECT_TRUE(scene.IsShown(paths::kTitleLogo));
        EXPECT_TRUE(scene.IsShown(paths::kTutorial));
        EXPECT_FALSE(player.Enabled());
        EXPECT_TRUE(player.isLive);
        EXPECT_EQ(player.foodCnt, 0);
        EXPECT_FLOAT_EQ(player.moveSpeed, 2.5f);
        EXPECT_EQ(scene.Object(paths::kPlayer).Position(), engine::Vec3(0, 0, 0));
        EXPECT_TRUE(scene.IsShown(paths::kAntModel));
        EXPECT_FALSE(scene.IsShown(paths::kFallen));
        EXPECT_EQ(ModelScale(scene), 1);
        EXPECT_EQ(ShownDeadAnts(scene), std::vector<int>{});
        EXPECT_EQ(ShownFollowers(scene), std::vector<int>{});
        EXPECT_FALSE(scene.IsShown(paths::kBabyGauge));
        EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");
        EXPECT_TRUE(scene.IsShown(paths::FoodItem(0, 0, 0)));
        EXPECT_TRUE(scene.IsShown(paths::Obstacle(0, 0)));
        ExpectLiveCamera(scene, 1);
        const auto& render = scene.GetEngine().GetService<engine::RenderSettings>();
        EXPECT_FLOAT_EQ(render.shadowDistance, 30);
        EXPECT_FLOAT_EQ(render.fogDensity, 0.0005f);
    }

    // The screen fades back in half a second; nothing resets again.
    scene.Frames(15);
    EXPECT_NEAR(FailAlpha(scene), 0.5f, 1e-3f);
    scene.Frames(15);
    EXPECT_FLOAT_EQ(FailAlpha(scene), 0);
    scene.Seconds(3);
    EXPECT_EQ(scene.RaiseCount("resetStage"), 1);
    EXPECT_EQ(scene.RaiseCount("parentDeath"), 1);
    EXPECT_FLOAT_EQ(FailAlpha(scene), 0);
}

TEST(ObstaclesScenario, TheDeathOfTheLastLivingFollowerFailsTheRun) {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 1, 0.4f, 0.1f);
    // In follower 0's column, clear of the ant's lane.
    options.AddObstacle(0, 2.0f, FollowerSlot(0).x, 0.1f);
    RunScene scene(options);
    StartRunning(scene);
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 1; }, 60));
    scene.Frames(15);
    EXPECT_EQ(BabyAnt::liveCnt.Get(), 1);

    ASSERT_TRUE(scene.RunUntil([&] { return !scene.IsShown(paths::Follower(0)); }, 120));
    const int64_t death = scene.Frame();
    const PlayerController& player = scene.Player();
    EXPECT_EQ(BabyAnt::liveCnt.Get(), 0);
    EXPECT_EQ(scene.Object(paths::Follower(0)).LocalScale(), engine::Vec3(0, 0, 0));
    EXPECT_FALSE(player.isLive) << "the last living follower's death fails the run";
    EXPECT_TRUE(scene.IsShown(paths::kFallen));
    EXPECT_EQ(scene.LastRaise("parentDeath"), death);
    EXPECT_EQ(ShownDeadAnts(scene), (std::vector<int>{0, 1})) << "the follower's and the ant's";
    EXPECT_EQ(player.foodCnt, -1);
    EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");

    scene.Seconds(3);
    EXPECT_EQ(scene.RaiseCount("parentDeath"), 1);
    EXPECT_EQ(scene.RaiseCount("resetStage"), 1);
    EXPECT_EQ(scene.LastRaise("resetStage"), death + 60);
}

// After a retry the living-follower count is left above the followers shown (the reset hides
// followers without counting them off), so a follower can die without failing the run. When
// that happens during a cap change, the checks that follow find no follower and fail the ant;
// the later checks find none either, but one death is one death.
TEST(ObstaclesScenario, ACapChangeThatLosesItsLastFollowerFailsTheAntOnce) {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 1, 0.4f, 0.1f);
    options.AddObstacle(0, 2.0f);                            // the ant's lane
    options.AddObstacle(0, 1.78f, FollowerSlot(0).x, 0.1f);  // follower 0's, just after
    RunScene scene(options);
    StartRunning(scene);
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 1; }, 60));
    EventManager::instance->ResetStage();
    scene.Seconds(1.1);
    scene.StartRun();
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 1; }, 60));
    EXPECT_EQ(BabyAnt::liveCnt.Get(), 2);

    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Player().myBoxCol->Enabled(); }, 120));
    const int64_t hit = scene.Frame();
    ASSERT_TRUE(scene.IsShown(paths::Follower(0)));
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.IsShown(paths::Follower(0)); }, 12));
    EXPECT_LT(scene.Frame(), hit + 12) << "the follower dies during the four checks";
    EXPECT_EQ(BabyAnt::liveCnt.Get(), 1);
    EXPECT_TRUE(scene.Player().isLive) << "not the last living follower by the count";

    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Player().isLive; }, 12));
    const int64_t fail = scene.Frame();
    EXPECT_LE(fail, hit + 12);
    scene.Frames(static_cast<int>(hit + 13 - scene.Frame()));  // past the fourth check
    EXPECT_EQ(scene.RaiseCount("parentDeath"), 1);
    // The dead ants: where the ant was hit, the follower's, and the ant's own.
    EXPECT_EQ(ShownDeadAnts(scene), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(scene.Player().foodCnt, -2);
    EXPECT_FALSE(scene.IsShown(paths::kAntModel)) << "the cap change does not bring it back";

    scene.Seconds(3);
    EXPECT_EQ(scene.RaiseCount("parentDeath"), 1);
    EXPECT_EQ(scene.RaiseCount("resetStage"), 2) << "the retry before, and this fail's";
    EXPECT_EQ(scene.LastRaise("resetStage"), fail + 60);
}

// From the fourth stage on a fail offers an interstitial. While it is on screen the game clock
// stands still (the fade too); it does not start fever, since the fever button did not ask.
TEST(ObstaclesScenario, AFailFromTheFourthStageShowsAnInterstitialThatPausesTheFade) {
    SceneOptions options;
    options.interstitialInterval = 0;
    options.AddObstacle(3, 1.0f);
    engine::TestAdNetworkSettings ads;
    ads.loadLatencySeconds = 0.1;
    ads.interstitialAutoCloseSeconds = 1.5;
    RunScene scene(options, ads);
    scene.Store("StageLevel", 3);
    scene.Store("FBStageLevel", 4);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Seconds(1);
    ASSERT_TRUE(scene.Ads().IsInterstitialReady(kInterstitialUnit));
    scene.StartRun();

    ASSERT_TRUE(scene.RunUntil([&] { return !scene.Player().isLive; }, 120));
    const int64_t fail = scene.Frame();
    EXPECT_TRUE(scene.Ads().IsShowingAd());
    ASSERT_TRUE(scene.RunUntil([] { return engine::Time::Scale() == 0; }, 5));
    const float alpha = FailAlpha(scene);
    scene.Frames(60);
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 0);
    EXPECT_FLOAT_EQ(FailAlpha(scene), alpha) << "the fade stands still while the ad is shown";
    EXPECT_EQ(scene.RaiseCount("resetStage"), 0);

    ASSERT_TRUE(scene.RunUntil([] { return engine::Time::Scale() == 1; }, 120));
    EXPECT_FALSE(scene.Player().isFever);
    EXPECT_FALSE(scene.IsShown(paths::kFeverEffect));
    ASSERT_TRUE(scene.RunUntil([&] { return scene.RaiseCount("resetStage") == 1; }, 90));
    EXPECT_GT(scene.Frame(), fail + 60);
    scene.Seconds(2);
    EXPECT_EQ(scene.RaiseCount("resetStage"), 1);
    EXPECT_FALSE(scene.Player().isFever);
}

}  // namespace
}  // namespace game_test
