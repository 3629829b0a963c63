// The follower gauge and counter as the brood grows, food of the wrong level, and the stage
// caption.

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/sdk/haptics.hpp"
#include "game/run/player_controller.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

int FoodSoundPlays(const RunScene& scene) {
    int n = 0;
    for (int i = 0; i < kPoolSources; ++i) {
        n += scene.Get<engine::AudioSource>(paths::PoolSource("GetItem", i)).PlayCount();
    }
    return n;
}

int LightImpacts(const RunScene& scene) {
    int n = 0;
    for (engine::HapticImpact impact : scene.Haptics().impacts) {
        n += impact == engine::HapticImpact::Light;
    }
    return n;
}

// 29 level-1 food, two level-2 food (which count nothing at level 1), then the 30th level-1
// food, spaced so that every pick-up sounds.
SceneOptions GaugeRoad() {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 29, 0.5f, 0.1f);
    options.AddFood(0, 0, {"Food2", 0, 4.0f});
    options.AddFood(0, 0, {"Food2", 0, 4.5f});
    options.AddFood(0, 0, {"Food1", 0, 5.0f});
    return options;
}

TEST(HudScenario, TheFollowerGaugeGains0033PerFollowerAndEmptiesAtTheMerge) {
    RunScene scene(GaugeRoad());
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    EXPECT_FALSE(scene.IsShown(paths::kBabyGauge));
    scene.StartRun();
    EXPECT_TRUE(scene.IsShown(paths::kBabyGauge));
    EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");
    EXPECT_FLOAT_EQ(scene.Fill(paths::kBabyFill), 0);

    for (int k = 1; k <= 29; ++k) {
        SCOPED_TRACE("follower " + std::to_string(k));
        ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt >= k; }, 60));
        EXPECT_EQ(scene.Player().foodCnt, k) << "one pick-up at a time";
        EXPECT_EQ(scene.Text(paths::kBabyText), std::to_string(k) + "/30");
        EXPECT_NEAR(scene.Fill(paths::kBabyFill), 0.033f * static_cast<float>(k), 1e-5f);
        EXPECT_EQ(ShownFollowers(scene), FirstN(k));
    }

    // Level-2 food at level 1: it vanishes with the sound and a light impact, and counts nothing.
    for (int item = 29; item <= 30; ++item) {
        SCOPED_TRACE("level-2 food " + std::to_string(item - 28));
        const int sounds = FoodSoundPlays(scene);
        const int impacts = LightImpacts(scene);
        ASSERT_TRUE(scene.RunUntil([&] { return !scene.IsShown(paths::FoodItem(0, 0, item)); },
                                   60));
        EXPECT_EQ(FoodSoundPlays(scene), sounds + 1);
        EXPECT_EQ(LightImpacts(scene), impacts + 1);
        EXPECT_EQ(scene.Player().foodCnt, 29);
        EXPECT_EQ(scene.Text(paths::kBabyText), "29/30");
        EXPECT_EQ(ShownFollowers(scene), FirstN(29));
    }

    // The 30th: the gauge reaches 0.99, the counter reads "0/30" at once and the gauge drains
    // over 0.5 s of game time: 0.3 s at full speed, then the growth's slow motion (time scale
    // 0.3 from 19 frames after the merge) stretches the last 0.2 s over 40 frames.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().antLevel == 2; }, 60));
    const int64_t merge = scene.Frame();
    EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");
    EXPECT_NEAR(scene.Fill(paths::kBabyFill), 0.99f, 1e-5f);
    scene.Frames(15);
    EXPECT_NEAR(scene.Fill(paths::kBabyFill), 0.99f * 0.5f, 1e-3f);
    scene.Frames(3 + 20);
    EXPECT_NEAR(scene.Fill(paths::kBabyFill), 0.99f * 0.2f, 1e-3f) << "0.4 s of game time";
    scene.Frames(19);
    ASSERT_EQ(scene.Frame(), merge + 57);
    EXPECT_GT(scene.Fill(paths::kBabyFill), 0);
    scene.Frames(1);
    EXPECT_FLOAT_EQ(scene.Fill(paths::kBabyFill), 0);
    EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");
}

TEST(HudScenario, TheCaptionShowsTheStageNumber) {
    struct Case {
        int storedStage;  // "FBStageLevel"; 0 leaves it out
        int storedLayout;
        const char* caption;
    };
    for (const Case c : {Case{0, 0, "关卡 1"}, Case{7, 6, "关卡 7"}, Case{123, 20, "关卡 123"}}) {
        SCOPED_TRACE(c.caption);
        RunScene scene;
        if (c.storedStage != 0) {
            scene.Store("FBStageLevel", c.storedStage);
            scene.Store("StageLevel", c.storedLayout);
        }
        ASSERT_TRUE(scene.Load()) << scene.LoadError();
        scene.Frames(2);
        EXPECT_EQ(scene.Text(paths::kLevelText), c.caption);
        EXPECT_EQ(scene.ActiveFoodLayout(), c.storedLayout);

        ASSERT_TRUE(scene.ClearStageAndNext());
        EXPECT_EQ(scene.Text(paths::kLevelText),
                  "关卡 " + std::to_string((c.storedStage == 0 ? 1 : c.storedStage) + 1));
    }
}

}  // namespace
}  // namespace game_test
