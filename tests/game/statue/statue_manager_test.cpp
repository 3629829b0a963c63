// Statue progress: loading, claiming bricks, moving on and wrapping the series, resets,
// the presentation of a finished statue and the save at a clear.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdk/sdk_doubles.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/image.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "tests/game/statue/statue_fixture.hpp"

namespace statue_test {
namespace {

using engine::LogLevel;
using engine::SceneObject;
using engine::Vec3;

// An empty store reads as statue 0 with 0 bricks, the baseline the later tests move away from by
// seeding the store before Build.
TEST_F(StatueTest, AFreshInstallShowsStatueZeroWithNoBricks) {
    Build({3, 3, 3});
    EXPECT_EQ(manager->statueNum, 0);
    EXPECT_EQ(manager->brickNum, 0);
    EXPECT_TRUE(statues[0]->ActiveSelf());
    EXPECT_EQ(ActiveBricks(0), 0);
    EXPECT_TRUE(statues[1]->ActiveSelf()) << "only the last statue is hidden for statue 0";
    // The hidden statue is the one before the current statue, counted in a ring: for statue 0 of
    // three that is index 2, while statue 1 stays on show.
    EXPECT_FALSE(statues[2]->ActiveSelf());
    EXPECT_FALSE(effect->ActiveSelf());
    EXPECT_EQ(kingHolder->ChildCount(), StatueManager::kKingBricks) << "the kings stay apart";
    // HasKey is asked rather than GetInt, since a stored 0 and a missing key would read alike
    // through a default of 0. Loading must not write progress.
    for (const char* key : {"StatueNum", "BrickNum", "FullStatue"}) {
        EXPECT_FALSE(Store().HasKey(key)) << key;
    }
    EXPECT_EQ(StatueManager::instance.Get(), manager);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
}

// The stack is what is left to claim and the fill is the claimed share in whole percent, rounded
// down. With 3 of 7 bricks claimed the stack is 4 and the fill is 42, from 42.86.
TEST_F(StatueTest, StackCountAndFillPercentFollowTheClaimedBricks) {
    struct Case {
        int statueNum;
        int brickNum;
        int stack;
        int fill;
    };
    for (const Case& c :
         {Case{0, 7, 3, 70}, Case{1, 3, 4, 42}, Case{1, 0, 7, 0}, Case{1, 7, 0, 100}}) {
        SCOPED_TRACE(std::to_string(c.statueNum) + "/" + std::to_string(c.brickNum));
        Store().SetInt("StatueNum", c.statueNum);
        Store().SetInt("BrickNum", c.brickNum);
        Build({10, 7});
        EXPECT_EQ(manager->GetStackCnt(), c.stack);
        EXPECT_EQ(manager->stackBrickCnt, c.stack);
        EXPECT_EQ(manager->GetGoldFillValue(), c.fill);
        EXPECT_EQ(ActiveBricks(c.statueNum), c.brickNum) << "claimed bricks show as built";
        EXPECT_TRUE(statues[c.statueNum]->ActiveSelf());
        if (c.statueNum > 0) {
            EXPECT_FALSE(statues[c.statueNum - 1]->ActiveSelf());
        }
        // Each case needs its own manager, because progress is read from the store when one is
        // built. The old pointers in statues are dropped with it, and one frame runs before the
        // next Build.
        engine::Destroy(&manager->Object());
        statues.clear();
        Frames(1);
    }
}

// Statue 0 starts with its 3 bricks claimed, so the first claim has to step to statue 1 and hand
// out its brick 0. The second claim finds brick 1 already active, passes over it and returns brick
// 2, which takes brickNum from 1 straight to 3.
TEST_F(StatueTest, ClaimingMovesOnToTheNextStatueAndSkipsBuiltBricks) {
    Store().SetInt("BrickNum", 3);
    Build({3, 4, 3});
    Brick(1, 1)->SetActive(true);  // built in an earlier pass

    EXPECT_EQ(manager->BrickOrder(), Brick(1, 0));
    EXPECT_EQ(manager->statueNum, 1);
    EXPECT_EQ(manager->brickNum, 1);
    EXPECT_EQ(manager->BrickOrder(), Brick(1, 2));
    EXPECT_EQ(manager->brickNum, 3);
    // The caller shows the brick it was handed. Until then the claim exists only in brickNum.
    EXPECT_FALSE(Brick(1, 2)->ActiveSelf()) << "a claim does not build the brick";
    EXPECT_FALSE(Store().HasKey("StatueNum")) << "nothing is saved before the clear";
}

// Both statues hold 2 bricks and statue 1 is fully claimed, so one claim wraps the series. It
// marks FullStatue, appends the king bricks to statue 0 and then looks for the first inactive
// brick there.
TEST_F(StatueTest, ClaimingPastTheLastStatueWrapsToStatueZeroWithItsKingBricks) {
    for (bool firstStatueBuilt : {true, false}) {
        SCOPED_TRACE(firstStatueBuilt);
        // The previous pass left FullStatue at 1. Kept, it would make the next load join the kings
        // before the claim under test has a chance to.
        Store().DeleteAll();
        Store().SetInt("StatueNum", 1);
        Store().SetInt("BrickNum", 2);
        Build({2, 2});
        for (int b = 0; b < 2; ++b) Brick(0, b)->SetActive(firstStatueBuilt);

        SceneObject* claimed = manager->BrickOrder();
        EXPECT_EQ(Store().GetInt("FullStatue", 0), 1);
        EXPECT_EQ(manager->statueNum, 0);
        EXPECT_EQ(statues[0]->ChildCount(), 2 + StatueManager::kKingBricks);
        EXPECT_TRUE(KingsEndStatue0());
        // With bricks 0 and 1 active, the search passes them and reaches the first king at index
        // 2, so brickNum becomes 3. With them inactive, brick 0 is handed out and brickNum becomes
        // 1.
        if (firstStatueBuilt) {
            EXPECT_EQ(claimed, manager->kingTemp[0].Get());
            EXPECT_EQ(manager->brickNum, 3);
        } else {
            EXPECT_EQ(claimed, Brick(0, 0));
            EXPECT_EQ(manager->brickNum, 1);
        }
        engine::Destroy(&manager->Object());
        // The holder is destroyed apart from the manager, so that the next Build starts with a
        // fresh set of kings.
        engine::Destroy(kingHolder);
        statues.clear();
        Frames(1);
    }
}

// Two conditions join the kings to statue 0 at load: a stored statue of 2 or more, or a FullStatue
// mark. Statue 1 without the mark leaves them in their holder.
TEST_F(StatueTest, LoadingFromStatueTwoOnOrAfterAFullSeriesMovesTheKingsFirst) {
    struct Case {
        const char* what;
        int statueNum;
        int brickNum;
        int fullStatue;
        Kings kings;
        bool moved;
    };
    // Five claimed bricks on statue 0 are in range only once the kings have joined its 3 own
    // bricks. Clamping the count before the move would cut it to 3 and log a warning. In the last
    // case the kings already lie in statue 0 but ahead of its own bricks, and must end up behind
    // them.
    for (const Case& c :
         {Case{"statue 2", 2, 0, 0, Kings::Apart, true},
          Case{"statue 1", 1, 0, 0, Kings::Apart, false},
          Case{"statue 0 after a full series, 2 kings claimed", 0, 5, 1, Kings::Apart, true},
          Case{"kings already first in statue 0", 2, 0, 0, Kings::FirstInStatue0, true}}) {
        SCOPED_TRACE(c.what);
        Store().DeleteAll();
        Store().SetInt("StatueNum", c.statueNum);
        Store().SetInt("BrickNum", c.brickNum);
        Store().SetInt("FullStatue", c.fullStatue);
        Build({3, 3, 3}, c.kings);
        if (!c.moved) {
            EXPECT_EQ(kingHolder->ChildCount(), StatueManager::kKingBricks);
            EXPECT_EQ(statues[0]->ChildCount(), 3);
        } else if (c.brickNum == 0) {
            EXPECT_EQ(statues[0]->ChildCount(), 3 + StatueManager::kKingBricks);
            EXPECT_TRUE(KingsEndStatue0());
        } else {
            // The reset after the move shows the claimed bricks, kings among them.
            EXPECT_EQ(manager->brickNum, 5);
            EXPECT_EQ(ActiveBricks(0), 5);
            // Claimed bricks 0 to 4 are the 3 own bricks plus kings 0 and 1, so king 2 is the
            // first one still hidden.
            EXPECT_TRUE(manager->kingTemp[1]->ActiveSelf());
            EXPECT_FALSE(manager->kingTemp[2]->ActiveSelf());
            EXPECT_EQ(statues[0]->Child(3), manager->kingTemp[0].Get());
        }
        // The log is not cleared between cases, so a warning from one case also fails those after
        // it.
        EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
        engine::Destroy(&manager->Object());
        engine::Destroy(kingHolder);
        statues.clear();
        Frames(1);
    }
}

// A statue number is clamped to a valid index, 0 to 2 here, but a brick number to 0 to 3, because
// it is a count and may equal the number of bricks. So 7 becomes statue 2, while 9 becomes 3
// bricks.
TEST_F(StatueTest, StoredProgressOutOfRangeIsWarnedAboutAndClamped) {
    struct Case {
        int statueNum;
        int brickNum;
        int expectedStatue;
        int expectedBricks;
        const char* key;
    };
    // A null key: the stored progress is in range and kept without a warning.
    for (const Case& c :
         {Case{7, 0, 2, 0, "StatueNum"}, Case{-2, 0, 0, 0, "StatueNum"},
          Case{1, 9, 1, 3, "BrickNum"}, Case{0, -1, 0, 0, "BrickNum"}, Case{1, 3, 1, 3, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.statueNum) + "/" + std::to_string(c.brickNum));
        // Without this, the warning of an earlier case could satisfy the check of a later one, or
        // break the case that expects none.
        log_.Clear();
        Store().DeleteAll();
        Store().SetInt("StatueNum", c.statueNum);
        Store().SetInt("BrickNum", c.brickNum);
        Build({3, 3, 3});
        EXPECT_EQ(manager->statueNum, c.expectedStatue);
        EXPECT_EQ(manager->brickNum, c.expectedBricks);
        if (c.key) {
            EXPECT_TRUE(Logged(log_, LogLevel::Warning, manager->Object(), c.key));
        } else {
            EXPECT_EQ(log_.Count(LogLevel::Warning), 0) << "a fully built statue is in range";
        }
        EXPECT_EQ(ActiveBricks(c.expectedStatue), c.expectedBricks);
        // A clamped manager must still hand out bricks. Where statue 1 is full, this claim goes
        // through the step to statue 2.
        EXPECT_NE(manager->BrickOrder(), nullptr);
        engine::Destroy(&manager->Object());
        engine::Destroy(kingHolder);
        statues.clear();
        Frames(1);
    }
}

// The reset redraws from the claimed count in memory, not from the store: 2 loaded plus 4 claimed
// show as 6 bricks, while the store keeps 2 because only a save writes it.
TEST_F(StatueTest, BricksClaimedInAFailedAttemptShowAfterTheResetUnsaved) {
    Store().SetInt("BrickNum", 2);
    Build({10, 10});
    EXPECT_EQ(ActiveBricks(0), 2);
    for (int i = 0; i < 4; ++i) manager->BrickOrder();
    hub->resetStage.Raise();
    EXPECT_EQ(ActiveBricks(0), 6);
    EXPECT_EQ(Store().GetInt("BrickNum", 0), 2);
    // The effect is switched on by hand so that the next-stage event has something to undo.
    effect->SetActive(true);
    hub->nextStage.Raise();
    EXPECT_FALSE(effect->ActiveSelf()) << "the next stage resets the statue too";
}

// A perfect finish moves on at once: statueNum and brickNum are 0 straight after the call, while
// the finished statue 2 goes on turning for 3 seconds.
TEST_F(StatueTest, APerfectFinishOfTheLastStatueTurnsItOnceAndStartsTheSeriesAgain) {
    Store().SetInt("StatueNum", 2);
    Store().SetInt("BrickNum", 2);
    Build({2, 2, 2});
    manager->BuildComplete(true);
    EXPECT_EQ(manager->statueNum, 0);
    EXPECT_EQ(manager->brickNum, 0);
    // As when the brick hand-out wraps: the series is marked built and the king bricks join
    // statue 0, free.
    EXPECT_EQ(Store().GetInt("FullStatue", 0), 1);
    EXPECT_EQ(statues[0]->ChildCount(), 2 + StatueManager::kKingBricks);
    EXPECT_TRUE(KingsEndStatue0());
    EXPECT_TRUE(effect->ActiveSelf());

    // From yaw 165 to -195, every angle as a number: half-way is -15.
    Frames(FramesFor(1.5));
    // The angles are interpolated as plain numbers. Yaw 165 and -195 are the same heading, so a
    // shortest-path rotation would not move at all. Angles read back within 0 to 360, hence -15 as
    // 345 and -195 as 165.
    EXPECT_NEAR(statues[2]->LocalEulerAngles().y, 345, 1e-2);
    Frames(FramesFor(1.5));
    EXPECT_NEAR(statues[2]->LocalEulerAngles().y, 165, 1e-2);
    // This brings the total to 4 s, past the 3.0 s at which a non-perfect finish would have
    // changed the statue.
    Frames(FramesFor(1));
    EXPECT_TRUE(effect->ActiveSelf());
    EXPECT_TRUE(statues[2]->ActiveSelf()) << "no change of statue after a perfect finish";
    EXPECT_EQ(ActiveBricks(2), 2);
}

// The steps fall on frames 120, 144 and 180. Each is checked one frame early and again on the
// frame itself, so a step that comes too soon fails as well as one that comes late.
TEST_F(StatueTest, ANonPerfectFinishTurnsSlidesAndChangesOnItsTimeline) {
    Build({3, 3, 3});
    // Loading at statue 0 leaves statue 1 active. It is hidden here so that its appearance at 3.0
    // s can be seen as the work of the change.
    statues[1]->SetActive(false);
    // Four claims fill statue 0 and put one brick on statue 1. The statue presented is therefore
    // the one before statueNum, not the current one.
    for (int i = 0; i < 4; ++i) manager->BrickOrder()->SetActive(true);
    ASSERT_EQ(manager->statueNum, 1);
    const Vec3 rest = statues[0]->LocalPosition();

    manager->BuildComplete(false);
    EXPECT_TRUE(effect->ActiveSelf());
    Frames(FramesFor(2.0) - 1);
    EXPECT_TRUE(effect->ActiveSelf());
    ExpectNear(statues[0]->LocalPosition(), rest);
    Frames(1);
    EXPECT_FALSE(effect->ActiveSelf()) << "the slide starts at 2.0 s";
    Frames(FramesFor(0.4) - 1);
    // One frame before its end the slide has carried the statue more than 100 units towards
    // negative x. On the next frame its bricks are hidden and it is back at its rest position,
    // ready for another pass.
    EXPECT_LT(statues[0]->LocalPosition().x, rest.x - 100);
    EXPECT_EQ(ActiveBricks(0), 3);
    Frames(1);
    EXPECT_EQ(ActiveBricks(0), 0) << "the slide ends at 2.4 s";
    ExpectNear(statues[0]->LocalPosition(), rest);
    Frames(FramesFor(0.6) - 1);
    EXPECT_TRUE(statues[0]->ActiveSelf());
    EXPECT_FALSE(statues[1]->ActiveSelf());
    Frames(1);
    EXPECT_FALSE(statues[0]->ActiveSelf()) << "the turn ends at 3.0 s with the change";
    EXPECT_TRUE(statues[1]->ActiveSelf());
    EXPECT_TRUE(Brick(1, 0)->ActiveSelf()) << "the next statue keeps its brick";
    EXPECT_EQ(manager->statueNum, 1);
    EXPECT_EQ(manager->brickNum, 1);
}

// With statueNum at 0 the statue before it is found by wrapping round to the last index, 2,
// instead of reaching -1.
TEST_F(StatueTest, ANonPerfectFinishAtStatueZeroPresentsTheLastStatue) {
    SceneObject* hud = make_.Object("Hud");
    // The object stays inactive until goldFill is set, because a component's creation moments wait
    // until its object is shown. UIManager then starts with its gauge in place.
    hud->SetActive(false);
    auto* gauge = make_.With<engine::Image>("GoldFill", hud);
    gauge->SetFillAmount(0.6f);
    hud->AddComponent<UIManager>()->goldFill = gauge;
    hud->SetActive(true);
    Store().SetInt("StatueNum", 2);
    Store().SetInt("BrickNum", 2);
    Build({2, 2, 2});
    statues[0]->SetActive(false);
    manager->BrickOrder();  // the surplus: past the last statue into statue 0
    ASSERT_EQ(manager->statueNum, 0);
    // The gauge is filled again just before the finish, so that the zero read at the end can come
    // only from what happens after this point.
    gauge->SetFillAmount(0.6f);

    manager->BuildComplete(false);
    Frames(FramesFor(2.4));
    EXPECT_EQ(ActiveBricks(2), 0);
    EXPECT_TRUE(statues[2]->ActiveSelf());
    Frames(FramesFor(0.6));
    EXPECT_FALSE(statues[2]->ActiveSelf());
    EXPECT_TRUE(statues[0]->ActiveSelf());
    EXPECT_EQ(gauge->FillAmount(), 0.0f) << "the gold gauge starts again";
}

// A layout the manager cannot use is logged as an error, and its public calls then turn into
// no-ops that return null or 0. The named statue is an index: in {3, 0} the empty one is statue 1.
TEST_F(StatueTest, ABrokenLayoutIsReportedAndLeavesTheManagerHarmless) {
    struct Case {
        const char* what;
        std::vector<int> bricks;
        const char* error;
    };
    for (const Case& c : {Case{"one statue", {3}, "at least 2 statues"},
                          Case{"no children", {}, "at least 2 statues"},
                          Case{"a statue without bricks", {3, 0}, "statue 1"}}) {
        SCOPED_TRACE(c.what);
        log_.Clear();
        Build(c.bricks);
        EXPECT_TRUE(Logged(log_, LogLevel::Error, manager->Object(), c.error));
        EXPECT_EQ(manager->BrickOrder(), nullptr);
        EXPECT_EQ(manager->GetStackCnt(), 0);
        EXPECT_EQ(manager->GetGoldFillValue(), 0);
        manager->BuildComplete(true);
        manager->BuildComplete(false);
        manager->ChangeStatue();
        hub->resetStage.Raise();
        // Running 3.5 s goes beyond the 3.0 s timeline of a finish, so a delayed step started by
        // the calls above would have come due.
        Frames(FramesFor(3.5));
        engine::Destroy(&manager->Object());
        engine::Destroy(kingHolder);
        statues.clear();
        Frames(1);
    }
}

// Of the 24 kings, 23 join statue 0, which then has 25 children, and one stays behind in the
// holder. The gap at index 5 must not stop the move part way.
TEST_F(StatueTest, AMissingKingBrickIsReportedAndTheOthersStillJoinStatueZero) {
    Store().SetInt("StatueNum", 1);
    Store().SetInt("BrickNum", 2);
    Build({2, 2}, Kings::Apart, /*missingKing=*/5);
    EXPECT_TRUE(Logged(log_, LogLevel::Error, manager->Object(), "kingTemp[5]"));
    // The own bricks are shown so that the claim passes them and has to hand out a king.
    for (int b = 0; b < 2; ++b) Brick(0, b)->SetActive(true);
    EXPECT_EQ(manager->BrickOrder(), manager->kingTemp[0].Get());
    EXPECT_EQ(statues[0]->ChildCount(), 2 + StatueManager::kKingBricks - 1);
    EXPECT_EQ(kingHolder->ChildCount(), 1);
}

using SaveTest = StatueTest;

// The doubles are installed before the managers that use them are created, and the settings file
// is chosen before the first value is stored.
TEST_F(SaveTest, AClearIsReportedWithTheStageNumberAndTheProgressStored) {
    const std::filesystem::path file = UseSettingsFile();
    // The access reporter starts with the analytics user id: it must reach no network.
    game_test::InstallOfflineDevice(engine_);
    Install<engine::AdMediation, engine::RecordingAdMediation>();
    auto& analytics = Install<engine::Analytics, engine::RecordingAnalytics>();
    Store().SetInt("FBStageLevel", 5);
    SceneObject* managers = make_.Object("Managers");
    managers->AddComponent<EventsManager>();
    managers->AddComponent<StageManager>();
    Build({4, 4});
    Frames(1);  // the analytics dependency check answers
    manager->BrickOrder();
    manager->BrickOrder();

    manager->SaveStatueOrder();
    // On the device, not only in memory: the save flushes the store.
    engine::SettingsStore onDisk(file);
    onDisk.Load();
    EXPECT_EQ(onDisk.GetInt("BrickNum", -1), 2);
    EXPECT_EQ(onDisk.GetInt("StatueNum", -1), 0);
    const std::string stage = "Stage " + std::to_string(StageManager::instance->GetFBStageLevel());
    // The loop skips events of other names, so without this flag the test would pass when no clear
    // was sent.
    bool reported = false;
    for (const engine::RecordedAnalyticsEvent& event : analytics.events) {
        if (event.name != "Clear") continue;
        reported = true;
        ASSERT_FALSE(event.parameters.empty());
        EXPECT_EQ(event.parameters[0], engine::AnalyticsParameter("Stage", stage));
    }
    EXPECT_TRUE(reported);
}

// Reporting and storing are independent: with neither manager in the scene, the save still writes
// both keys. Two saves give two errors in total, one for each missing manager, not four.
TEST_F(SaveTest, WithoutAnalyticsTheProgressIsStillStored) {
    Build({4, 4});
    manager->BrickOrder();
    manager->SaveStatueOrder();
    manager->SaveStatueOrder();
    EXPECT_EQ(Store().GetInt("BrickNum", -1), 1);
    EXPECT_EQ(Store().GetInt("StatueNum", -1), 0);
    // Each missing manager is named once, however often the stage is cleared.
    EXPECT_EQ(CountLogged(log_, LogLevel::Error, manager->Object()), 2);
    EXPECT_TRUE(Logged(log_, LogLevel::Error, manager->Object(), "EventsManager"));
    EXPECT_TRUE(Logged(log_, LogLevel::Error, manager->Object(), "StageManager"));
}

}  // namespace
}  // namespace statue_test
