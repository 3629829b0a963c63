// The stage counters: loading, advancing, the wrap from layout 27 to 9, what is stored at a
// clear, the review prompt and the daily reminder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "game/stage/stage_types.hpp"
#include "publisher/analytics/push_manager.hpp"
#include "tests/game/stage/stage_fixture.hpp"

namespace stage_test {
namespace {

using ::testing::ElementsAre;

// The two counters have different bases: the layout index starts at 0 and the stage number at 1,
// so an empty store gives the pair 0 and 1. The absence of warnings shows that unset keys count as
// a normal first launch, not as out-of-range values.
TEST_F(StageTest, AFirstLaunchPlaysLayoutZeroAsStageOne) {
    Launch();
    Frames(1);
    EXPECT_EQ(stage().GetStageLevel(), 0);
    EXPECT_EQ(stage().GetFBStageLevel(), 1);
    EXPECT_THAT(ActiveLayouts("Food"), ElementsAre(0));
    EXPECT_THAT(ActiveLayouts("Obstacles"), ElementsAre(0));
    EXPECT_EQ(log_.Count(engine::LogLevel::Warning), 0);
}

// Scene data refers to no other object here.
struct NoReferences : engine::FieldReader {
    // The two fields read through this reader are plain integers and need no object lookup.
    // Throwing makes an unexpected lookup fail the test instead of passing a null object on.
    engine::SceneObject* ResolveObject(const nlohmann::json&) override {
        throw engine::FieldError("no references in this scene");
    }
};

TEST_F(StageTest, StoredCountersReplaceTheScenesValuesAtCreation) {
    RegisterStageTypes();
    Store().SetInt("StageLevel", 12);
    Store().SetInt("FBStageLevel", 50);
    // This callback runs while the scene is being built, before the manager loads the stored
    // counters. The ASSERT inside it proves that the scene's 3 reached the manager, so the 12 seen
    // later can come only from the store. A failing ASSERT leaves just the lambda, not the test.
    Launch({.extra = [](Maker& make) {
        // The values the scene's author left on the manager, as a scene file sets them.
        auto* manager = make.Find<StageManager>();
        const engine::TypeInfo* type = engine::Registry::Find<StageManager>();
        NoReferences reader;
        type->FindField("stageLevel")->read(type->selfOf(manager), 3, reader);
        type->FindField("fbStageLevel")->read(type->selfOf(manager), 4, reader);
        ASSERT_EQ(manager->GetStageLevel(), 3);
    }});
    Frames(1);
    EXPECT_EQ(stage().GetStageLevel(), 12);
    EXPECT_EQ(stage().GetFBStageLevel(), 50);
    EXPECT_THAT(ActiveLayouts("Food"), ElementsAre(12));
    EXPECT_THAT(ActiveLayouts("Obstacles"), ElementsAre(12));
}

// The first two members are what is stored before the launch, the next two what the manager must
// hold afterwards. The warning is compared as a whole text.
struct StoredCase {
    int storedLevel;
    int storedNumber;
    int level;
    int number;
    const char* warning;
};
void PrintTo(const StoredCase& c, std::ostream* out) {
    *out << "stored " << c.storedLevel << " / " << c.storedNumber;
}

class StoredCountersTest : public StageTest, public ::testing::WithParamInterface<StoredCase> {};

// Each case puts one of the two counters out of range and leaves the other valid, so exactly one
// warning is expected and the valid counter must come through unchanged.
TEST_P(StoredCountersTest, OutOfRangeValuesAreTakenToTheNearestValidOneWithAWarning) {
    const StoredCase& c = GetParam();
    Store().SetInt("StageLevel", c.storedLevel);
    Store().SetInt("FBStageLevel", c.storedNumber);
    Launch();
    Frames(1);
    EXPECT_EQ(stage().GetStageLevel(), c.level);
    EXPECT_EQ(stage().GetFBStageLevel(), c.number);
    EXPECT_THAT(log_.Texts(engine::LogLevel::Warning), ElementsAre(c.warning));
    EXPECT_THAT(ActiveLayouts("Food"), ElementsAre(c.level));

    // The next clear goes on from the corrected values.
    stage().UpStageLevel();
    // With 28 stored, the level is corrected to 9 and the clear writes 10, while the number goes
    // from 30 to 31. Adding 1 to the level holds here because no case is corrected to 27, where
    // the clear would wrap instead.
    EXPECT_EQ(StoredValues()["StageLevel"], c.level + 1);
    EXPECT_EQ(StoredValues()["FBStageLevel"], c.number + 1);
}

// A level that is too high becomes 9, the layout the wrap leads to, and not 27. A negative level
// becomes 0 and a stage number below 1 becomes 1. The number has no upper limit in these cases.
INSTANTIATE_TEST_SUITE_P(
    Stage, StoredCountersTest,
    ::testing::Values(
        StoredCase{-1, 4, 0, 4,
                   "StageManager on /Managers: stored \"StageLevel\" -1 is outside 0 to 27; "
                   "using 0"},
        StoredCase{28, 30, 9, 30,
                   "StageManager on /Managers: stored \"StageLevel\" 28 is outside 0 to 27; "
                   "using 9"},
        StoredCase{500, 30, 9, 30,
                   "StageManager on /Managers: stored \"StageLevel\" 500 is outside 0 to 27; "
                   "using 9"},
        StoredCase{3, 0, 3, 1,
                   "StageManager on /Managers: stored \"FBStageLevel\" 0 is below 1; using 1"},
        StoredCase{3, -7, 3, 1,
                   "StageManager on /Managers: stored \"FBStageLevel\" -7 is below 1; using 1"}));

TEST_F(StageTest, AClearAdvancesBothCountersAndFlushesThemAtOnce) {
    Store().SetInt("StageLevel", 3);
    Store().SetInt("FBStageLevel", 4);
    // Flushing here leaves nothing pending before the launch, so the Dirty() check at the end
    // speaks for the flush made by UpStageLevel() itself.
    Store().Flush();
    Launch();
    Frames(1);

    stage().UpStageLevel();

    EXPECT_EQ(stage().GetStageLevel(), 4);
    EXPECT_EQ(stage().GetFBStageLevel(), 5);
    // On disk before any further frame: a kill right now resumes at the next stage.
    EXPECT_EQ(StoredValues()["StageLevel"], 4);
    EXPECT_EQ(StoredValues()["FBStageLevel"], 5);
    EXPECT_FALSE(Store().Dirty());
}

TEST_F(StageTest, SettingStageWritesBothCountersWithoutFlushing) {
    Store().SetInt("StageLevel", 6);
    Store().SetInt("FBStageLevel", 7);
    Store().Flush();
    Launch();
    Frames(1);
    // Emptying the store in memory after the launch means that the 6 and 7 read back below must
    // have been written by SettingStage() from the manager's own counters. The default of -1 would
    // expose a key that was not written.
    Store().DeleteAll();
    stage().SettingStage();
    EXPECT_EQ(Store().GetInt("StageLevel", -1), 6);
    EXPECT_EQ(Store().GetInt("FBStageLevel", -1), 7);
    EXPECT_TRUE(Store().Dirty());
    EXPECT_EQ(StoredValues()["StageLevel"], 6) << "the file still holds the flushed values";
}

// The layout index and the stage number part ways at the wrap: the index goes from 27 back to 9
// while the number simply counts on from 28 to 29. UpStageLevel() updates the counters and puts
// layout 27 away; the new layout is checked after NextStage().
TEST_F(StageTest, ClearingLayout27WrapsToLayout9AndLeavesLayout27CompleteAndOff) {
    Store().SetInt("StageLevel", 27);
    Store().SetInt("FBStageLevel", 28);
    Launch();
    Frames(1);
    ASSERT_THAT(ActiveLayouts("Food"), ElementsAre(27));
    PlayOver(27);

    stage().UpStageLevel();

    EXPECT_EQ(stage().GetStageLevel(), 9);
    EXPECT_EQ(stage().GetFBStageLevel(), 29);
    EXPECT_EQ(StoredValues()["StageLevel"], 9);
    EXPECT_EQ(StoredValues()["FBStageLevel"], 29);
    // Both containers restored layout 27 and switched it off.
    EXPECT_FALSE(foodLayout(27).ActiveSelf());
    EXPECT_TRUE(FoodLayoutComplete(27));
    EXPECT_FALSE(obstacleLayout(27).ActiveSelf());
    EXPECT_TRUE(obstacle(27, 1).ActiveSelf());

    hub().NextStage();
    EXPECT_THAT(ActiveLayouts("Food"), ElementsAre(9));
    EXPECT_THAT(ActiveLayouts("Obstacles"), ElementsAre(9));
    Frames(kGuardFrames + 1);

    // Stages 30 to 47 use layouts 10 to 27: layout 27 comes back complete.
    for (int k = 10; k <= 27; ++k) ClearStage();
    // The loop makes 18 clears, which take the layout from 9 to 27 and the stage number from 29 to
    // 47. No clear in it starts from layout 27, so the wrap is not crossed a second time.
    EXPECT_EQ(stage().GetFBStageLevel(), 47);
    EXPECT_THAT(ActiveLayouts("Food"), ElementsAre(27));
    EXPECT_THAT(ActiveLayouts("Obstacles"), ElementsAre(27));
    EXPECT_TRUE(FoodLayoutComplete(27));
}

class ReviewTest : public StageTest {
  protected:
    // The member initialiser installs the double while the fixture is constructed, so the service
    // is in place before a test body calls Launch(). The reference gives the tests the call
    // counters and the scripted answers.
    engine::ScriptedStoreReview& review_ =
        Install<engine::StoreReview, engine::ScriptedStoreReview>();
};

// A request belongs to arriving at layout 10. From layout 0 that is clear 10; clear 28 wraps to
// layout 9, so clear 29 reaches 10 again. The cycle from 9 to 27 has 19 layouts, which puts the
// next request at clear 48 and the one after at 67, beyond this loop.
TEST_F(ReviewTest, AReviewIsRequestedAfterThe10th29thAnd48thClearsOnly) {
    Launch();
    Frames(1);
    std::vector<int> requestedAfter;
    for (int clear = 1; clear <= 50; ++clear) {
        const int before = review_.requestCalls;
        stage().UpStageLevel();
        // These frames let the review routine receive its answer and launch the flow before the
        // next clear, so that launchCalls is complete when the loop ends.
        Frames(3);
        if (review_.requestCalls != before) requestedAfter.push_back(clear);
    }
    EXPECT_THAT(requestedAfter, ElementsAre(10, 29, 48));
    EXPECT_EQ(review_.launchCalls, 3) << "each successful request is launched";
}

TEST_F(ReviewTest, TheFlowIsLaunchedOnlyOnceTheRequestHasSucceeded) {
    Store().SetInt("StageLevel", 9);
    Launch();
    Frames(1);
    // Code 0 is the answer that lets the routine go on to the launch; the failing test below
    // scripts -100 instead. Starting at layout 9 makes the first clear the one that reaches layout
    // 10.
    review_.requestCodes = {0};
    stage().UpStageLevel();
    EXPECT_EQ(review_.requestCalls, 1);
    EXPECT_EQ(review_.launchCalls, 0) << "not before the request has answered";
    Frames(1);  // the answer arrives and the routine goes on in the same frame
    EXPECT_EQ(review_.launchCalls, 1);
    Frames(2);
    EXPECT_EQ(stage().RunningRoutineCount(), 0);
}

TEST_F(ReviewTest, ARequestThatFailsEndsTheRoutineSilently) {
    Store().SetInt("StageLevel", 9);
    Launch();
    Frames(1);
    review_.requestCodes = {-100};
    // Clearing the log after the launch means that a line of any level found at the end would have
    // come from the clear or the failed request.
    log_.Clear();
    stage().UpStageLevel();
    Frames(5);
    EXPECT_EQ(review_.requestCalls, 1);
    EXPECT_EQ(review_.launchCalls, 0);
    EXPECT_EQ(stage().RunningRoutineCount(), 0);
    EXPECT_TRUE(log_.Lines().empty());
}

// Layout 10 is loaded here, not reached by a clear. The request is tied to the step from 9 to 10,
// so relaunching the game on that layout must not ask again.
TEST_F(ReviewTest, LaunchingAtStoredLayout10RequestsNoReview) {
    Store().SetInt("StageLevel", 10);
    Launch();
    Frames(10);
    EXPECT_EQ(review_.requestCalls, 0);
}

// The plain StageTest fixture is used because it installs no review service. Two attempts are
// made, one by the clear that reaches layout 10 and one by calling StoreReview() directly, and the
// single expected text shows that the error is not repeated.
TEST_F(StageTest, WithoutAReviewServiceTheRequestIsSkippedWithOneError) {
    Store().SetInt("StageLevel", 9);
    Launch();
    Frames(1);
    log_.Clear();
    stage().UpStageLevel();
    Frames(2);
    stage().StoreReview();
    Frames(2);
    EXPECT_THAT(log_.Texts(engine::LogLevel::Error),
                ElementsAre("StageManager on /Managers: no store review service is installed, "
                            "so no review is requested"));
}

struct ReminderCase {
    int storedLevel;
    int pushCheck;
    bool requested;
};
void PrintTo(const ReminderCase& c, std::ostream* out) {
    *out << "layout " << c.storedLevel << ", PushCheck " << c.pushCheck;
}

class ReminderTest : public StageTest, public ::testing::WithParamInterface<ReminderCase> {
  protected:
    engine::RecordingNotifications& notifications_ =
        Install<engine::Notifications, engine::RecordingNotifications>();
};

TEST_P(ReminderTest, TheReminderIsRegisteredAtLaunchFromLayout6WhilePushCheckIsZero) {
    const ReminderCase& c = GetParam();
    Store().SetInt("StageLevel", c.storedLevel);
    // For 0 the key is left unset, so these cases also show that an absent PushCheck counts as
    // zero.
    if (c.pushCheck != 0) Store().SetInt("PushCheck", c.pushCheck);
    Launch({.extra = [this](Maker& make) { make.With<PushManager>("Push"); }});
    Frames(1);
    EXPECT_EQ(notifications_.pending.size(), c.requested ? 1u : 0u);
    // A clear later in the run does not register it again.
    stage().UpStageLevel();
    Frames(1);
    // The sent list is checked after the clear, so a second registration would give a size of 2.
    // The case that starts at layout 5 moves to layout 6 here and must still have sent nothing:
    // the layout is looked at when the game launches, not when it is reached.
    EXPECT_EQ(notifications_.sent.size(), c.requested ? 1u : 0u);
}

// The cases cover both sides of the threshold, 5 and 6, a layout well above it, and layout 6 with
// PushCheck set, which holds the reminder back.
INSTANTIATE_TEST_SUITE_P(Stage, ReminderTest,
                         ::testing::Values(ReminderCase{5, 0, false}, ReminderCase{6, 0, true},
                                           ReminderCase{20, 0, true}, ReminderCase{6, 1, false}));

// The wrap of the counter must not depend on the containers: 27 still becomes 9 when there is no
// manager to switch layout 27 off. Each absent manager has an error of its own, so one being
// absent does not hide the other.
TEST_F(StageTest, WithoutFoodAndObstacleManagersTheWrapStillReachesLayout9) {
    Store().SetInt("StageLevel", 27);
    StageSceneOptions bare;
    bare.food = false;
    bare.obstacles = false;
    Launch(bare);
    Frames(1);
    stage().UpStageLevel();
    EXPECT_EQ(stage().GetStageLevel(), 9);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "StageManager on /Managers: no FoodManager instance is registered, "
                              "so food layout 27 is not switched off at the wrap"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "StageManager on /Managers: no ObstacleManager instance is "
                              "registered, so obstacle layout 27 is not switched off at the wrap"));
}

}  // namespace
}  // namespace stage_test
