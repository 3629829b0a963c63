// The run scene itself: it loads through the scene loader with every manager in place and
// starts without a warning.

#include <gtest/gtest.h>

#include <string>

#include "engine/log/log.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/worker_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

// Warnings and errors, but for one of the ad layer's that is not about this scene: once the
// SDK is up the ad manager sets the banner's placement before the banner exists.
std::string Problems(const engine::LogCapture& log) {
    std::string out;
    for (const engine::LogLine& line : log.Lines()) {
        if (line.level < engine::LogLevel::Warning) continue;
        if (line.text.starts_with("ads: SetBannerPlacement for banner")) continue;
        out += line.text + "\n";
    }
    return out;
}

TEST(RunSceneFixture, LoadsEveryManagerAndRunsItsTitleScreenWithoutAWarning) {
    RunScene scene;
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(120);
    EXPECT_EQ(Problems(scene.Log()), "");

    EXPECT_TRUE(EventManager::instance);
    EXPECT_TRUE(StageManager::instance);
    EXPECT_TRUE(LevelManager::instance);
    EXPECT_TRUE(FoodManager::instance);
    EXPECT_TRUE(ObstacleManager::instance);
    EXPECT_TRUE(TutorialManager::instance);
    EXPECT_TRUE(FollowCam::instance);
    EXPECT_TRUE(FeverManager::instance);
    EXPECT_TRUE(DeathAntSpawner::instance);
    EXPECT_TRUE(UIManager::instance);
    EXPECT_TRUE(AudioManager::instance);
    EXPECT_TRUE(StatueManager::instance);
    EXPECT_TRUE(WorkerManager::instance);
    EXPECT_TRUE(AdsManager::instance);
    EXPECT_TRUE(TimeInterstitialShower::instance);
    EXPECT_TRUE(EventsManager::instance);
    EXPECT_EQ(PlayerController::instance.Get(), &scene.Player());

    EXPECT_EQ(scene.Object(paths::kDeathAntSpawner).ChildCount(), 30);
    EXPECT_EQ(scene.ActiveFoodLayout(), 0);
    EXPECT_EQ(scene.ActiveObstacleLayout(), 0);
    EXPECT_EQ(scene.Object(paths::FoodLayoutPath(27)).Name(), "Stage 28");
}

}  // namespace
}  // namespace game_test
