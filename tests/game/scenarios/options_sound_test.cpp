// Sound pools in the run (ten sources in turn, the 0.05 s throttle) and the options panel's
// two switches, each stored in the settings and followed at once by the game.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/sdk/haptics.hpp"
#include "engine/ui/image.hpp"
#include "game/run/player_controller.hpp"
#include "game/statue/test_jump.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

// Returns the play counts by source index instead of one total, so a test can see which source
// took each sound as well as how many played.
std::vector<int> FoodSoundCounts(const RunScene& scene) {
    std::vector<int> counts;
    for (int i = 0; i < kPoolSources; ++i) {
        counts.push_back(scene.Get<engine::AudioSource>(paths::PoolSource("GetItem", i)).PlayCount());
    }
    return counts;
}

// Adds up plays over the whole pool, for tests where it doesn't matter which source played.
int Sum(const std::vector<int>& v) {
    int n = 0;
    for (int x : v) n += x;
    return n;
}

// Reads the sprite a switch is drawn with, so the tests compare what the player sees with the flag
// and the stored value.
std::string Sprite(const RunScene& scene, const std::string& path) {
    return scene.Get<engine::Image>(path).sprite;
}

// Needs the panel closed on entry. The wait matters because a button on the panel can't be clicked
// until it is on screen. A failed ASSERT here leaves only this helper; the calling test carries
// on.
void OpenOptions(RunScene& scene) {
    ASSERT_FALSE(scene.Hud().isOption);
    ASSERT_TRUE(scene.ClickButton(paths::kOptionButton));
    EXPECT_TRUE(scene.Hud().isOption);
    scene.Seconds(0.2);  // the panel slides in
}

// The expected lists are read by index: a sound adds one to the next source in turn, and a pick-up
// inside the throttle adds nothing and uses no turn.
TEST(SoundScenario, FoodSoundsTakeTheTenSourcesInTurnAndBurstsWithin005SecondsMakeOne) {
    SceneOptions options;
    // Pick-ups land on physics steps (0.02 s), so food that must sound each time is spaced
    // well beyond the 0.05 s throttle: 0.3 apart is 0.12 s at 2.5 per second.
    options.AddLine(0, 0, "Food1", 11, 0.5f, 0.3f);
    options.AddLine(0, 0, "Food1", 2, 4.0f, 0.05f);  // 0.02 s apart
    // 0.45 past the food at 4.05, which is 0.18 s at 2.5 per second, so the throttle has run out
    // by then.
    options.AddLine(0, 0, "Food1", 1, 4.5f, 0.1f);
    RunScene scene(options);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    scene.StartRun();

    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 11; }, 120));
    // Eleven sounds over ten sources: the turn wraps and source 0 plays a second time.
    EXPECT_EQ(FoodSoundCounts(scene), (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 13; }, 60));
    // Two more frames, so that a second sound arriving slightly late would still be counted.
    scene.Frames(2);
    EXPECT_EQ(FoodSoundCounts(scene), (std::vector<int>{2, 2, 1, 1, 1, 1, 1, 1, 1, 1}))
        << "two pick-ups within 0.05 s make one sound";

    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 14; }, 60));
    // Fourteen pick-ups, thirteen sounds. The new one lands on source 2, right after source 1, so
    // the silent pick-up did not move the turn on.
    EXPECT_EQ(FoodSoundCounts(scene), (std::vector<int>{2, 2, 2, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(SoundScenario, TheSoundSwitchSilencesTheGameAndIsStoredAtOnce) {
    SceneOptions options;
    // 0.3 apart is 0.12 s, so the throttle swallows none of the three and a count of 0 or 3
    // depends on the switch alone.
    options.AddLine(0, 0, "Food1", 3, 0.5f, 0.3f);
    RunScene scene(options);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    EXPECT_EQ(Sprite(scene, paths::kSoundButton), names::kSoundOnSprite);
    EXPECT_FALSE(scene.ClickButton(paths::kSoundButton)) << "the closed panel is off screen";

    OpenOptions(scene);
    ASSERT_TRUE(scene.ClickButton(paths::kSoundButton));
    EXPECT_EQ(Sprite(scene, paths::kSoundButton), names::kSoundOffSprite);
    EXPECT_FALSE(AudioManager::instance->isOnSound);
    // The stored value is inverted: 1 means off and 0 means on. The default of -1 tells a key that
    // was never written from either.
    EXPECT_EQ(scene.Settings().GetInt("IsSound", -1), 1);
    EXPECT_EQ(scene.StoredOnDisk("IsSound", -1), 1) << "flushed at once";

    scene.StartRun();
    EXPECT_FALSE(scene.Hud().isOption) << "the run start closes the options panel";
    // Waiting for all three pick-ups proves there was something to hear, so the zero below comes
    // from the switch.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 3; }, 60));
    EXPECT_EQ(Sum(FoodSoundCounts(scene)), 0);

    // Killed and started again: the sound stays off from the start.
    ASSERT_TRUE(scene.Relaunch(/*quit=*/false)) << scene.LoadError();
    scene.Frames(5);
    EXPECT_FALSE(AudioManager::instance->isOnSound);
    EXPECT_EQ(Sprite(scene, paths::kSoundButton), names::kSoundOffSprite);
    OpenOptions(scene);
    ASSERT_TRUE(scene.ClickButton(paths::kSoundButton));
    EXPECT_TRUE(AudioManager::instance->isOnSound);
    EXPECT_EQ(Sprite(scene, paths::kSoundButton), names::kSoundOnSprite);
    EXPECT_EQ(scene.StoredOnDisk("IsSound", -1), 0);
    scene.StartRun();
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == k; }, 60));
        std::printf("pick %d frame %ld z %f sounds %d flag %d cnt %d\n", k, (long)scene.Frame(), PlayerZ(scene), Sum(FoodSoundCounts(scene)), AudioManager::instance->isGetItem, AudioManager::instance->getItemCnt);
    }
    EXPECT_EQ(Sum(FoodSoundCounts(scene)), 3);
    for (int c : FoodSoundCounts(scene)) std::printf("%d ", c);
    for (const auto& l : scene.Log().Lines()) std::printf("LOG %s\n", l.text.c_str());
}

// Counts impacts of every strength, so an unexpected heavy one would also break the totals below.
int Impacts(const RunScene& scene) {
    return static_cast<int>(scene.Haptics().impacts.size());
}

TEST(HapticsScenario, TheHapticSwitchIsStoredAndFollowedAtOnce) {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 2, 0.5f, 0.3f);
    // The gap from 0.8 to 2.5 takes 0.68 s to run. The run goes on while the panel is open, so its
    // 0.2 s slide and the click have to fit in before the third food.
    options.AddLine(0, 0, "Food1", 2, 2.5f, 0.3f);
    RunScene scene(options);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    scene.StartRun();
    EXPECT_EQ(Sprite(scene, paths::kHapticButton), names::kHapticOnSprite);
    EXPECT_TRUE(PlayerController::isHaptic.Get());
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 2; }, 60));
    EXPECT_EQ(Impacts(scene), 2);
    EXPECT_EQ(scene.Haptics().impacts.back(), engine::HapticImpact::Light);

    OpenOptions(scene);
    ASSERT_TRUE(scene.ClickButton(paths::kHapticButton));
    EXPECT_EQ(Sprite(scene, paths::kHapticButton), names::kHapticOffSprite);
    // Inverted like the sound setting: 1 is off.
    EXPECT_EQ(scene.Settings().GetInt("IsHaptic", -1), 1);
    EXPECT_FALSE(PlayerController::isHaptic.Get());
    // The player and TestJump each hold their own static flag, so one click has to change both.
    EXPECT_FALSE(TestJump::isHaptic.Get());
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 4; }, 90));
    EXPECT_EQ(Impacts(scene), 2) << "no impact with haptics off";

    // Left and started again: still off, from the player's first frame on.
    ASSERT_TRUE(scene.Relaunch(/*quit=*/true)) << scene.LoadError();
    EXPECT_EQ(scene.StoredOnDisk("IsHaptic", -1), 1);
    scene.Frames(5);
    EXPECT_EQ(Sprite(scene, paths::kHapticButton), names::kHapticOffSprite);
    scene.StartRun();
    EXPECT_FALSE(PlayerController::isHaptic.Get());
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 2; }, 60));
    // The record of impacts starts empty after the relaunch, so 0 here means neither of the two
    // new pick-ups gave one.
    EXPECT_EQ(Impacts(scene), 0);

    // Switched on again: both flags follow, and the next food gives its light impact.
    OpenOptions(scene);
    ASSERT_TRUE(scene.ClickButton(paths::kHapticButton));
    EXPECT_EQ(Sprite(scene, paths::kHapticButton), names::kHapticOnSprite);
    EXPECT_EQ(scene.Settings().GetInt("IsHaptic", -1), 0);
    EXPECT_TRUE(PlayerController::isHaptic.Get());
    EXPECT_TRUE(TestJump::isHaptic.Get());
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 3; }, 90));
    // Only the third food counts: the first two were picked up with haptics still off.
    EXPECT_EQ(Impacts(scene), 1);
}

}  // namespace
}  // namespace game_test
