// The title screen's first touch, and the second that has to pass after a reset before the
// next run can start.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/time.hpp"
#include "engine/render/render_settings.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/event_manager.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

TEST(RunStartScenario, OnlyATouchBelowHalfTheScreenHeightStartsTheRun) {
    RunScene scene;
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(10);  // the analytics SDK has answered its dependency check

    // 1920 px high: half is 960, so 960 itself is not below half.
    for (float y : {1500.0f, 960.0f}) {
        SCOPED_TRACE("touch at y = " + std::to_string(y));
        scene.Tap({540, y});
        scene.Frames(5);
        EXPECT_FALSE(scene.Player().Enabled());
        EXPECT_TRUE(scene.IsShown(paths::kTitle));
        EXPECT_TRUE(scene.IsShown(paths::kTitleLogo));
        EXPECT_TRUE(scene.IsShown(paths::kTutorial));
        EXPECT_EQ(scene.RaiseCount("startMove"), 0);
        EXPECT_EQ(scene.EventCount("Try"), 0);
        EXPECT_NEAR(scene.Object(paths::kPlayer).Position().z, 0.0f, 1e-6f);
        ExpectLiveCamera(scene, 1);
    }

    scene.Press({540, 959});
    const int64_t down = scene.Frame();
    EXPECT_EQ(scene.LastRaise("startMove"), down);
    EXPECT_EQ(scene.RaiseCount("startMove"), 1);
    EXPECT_TRUE(scene.Player().Enabled());
    EXPECT_FALSE(scene.IsShown(paths::kTitle));
    EXPECT_FALSE(scene.IsShown(paths::kTitleLogo));
    EXPECT_FALSE(scene.IsShown(paths::kTutorial));
    EXPECT_TRUE(scene.IsShown(paths::kBabyGauge));
    EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");
    ExpectLiveCamera(scene, 2);
    EXPECT_FLOAT_EQ(scene.GetEngine().GetService<engine::RenderSettings>().shadowDistance, 50.0f);
    ASSERT_EQ(scene.EventCount("Try"), 1);
    EXPECT_TRUE(HasEvent(scene, "Try", "Stage", "Stage 1"));

    const auto& helper = scene.Get<TouchTranslate>(paths::kPlayer);
    EXPECT_TRUE(helper.isLive);
    EXPECT_EQ(helper.dragDirection, engine::Vec3(0.8f, 0, 0));
    EXPECT_TRUE(scene.Get<engine::Animator>(paths::kAntModel).GetBool("IsRun"));

    // The down frame does not move the ant; from the next frame on it runs at 2.5 per second.
    scene.Release();
    const float z1 = scene.Object(paths::kPlayer).Position().z;
    EXPECT_NEAR(z1, 2.5f / 60, 1e-5f);
    scene.Frames(59);
    EXPECT_NEAR(scene.Object(paths::kPlayer).Position().z, 2.5f, 1e-4f);

    // Further touches during the run are not first touches.
    scene.Tap(kLowerHalf);
    EXPECT_EQ(scene.RaiseCount("startMove"), 1);
    EXPECT_EQ(scene.EventCount("Try"), 1);
}

// The hub re-enables the title screen's watch one second of game time after a reset; a touch
// that goes down before its per-frame watch runs again is not seen.
TEST(RunStartScenario, ATouchWithinOneSecondAfterAResetDoesNothing) {
    struct Case {
        int framesAfterReset;  // the frame of the touch, counted from the frame of the reset
        bool starts;
    };
    for (const Case c : {Case{1, false}, Case{30, false}, Case{59, false}, Case{60, false},
                         Case{61, true}, Case{90, true}}) {
        SCOPED_TRACE("touch " + std::to_string(c.framesAfterReset) + " frames after the reset");
        RunScene scene;
        ASSERT_TRUE(scene.Load()) << scene.LoadError();
        scene.Frames(5);
        scene.StartRun();
        scene.Frames(30);
        ASSERT_TRUE(EventManager::instance);
        EventManager::instance->ResetStage();
        const int64_t reset = scene.Frame();
        ASSERT_EQ(scene.LastRaise("resetStage"), reset);
        EXPECT_TRUE(scene.IsShown(paths::kTitle));
        EXPECT_FALSE(scene.Player().Enabled());

        scene.Frames(c.framesAfterReset - 1);
        scene.Press(kLowerHalf);
        ASSERT_EQ(scene.Frame(), reset + c.framesAfterReset);
        scene.Release();
        EXPECT_EQ(scene.RaiseCount("startMove"), c.starts ? 2 : 1);
        EXPECT_EQ(scene.Player().Enabled(), c.starts);
        EXPECT_EQ(scene.IsShown(paths::kTitle), !c.starts);
        EXPECT_EQ(scene.EventCount("Try"), c.starts ? 2 : 1);
    }
}

}  // namespace
}  // namespace game_test
