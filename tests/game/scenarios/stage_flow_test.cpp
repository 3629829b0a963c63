// The stage flow in the full scene: the hub's one-second guard, the stage counters (loaded,
// advanced, stored and flushed at once, wrapped from layout 27 to 9), the review prompt, the
// colour themes, and the food and obstacle layouts switched at a clear and restored at a retry.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/camera/camera_brain.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/render_settings.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

// ---- the guard -----------------------------------------------------------------------------

enum class Entry { Next, Reset };

// Goes through the static hub instance, so a scene must be loaded before the first call. The call
// runs between frames: its effects can be checked straight after it, with no frame in between.
void Call(Entry entry) {
    if (entry == Entry::Next) {
        EventManager::instance->NextStage();
    } else {
        EventManager::instance->ResetStage();
    }
}

// Each case loads its own scene, so no guard time or raise count carries over from the case
// before. At 60 frames a second the pairs 59 and 60 sit on both sides of the limit, for a next
// stage followed by a retry and for a retry first. The second call comes after the counted frames
// have run, so at 60 the second is already over.
TEST(StageFlowScenario, NextStageAndResetStageShareAOneSecondGuard) {
    struct Case {
        const char* what;
        Entry first;
        int framesBetween;
        Entry second;
        // Totals over both calls, not just the second: a blocked second call leaves 1 and 0 or 0
        // and 1, and two retries that both pass give 0 and 2.
        int nextRaises;
        int resetRaises;
    };
    const Case cases[] = {
        {"a second tap on the next button", Entry::Next, 30, Entry::Next, 1, 0},
        {"a retry within the second after a next stage", Entry::Next, 59, Entry::Reset, 1, 0},
        {"a retry once the second is over", Entry::Next, 60, Entry::Reset, 1, 1},
        {"a next stage within the second after a retry", Entry::Reset, 59, Entry::Next, 0, 1},
        {"two retries a second apart", Entry::Reset, 60, Entry::Reset, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunScene scene;
        ASSERT_TRUE(scene.Load()) << scene.LoadError();
        scene.Frames(5);
        scene.StartRun();
        scene.Frames(10);
        // A next stage always follows a clear, which advances the counters first.
        if (c.first == Entry::Next || c.second == Entry::Next)
            StageManager::instance->UpStageLevel();
        Call(c.first);
        scene.Frames(c.framesBetween);
        Call(c.second);
        EXPECT_EQ(scene.RaiseCount("nextStage"), c.nextRaises);
        EXPECT_EQ(scene.RaiseCount("resetStage"), c.resetRaises);
        // Longer than the guard itself, so a blocked call that was merely postponed would have
        // raised its event by now.
        scene.Seconds(1.5);
        EXPECT_EQ(scene.RaiseCount("nextStage"), c.nextRaises) << "nothing is queued";
        EXPECT_EQ(scene.RaiseCount("resetStage"), c.resetRaises);
    }
}

// ---- the counters --------------------------------------------------------------------------

TEST(StageFlowScenario, TheCountersComeFromTheStoreAndPickEveryLayout) {
    RunScene scene;
    // The store has to be filled before Load, since the managers take their counters from it while
    // the scene starts. StageLevel is the zero-based layout index and FBStageLevel the stage
    // number counted from 1, which is why layout 5 goes with stage 6 and the level text shows 6.
    scene.Store("StageLevel", 5);
    scene.Store("FBStageLevel", 6);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(2);
    EXPECT_EQ(StageManager::instance->GetStageLevel(), 5);
    EXPECT_EQ(StageManager::instance->GetFBStageLevel(), 6);
    EXPECT_EQ(scene.ActiveFoodLayout(), 5);
    EXPECT_EQ(scene.ActiveObstacleLayout(), 5);
    EXPECT_EQ(scene.Text(paths::kLevelText), "关卡 6");
}

// A damaged settings file must not index outside the layouts: the nearest valid value, with a
// warning.
TEST(StageFlowScenario, StoredCountersOutOfRangeFallBackToTheNearestValidValue) {
    struct Case {
        int storedLayout;
        int storedStage;
        int layout;
        int stage;
    };
    // Each counter is corrected on its own and the other is left alone. Layout -3 becomes 0 and
    // keeps stage 5; layout 40 lies past the last index 27 and becomes 9, the index a wrap also
    // leads to, with stage 60 kept; stage 0 becomes 1 beside an untouched layout 2, although the
    // two then no longer match.
    for (const Case c : {Case{-3, 5, 0, 5}, Case{40, 60, 9, 60}, Case{2, 0, 2, 1}}) {
        SCOPED_TRACE("stored layout " + std::to_string(c.storedLayout) + ", stage " +
                     std::to_string(c.storedStage));
        RunScene scene;
        scene.Store("StageLevel", c.storedLayout);
        scene.Store("FBStageLevel", c.storedStage);
        ASSERT_TRUE(scene.Load()) << scene.LoadError();
        scene.Frames(2);
        EXPECT_EQ(StageManager::instance->GetStageLevel(), c.layout);
        EXPECT_EQ(StageManager::instance->GetFBStageLevel(), c.stage);
        EXPECT_EQ(scene.ActiveFoodLayout(), c.layout);
        EXPECT_EQ(scene.ActiveObstacleLayout(), c.layout);
        EXPECT_EQ(scene.Text(paths::kLevelText), "关卡 " + std::to_string(c.stage));
        EXPECT_GE(scene.Log().Count(engine::LogLevel::Warning), 1);
        EXPECT_EQ(scene.Log().Count(engine::LogLevel::Error), 0);
    }
}

TEST(StageFlowScenario, EachClearAdvancesTheCountersAndFlushesThemAtOnce) {
    RunScene scene;
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(2);
    EXPECT_EQ(scene.ActiveFoodLayout(), 0);
    EXPECT_EQ(scene.ActiveObstacleLayout(), 0);
    // The second argument is what comes back when the key is absent, and -1 is no valid counter,
    // so it can only mean that nothing was written.
    EXPECT_EQ(scene.StoredOnDisk("StageLevel", -1), -1) << "nothing stored before a clear";

    scene.StartRun();
    scene.Frames(30);
    // No frame runs between this call and the reads from disk, so the write and the flush must
    // both happen inside UpStageLevel. It moves the counters only: the layout on screen stays at 0
    // until nextStage is raised.
    StageManager::instance->UpStageLevel();
    EXPECT_EQ(scene.StoredOnDisk("StageLevel", -1), 1) << "flushed at once";
    EXPECT_EQ(scene.StoredOnDisk("FBStageLevel", -1), 2);
    EXPECT_EQ(scene.ActiveFoodLayout(), 0) << "the layout switches with the next button";

    // The clear screen's next button: the scene binds NextStage and the button hides itself.
    UIManager::instance->OnClearUI();
    EXPECT_TRUE(scene.IsShown(paths::kNextButton));
    ASSERT_TRUE(scene.ClickButton(paths::kNextButton));
    EXPECT_FALSE(scene.IsShown(paths::kNextButton));
    EXPECT_EQ(scene.RaiseCount("nextStage"), 1);
    EXPECT_EQ(scene.ActiveFoodLayout(), 1);
    EXPECT_EQ(scene.ActiveObstacleLayout(), 1);
    EXPECT_EQ(scene.Text(paths::kLevelText), "关卡 2");
    EXPECT_TRUE(scene.IsShown(paths::kTitle));
    EXPECT_FALSE(scene.Player().Enabled());

    // Killed right after the clear, the app resumes at the next stage.
    ASSERT_TRUE(scene.Relaunch(/*quit=*/false)) << scene.LoadError();
    // The relaunch skips the orderly quit, so the values below can only come from what the clear
    // had already flushed.
    scene.Frames(2);
    EXPECT_EQ(StageManager::instance->GetStageLevel(), 1);
    EXPECT_EQ(StageManager::instance->GetFBStageLevel(), 2);
    EXPECT_EQ(scene.ActiveFoodLayout(), 1);
    EXPECT_EQ(scene.Text(paths::kLevelText), "关卡 2");
}

// Food layout `layout` as at the start of a stage: groups 0 and 2 shown, group 1 hidden until
// the first growth, every item of every group there.
void ExpectFoodLayoutAsAtTheStart(const RunScene& scene, int layout) {
    // These checks read each object's own switch, not whether its parents are on. The items of
    // group 1 count as shown inside their hidden group, and the whole check also holds for a
    // layout that is itself switched off, as the callers below rely on.
    EXPECT_TRUE(scene.IsShown(paths::FoodGroup(layout, 0)));
    EXPECT_FALSE(scene.IsShown(paths::FoodGroup(layout, 1)));
    EXPECT_TRUE(scene.IsShown(paths::FoodGroup(layout, 2)));
    for (int g = 0; g < kGroups; ++g) {
        // The bound is the group's actual child count, so a group that was given no food passes
        // without a check.
        for (int i = 0; i < scene.Object(paths::FoodGroup(layout, g)).ChildCount(); ++i) {
            EXPECT_TRUE(scene.IsShown(paths::FoodItem(layout, g, i)))
                << "group " << g << " item " << i;
        }
    }
}

// The last layout is a special case. After an ordinary clear the old layout stays on until the
// next button, but here UpStageLevel itself restores layout 27 and switches it off, before any
// button is pressed.
TEST(StageFlowScenario, ClearingLayout27RestoresItSwitchesItOffAndContinuesAtLayout9) {
    SceneOptions options;
    options.AddLine(27, 0, "Food1", 2, 0.4f, 0.1f);
    options.AddLine(27, 1, "Food2", 1, 5, 0.1f);
    options.AddLine(27, 2, "Food1", 2, 0.8f, 0.1f);
    options.AddObstacle(27, 30);
    // Layout 8 gets an obstacle only so that the end of the test can show that the layout just
    // before 9 stays off.
    options.AddObstacle(8, 30);
    RunScene scene(options);
    scene.Store("StageLevel", 27);
    scene.Store("FBStageLevel", 28);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(2);
    EXPECT_EQ(scene.ActiveFoodLayout(), 27);
    EXPECT_EQ(scene.ActiveObstacleLayout(), 27);

    // Some food of layout 27 is taken in this stage, and an obstacle has hidden itself.
    scene.StartRun();
    // Groups 0 and 2 hold two items each, which makes 4. Group 1 is still hidden and adds nothing.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 4; }, 120));
    EXPECT_FALSE(scene.IsShown(paths::FoodItem(27, 0, 0)));
    EXPECT_FALSE(scene.IsShown(paths::FoodItem(27, 2, 1)));
    scene.Object(paths::Obstacle(27, 0)).SetActive(false);

    StageManager::instance->UpStageLevel();
    // The layout index wraps from 27 to 9 while the stage number simply goes on, from 28 to 29.
    // From here on the two no longer differ by one.
    EXPECT_EQ(StageManager::instance->GetStageLevel(), 9);
    EXPECT_EQ(StageManager::instance->GetFBStageLevel(), 29);
    EXPECT_EQ(scene.StoredOnDisk("StageLevel", -1), 9);
    EXPECT_EQ(scene.StoredOnDisk("FBStageLevel", -1), 29);
    {
        SCOPED_TRACE("layout 27 restored and switched off");
        EXPECT_FALSE(scene.IsShown(paths::FoodLayoutPath(27)));
        ExpectFoodLayoutAsAtTheStart(scene, 27);
        EXPECT_FALSE(scene.IsShown(paths::ObstacleLayoutPath(27)));
        EXPECT_TRUE(scene.IsShown(paths::Obstacle(27, 0)));
    }

    UIManager::instance->OnClearUI();
    ASSERT_TRUE(scene.ClickButton(paths::kNextButton));
    EXPECT_EQ(scene.ActiveFoodLayout(), 9);
    EXPECT_EQ(scene.ActiveObstacleLayout(), 9);
    EXPECT_FALSE(scene.IsShown(paths::ObstacleLayoutPath(8)));
    EXPECT_EQ(scene.Text(paths::kLevelText), "关卡 29");
}

// The review is asked for whenever a clear moves the layout index to 10: after the 10th clear
// and then every 19 clears.
TEST(StageFlowScenario, AReviewIsRequestedAfterThe10th29thAnd48thClearsOnly) {
    RunScene scene;
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(2);
    std::vector<int> reviewedAfter;
    // Clear n leads to layout n up to 27, clear 28 wraps to 9 and clear 29 reaches 10. Layouts 9
    // to 27 make a cycle of 19, so the next request comes at clear 48 and a further one would come
    // at 67, beyond this loop.
    for (int clear = 1; clear <= 50; ++clear) {
        const int before = scene.Review().requestCalls;
        ASSERT_TRUE(scene.ClearStageAndNext()) << "clear " << clear;
        // Without this second the next stage call of the following clear would fall inside the
        // guard and be dropped.
        scene.Seconds(1);  // the guard
        if (scene.Review().requestCalls > before) reviewedAfter.push_back(clear);
        ASSERT_EQ(StageManager::instance->GetFBStageLevel(), clear + 1);
    }
    EXPECT_EQ(reviewedAfter, (std::vector<int>{10, 29, 48}));
    EXPECT_EQ(scene.Review().requestCalls, 3);
    EXPECT_EQ(scene.Review().launchCalls, 3) << "each request that succeeds is launched";
    EXPECT_EQ(StageManager::instance->GetStageLevel(), 12);  // 50 clears: 9 + (50 - 28) % 19
}

// The request hangs on a clear moving the index to 10, not on the index being 10. The two seconds
// leave time for a late request to show up.
TEST(StageFlowScenario, AStoredLayoutIndexOf10AtLaunchRequestsNoReview) {
    RunScene scene;
    scene.Store("StageLevel", 10);
    scene.Store("FBStageLevel", 30);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Seconds(2);
    EXPECT_EQ(scene.ActiveFoodLayout(), 10);
    EXPECT_EQ(scene.Review().requestCalls, 0);
}

// ---- the colour themes ---------------------------------------------------------------------

void ExpectTheme(RunScene& scene, int theme) {
    // The theme lives in shared state: three materials found by name, the render settings and the
    // main camera. Checking all of it against one theme also catches a mixture of two. Colours are
    // compared as 8-bit values, so tiny float differences do not count.
    SCOPED_TRACE("theme " + std::to_string(theme));
    const Theme t = ThemeColours(theme);
    auto& materials = scene.GetEngine().GetService<engine::MaterialLibrary>();
    auto colour = [&](const char* material, const char* property) {
        return engine::Rgba8::FromFloat(materials.Find(material)->GetColor(property));
    };
    EXPECT_EQ(colour(names::kMainMaterial, "_Color"), t.main);
    EXPECT_EQ(colour(names::kMainMaterial, "_EmissionColor"), t.mainEmission);
    EXPECT_EQ(colour(names::kPlaneMaterial, "_Color"), t.plane);
    EXPECT_EQ(colour(names::kPlaneMaterial, "_EmissionColor"), t.planeEmission);
    EXPECT_EQ(colour(names::kSideMaterial, "_Color"), t.side);
    EXPECT_EQ(colour(names::kSideMaterial, "_EmissionColor"), t.sideEmission);
    const auto& render = scene.GetEngine().GetService<engine::RenderSettings>();
    EXPECT_EQ(render.skyMaterial, names::SkyMaterial(theme));
    EXPECT_EQ(engine::Rgba8::FromFloat(render.fogColor), t.fog);
    // Fog and camera background must carry the same colour, so both are compared with the theme's
    // fog.
    EXPECT_EQ(
        engine::Rgba8::FromFloat(scene.Get<engine::Camera>(paths::kMainCamera).backgroundColor),
        t.fog);
}

TEST(StageFlowScenario, ThemesGo012ThenRandomWithoutRepeatingAndARetryKeepsThem) {
    RunScene scene;
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(2);
    ExpectTheme(scene, 0);

    // A retry keeps the stage's theme.
    EventManager::instance->ResetStage();
    ExpectTheme(scene, 0);
    // The reset has started the guard, which would otherwise swallow the next stage call of the
    // first clear.
    scene.Seconds(1);

    // Index i holds the theme after i clears, so entry 0 belongs to stage 1 and the list ends with
    // 31 entries.
    std::vector<int> themes{scene.AppliedTheme()};
    for (int clear = 1; clear <= 30; ++clear) {
        ASSERT_TRUE(scene.ClearStageAndNext());
        scene.Seconds(1);
        themes.push_back(scene.AppliedTheme());
        ExpectTheme(scene, themes.back());
    }
    EXPECT_EQ(themes[1], 1);
    EXPECT_EQ(themes[2], 2);
    EXPECT_NE(themes[3], 2) << "layout 3 draws a theme other than the last one";
    std::set<int> seen;
    // Starts at 1 because each entry is compared with the one before it, which also leaves the
    // opening theme 0 out of the set. Clears 1 and 2 supply themes 1 and 2, so 0 has to come from
    // one of the 28 draws after them.
    for (size_t i = 1; i < themes.size(); ++i) {
        EXPECT_NE(themes[i], themes[i - 1]) << "stages " << i << " and " << i + 1;
        seen.insert(themes[i]);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

// ---- the layouts ---------------------------------------------------------------------------

TEST(StageFlowScenario, ARetryRestoresTheLayoutAndAClearSwitchesToTheNext) {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 3, 0.4f, 0.1f);
    options.AddLine(0, 1, "Food2", 2, 1.5f, 0.1f);
    options.AddLine(0, 2, "Food1", 2, 1.0f, 0.1f);
    options.AddObstacle(0, 40);
    options.AddObstacle(1, 40);
    RunScene scene(options);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(2);
    ExpectFoodLayoutAsAtTheStart(scene, 0);

    scene.StartRun();
    // Three items of group 0 and two of group 2 make 5; the two in group 1 stay out of reach while
    // their group is hidden.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 5; }, 120));
    // Setting both switches by hand gives the retry something to undo in each direction: a group
    // to hide again and an obstacle to show again.
    scene.Object(paths::FoodGroup(0, 1)).SetActive(true);  // as the first growth would
    scene.Object(paths::Obstacle(0, 0)).SetActive(false);  // as a knocked-over obstacle does
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(scene.IsShown(paths::FoodItem(0, 0, i)));

    EventManager::instance->ResetStage();
    {
        SCOPED_TRACE("after the retry");
        EXPECT_EQ(scene.ActiveFoodLayout(), 0);
        ExpectFoodLayoutAsAtTheStart(scene, 0);
        EXPECT_TRUE(scene.IsShown(paths::Obstacle(0, 0)));
    }
    // The title screen does not watch for touches until a second after the reset, so an earlier
    // start would go unseen.
    scene.Seconds(1);

    // The restored layout plays again.
    scene.StartRun();
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().foodCnt == 5; }, 120));
    // Also shows that the food count began again from zero: a count left at 5 would have ended the
    // wait at once, with these items still there.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(scene.IsShown(paths::FoodItem(0, 0, i)));

    ASSERT_TRUE(scene.ClearStageAndNext());
    EXPECT_EQ(scene.ActiveFoodLayout(), 1);
    EXPECT_EQ(scene.ActiveObstacleLayout(), 1);
    {
        SCOPED_TRACE("layout 0, left for later");
        // The layout left behind is off as a whole, yet its groups, items and obstacle are already
        // back in their starting state.
        EXPECT_FALSE(scene.IsShown(paths::FoodLayoutPath(0)));
        ExpectFoodLayoutAsAtTheStart(scene, 0);
        EXPECT_FALSE(scene.IsShown(paths::ObstacleLayoutPath(0)));
    }
}

}  // namespace
}  // namespace game_test
