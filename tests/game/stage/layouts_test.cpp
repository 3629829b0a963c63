// The per-stage food and obstacle layouts: the switch at the next stage, the restore at a
// retry, the food groups that follow the ant's growth, the road tiling, and containers that
// miss layouts or groups.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/stage/stage_fixture.hpp"

namespace stage_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(StageTest, TheNextStageRestoresTheLayoutJustPlayedAndSwitchesToTheNextOne) {
    Launch();
    Frames(1);
    PlayOver(0);

    // The level goes up before the signal, as in ClearStage, so that the switch finds the new
    // layout's index, 1, when it runs.
    stage().UpStageLevel();
    hub().NextStage();

    EXPECT_THAT(ActiveLayouts("Food"), ElementsAre(1));
    EXPECT_THAT(ActiveLayouts("Obstacles"), ElementsAre(1));
    // Layout 0 is switched off by now, but each object keeps its own active flag under a hidden
    // parent, so the restored state can still be read.
    EXPECT_TRUE(FoodLayoutComplete(0)) << "ready for its next turn";
    EXPECT_TRUE(FoodLayoutComplete(1));
    EXPECT_TRUE(obstacle(0, 1).ActiveSelf());
}

TEST_F(StageTest, ARetryRestoresTheCurrentFoodLayoutAndRestartsGroupTwo) {
    // Stored before the launch, so that the scene starts on layout 5.
    Store().SetInt("StageLevel", 5);
    Launch();
    Frames(1);
    PlayOver(5);
    group(5, 2).SetActive(true);  // the end line not reached: group 2 still out
    // Drops the moments recorded while loading and in PlayOver, so that only what the reset causes
    // is compared.
    for (int i = 0; i < 2; ++i) item(5, 2, i).GetComponent<MomentProbe>()->moments.clear();
    // Item 1 of group 0 was not taken, so the reset has no reason to touch it.
    item(5, 0, 1).GetComponent<MomentProbe>()->moments.clear();

    hub().ResetStage();

    EXPECT_THAT(ActiveLayouts("Food"), ElementsAre(5));
    EXPECT_TRUE(FoodLayoutComplete(5));
    // Group 2's items go through their disabled and enabled moments; the one taken comes
    // back through its enabled moment only. Items of group 0 left alone.
    EXPECT_THAT(item(5, 2, 0).GetComponent<MomentProbe>()->moments, ElementsAre("enable"));
    // This item was still shown, so only switching it off and on again can restart it; that gives
    // both moments.
    EXPECT_THAT(item(5, 2, 1).GetComponent<MomentProbe>()->moments,
                ElementsAre("disable", "enable"));
    EXPECT_THAT(item(5, 0, 1).GetComponent<MomentProbe>()->moments, IsEmpty());
    // Group 1 is hidden with all its items in place for the first growth.
    EXPECT_FALSE(group(5, 1).ActiveSelf());
    // PlayOver took this very item, and it is back although its group stays hidden.
    EXPECT_TRUE(item(5, 1, 1).ActiveSelf());
}

TEST_F(StageTest, ARetryRestartsEveryObstacleOfTheCurrentLayout) {
    Store().SetInt("StageLevel", 2);
    Launch();
    Frames(1);
    // Leaves one obstacle shown and one hidden, since a restart looks different from each: the
    // shown one must go off first, the hidden one only comes on.
    obstacle(2, 1).SetActive(false);  // an obstacle that hid itself
    auto* shown = obstacle(2, 0).GetComponent<MomentProbe>();
    auto* hidden = obstacle(2, 1).GetComponent<MomentProbe>();
    shown->moments.clear();
    hidden->moments.clear();
    // Not cleared like the other two: layout 3 has not been active since the launch, so its list
    // must be empty from the start.
    auto* other = obstacle(3, 0).GetComponent<MomentProbe>();

    hub().ResetStage();

    EXPECT_THAT(shown->moments, ElementsAre("disable", "enable"));
    EXPECT_THAT(hidden->moments, ElementsAre("enable"));
    EXPECT_TRUE(obstacle(2, 1).ActiveSelf());
    EXPECT_THAT(other->moments, IsEmpty()) << "inactive layouts are left alone";
    EXPECT_THAT(ActiveLayouts("Obstacles"), ElementsAre(2));
}

TEST_F(StageTest, ResetStageOffRestoresALayoutAndSwitchesItOff) {
    Store().SetInt("StageLevel", 4);
    Launch();
    Frames(1);
    PlayOver(4);
    // Called on the managers directly, without the hub, so neither the stage level nor the guard
    // is involved.
    FoodManager::instance->ResetStageOff(4);
    ObstacleManager::instance->ResetStageOff(4);
    EXPECT_THAT(ActiveLayouts("Food"), IsEmpty());
    EXPECT_THAT(ActiveLayouts("Obstacles"), IsEmpty());
    // Switching off and restoring go together: the layout is hidden, yet its groups and items are
    // already set for the next time it is shown.
    EXPECT_TRUE(FoodLayoutComplete(4));
    EXPECT_TRUE(obstacle(4, 1).ActiveSelf());

    // With no layout active, a retry has nothing to restore.
    hub().ResetStage();
    EXPECT_THAT(ActiveLayouts("Food"), IsEmpty());
}

// One case: the ant levels passed on in order, and whether groups 1 and 2 are to be shown after
// the last of them. The starting state is group 1 hidden and group 2 shown.
struct FoodLevelCase {
    const char* what;
    std::vector<int> levels;
    bool group1;
    bool group2;
};
// The test library finds this by argument-dependent lookup, so it must stay in the namespace of
// FoodLevelCase. Failures then show the description in place of raw bytes.
void PrintTo(const FoodLevelCase& c, std::ostream* out) {
    *out << c.what;
}

class FoodLevelTest : public StageTest, public ::testing::WithParamInterface<FoodLevelCase> {};

TEST_P(FoodLevelTest, SetFoodLevelSwitchesAGroupOfTheCurrentLayout) {
    const FoodLevelCase& c = GetParam();
    Store().SetInt("StageLevel", 7);
    Launch();
    Frames(1);
    // Drops messages from loading, so that the empty log expected at the end speaks for
    // SetFoodLevel alone.
    log_.Clear();
    for (int antLevel : c.levels) level().SetFoodLevel(antLevel, nullptr);
    EXPECT_TRUE(group(7, 0).ActiveSelf());
    EXPECT_EQ(group(7, 1).ActiveSelf(), c.group1);
    EXPECT_EQ(group(7, 2).ActiveSelf(), c.group2);
    // No other layout is touched.
    EXPECT_FALSE(group(0, 1).ActiveSelf());
    // Group 2 of layout 0 is shown from the start, so the cases with level 2 would reveal a switch
    // made in the wrong layout.
    EXPECT_TRUE(group(0, 2).ActiveSelf());
    EXPECT_THAT(log_.Lines(), IsEmpty());
}

// The last case adds up the single steps: level 0 shows group 1, level 1 changes nothing, and
// level 2 hides group 2 while group 1 stays shown.
INSTANTIATE_TEST_SUITE_P(
    Stage, FoodLevelTest,
    ::testing::Values(FoodLevelCase{"level 1 changes nothing", {1}, false, true},
                      FoodLevelCase{"level 0 shows group 1", {0}, true, true},
                      FoodLevelCase{"level 0 twice leaves group 1 shown", {0, 0}, true, true},
                      FoodLevelCase{"level 2 hides group 2", {2}, false, false},
                      FoodLevelCase{"a whole run: 0, 1, then 2", {0, 1, 2}, true, false}));

TEST_F(StageTest, SetFoodLevelBeyondTheGroupsOnlyWarns) {
    Launch();
    Frames(1);
    level().SetFoodLevel(3, nullptr);
    // The same call again must add no second warning; the exact match on the list below allows
    // just one.
    level().SetFoodLevel(3, nullptr);
    EXPECT_THAT(log_.Texts(engine::LogLevel::Warning),
                ElementsAre("LevelManager on /Level: food layout 0 of /Food has no group 3 to "
                            "switch for level 3"));
}

TEST_F(StageTest, TheRoadTilingChangesOnTheRoadsOwnMaterialOnly) {
    Launch();
    Frames(1);
    auto* renderer = Find("Road").GetComponent<engine::MeshRenderer>();
    // Asked before the test first calls InstanceMaterial, so the instance is known to come from
    // the game code and not from the test.
    ASSERT_TRUE(renderer->HasInstanceMaterial());
    EXPECT_EQ(level().roadMat, &renderer->InstanceMaterial());
    // An offset other than zero, so that a tiling change that also reset the offset would be
    // noticed.
    renderer->InstanceMaterial().mainTextureOffset = {0.25f, 0.5f};

    for (int tiling : {1500, 75, 25}) {
        level().SetRoadOffset(tiling);
        // Only the second component follows the tiling; the first stays 1.
        EXPECT_EQ(level().roadMat->mainTextureScale, engine::Vec2(1, tiling));
    }
    EXPECT_EQ(level().roadMat->mainTextureOffset, engine::Vec2(0.25f, 0.5f));
    // The shared material keeps its scale of 1 by 1, so other renderers that use it are not
    // affected.
    EXPECT_EQ(renderer->SharedMaterial().mainTextureScale, engine::Vec2(1, 1));
}

TEST_F(StageTest, ContainersShortOfLayoutsOrGroupsAreReportedAtCreationAndNeverCrash) {
    StageSceneOptions options;
    options.foodLayouts = 5;
    options.groupsPerLayout = 2;
    options.obstacleLayouts = 3;
    // Layout 4 is the last of the five food layouts and lies beyond the three obstacle layouts, so
    // the run starts with food but without obstacles.
    Store().SetInt("StageLevel", 4);
    Launch(options);
    const std::vector<std::string> errors = log_.Texts(engine::LogLevel::Error);
    // Looks for single messages in the list, because each of the five short food layouts can add
    // its own.
    EXPECT_THAT(errors, ::testing::Contains(
                            "FoodManager on /Food: has 5 food layouts; needs one per layout "
                            "index, 28"));
    EXPECT_THAT(errors, ::testing::Contains(
                            "FoodManager on /Food: food layout 0 (/Food/Layout 0) has 2 groups; "
                            "needs 3 (shown from the start, shown at the first growth, hidden at "
                            "the end line)"));
    EXPECT_THAT(errors, ::testing::Contains(
                            "ObstacleManager on /Obstacles: has 3 obstacle layouts; needs one per "
                            "layout index, 28"));

    // A whole stage flow over the short containers.
    Frames(1);
    level().SetFoodLevel(0, nullptr);
    // Level 2 is meant for group 2, but with two groups per layout only 0 and 1 exist.
    level().SetFoodLevel(2, nullptr);
    hub().ResetStage();
    // Lets the guard of the retry run out, since ClearStage would otherwise have its request
    // refused.
    Frames(kGuardFrames + 1);
    ClearStage();
    // The counter moves on to 5 even though neither container has a layout for it.
    EXPECT_EQ(stage().GetStageLevel(), 5);
    EXPECT_THAT(ActiveLayouts("Food"), IsEmpty()) << "there is no layout 5";
    EXPECT_THAT(ActiveLayouts("Obstacles"), IsEmpty());
}

TEST_F(StageTest, WithoutARoadTheTilingIsSkippedWithOneError) {
    StageSceneOptions options;
    // Runs after the level manager has been given its road, so the reference can be taken away
    // again.
    options.extra = [](Maker& make) { make.Find<LevelManager>()->road = nullptr; };
    Launch(options);
    Frames(1);
    level().SetRoadOffset(75);
    // A second call with another tiling, to show that the error counted below is logged once and
    // not on each call.
    level().SetRoadOffset(25);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "LevelManager on /Level: road is not set, so the road tiling does "
                              "not follow the ant's size"));
    const std::vector<std::string> errors = log_.Texts(engine::LogLevel::Error);
    // Counts exact matches, because a search for the text alone would also pass if it had been
    // logged twice.
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "LevelManager on /Level: the road has no material instance of its "
                         "own; tiling left as it is"),
              1);
}

}  // namespace
}  // namespace stage_test
