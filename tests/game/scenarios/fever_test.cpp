// Fever: from a fever ant on the road, and from the fever button through an interstitial, with
// the game clock stopped while the ad is on screen. Fever makes the ant and its followers
// immune to obstacles and lasts until the stage is reset.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/time.hpp"
#include "engine/render/material_library.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

const engine::Material& AntMaterial(RunScene& scene) {
    return *scene.GetEngine().GetService<engine::MaterialLibrary>().Find(names::kAntMaterial);
}

void ExpectAntColours(RunScene& scene, engine::Rgba8 main, engine::Rgba8 emission) {
    const engine::Material& mat = AntMaterial(scene);
    EXPECT_EQ(engine::Rgba8::FromFloat(mat.color), main);
    EXPECT_EQ(engine::Rgba8::FromFloat(mat.GetColor("_EmissionColor")), emission);
}

void ExpectFever(RunScene& scene, bool on) {
    SCOPED_TRACE(on ? "fever on" : "fever off");
    const PlayerController& player = scene.Player();
    EXPECT_EQ(player.isFever, on);
    EXPECT_EQ(scene.IsShown(paths::kFeverAura), on);
    EXPECT_EQ(scene.IsShown(paths::kFeverEffect), on);
    if (on) {
        ExpectAntColours(scene, kFeverCol1, kFeverCol2);
    } else {
        ExpectAntColours(scene, kDefaultCol1, kDefaultCol2);
    }
    for (int i = 0; i < kBrood; ++i) {
        EXPECT_EQ(scene.Get<BabyAnt>(paths::Follower(i)).isFever, on) << "follower " << i;
    }
}

TEST(FeverScenario, AFeverAntMakesTheAntAndItsFollowersImmuneUntilTheReset) {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 1, 0.3f, 0.1f);
    options.AddFood(0, 0, {"FeverAnt", 0, 0.6f});
    options.AddObstacle(0, 1.5f);                            // in the ant's lane
    options.AddObstacle(0, 2.5f, FollowerSlot(0).x, 0.1f);  // in follower 0's column
    RunScene scene(options);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    ExpectFever(scene, false);
    scene.StartRun();

    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().isFever; }, 60));
    EXPECT_FALSE(scene.IsShown(paths::FoodItem(0, 0, 1))) << "the fever ant is taken";
    ExpectFever(scene, true);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 3.5f);
    float z = PlayerZ(scene);
    scene.Frames(1);
    EXPECT_NEAR(PlayerZ(scene) - z, 3.5f / 60, 1e-5f);

    // Past both obstacles: nothing happened to the ant or to its follower.
    ASSERT_TRUE(scene.RunUntil([&] { return PlayerZ(scene) > 3.5f; }, 120));
    const PlayerController& player = scene.Player();
    EXPECT_TRUE(player.isLive);
    EXPECT_TRUE(player.myBoxCol->Enabled());
    EXPECT_TRUE(scene.IsShown(paths::kAntModel));
    EXPECT_TRUE(scene.IsShown(paths::Follower(0)));
    EXPECT_EQ(player.foodCnt, 1);
    EXPECT_EQ(BabyAnt::liveCnt.Get(), 1);
    EXPECT_EQ(scene.RaiseCount("parentDeath"), 0);
    EXPECT_FALSE(scene.Object(paths::kDeathAntSpawner).Child(0)->ActiveSelf());
    z = PlayerZ(scene);
    scene.Frames(6);
    EXPECT_NEAR(PlayerZ(scene) - z, 6 * 3.5f / 60, 1e-4f);

    // The scene ends fever at every reset.
    EventManager::instance->ResetStage();
    ExpectFever(scene, false);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 2.5f);
}

// The fever button is offered 1.5 s into a run when an interstitial was found ready on the
// title screen; pressing it shows the ad, the game stands still while it is displayed, and
// fever starts when it closes.
TEST(FeverScenario, TheFeverButtonStartsFeverWhenItsInterstitialCloses) {
    engine::TestAdNetworkSettings ads;
    ads.loadLatencySeconds = 0.1;
    ads.interstitialAutoCloseSeconds = 2;
    RunScene scene(SceneOptions{}, ads);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();

    // The title screen asks for a ready ad 3 s after its first frame (frame 1).
    scene.Frames(FramesFor(3));
    EXPECT_FALSE(TutorialManager::instance->isReady);
    scene.Frames(1);
    EXPECT_TRUE(TutorialManager::instance->isReady);

    scene.StartRun();
    const int64_t start = scene.Frame() - 1;  // the down frame
    EXPECT_FALSE(scene.IsShown(paths::kFeverButton));
    scene.Frames(static_cast<int>(start + 89 - scene.Frame()));
    EXPECT_FALSE(scene.IsShown(paths::kFeverButton));
    scene.Frames(1);
    ASSERT_EQ(scene.Frame(), start + 90);
    EXPECT_TRUE(scene.IsShown(paths::kFeverButton)) << "shown 1.5 s after the run starts";
    EXPECT_FLOAT_EQ(scene.Object(paths::kFeverButton).LocalScale().x, 1);
    scene.Frames(5);

    ASSERT_TRUE(scene.ClickButton(paths::kFeverButton));
    EXPECT_TRUE(FeverManager::instance->isFever) << "the request waits for the ad to close";
    EXPECT_FALSE(scene.Player().isFever);
    ASSERT_TRUE(scene.RunUntil([] { return engine::Time::Scale() == 0; }, 3));
    EXPECT_TRUE(scene.Ads().IsShowingAd());

    // While the ad is displayed the game clock stands still.
    scene.Frames(1);
    const float z = PlayerZ(scene);
    const double now = engine::Time::Now();
    scene.Frames(60);
    EXPECT_FLOAT_EQ(PlayerZ(scene), z);
    EXPECT_DOUBLE_EQ(engine::Time::Now(), now);
    EXPECT_FALSE(scene.Player().isFever);

    ASSERT_TRUE(scene.RunUntil([] { return engine::Time::Scale() == 1; }, 90));
    EXPECT_FALSE(scene.Ads().IsShowingAd());
    ExpectFever(scene, true);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 3.5f);
    EXPECT_FALSE(FeverManager::instance->isFever) << "the request is used up";
    EXPECT_FALSE(scene.IsShown(paths::kFeverButton)) << "fever hides the fever button";
    scene.Frames(1);
    const float z2 = PlayerZ(scene);
    scene.Frames(6);
    EXPECT_NEAR(PlayerZ(scene) - z2, 6 * 3.5f / 60, 1e-4f);

    // Fever does not run past its stage: the scene ends it at the next stage.
    ASSERT_TRUE(scene.ClearStageAndNext());
    ExpectFever(scene, false);
}

}  // namespace
}  // namespace game_test
