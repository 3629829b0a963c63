// The followers in a headless game scene: their per-step placement inside the road, their
// obstacle and food contacts, the shared count of living followers, the pop-in and the
// brood reset.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/math/easing.hpp"
#include "engine/settings/settings.hpp"
#include "tests/game/followers/brood_rig.hpp"

namespace game_test {
namespace {

using ::testing::FloatNear;

// Shorthands for the brood scene; the tests call Start before using them. A contact is made by
// placing a trigger on its target and stepping, so that physics sees the overlap.
class FollowersTest : public BroodTest {
  protected:
    PlayerController& Player() { return *brood_.controller; }
    engine::SceneObject& Baby(int i) { return *brood_.babies[i]; }

    // A trigger with `tag` where `at` is in the world, live at once.
    engine::SceneObject* Trigger(const std::string& tag, engine::Vec3 at) {
        return &make_.Trigger(tag, at, engine::Vec3(0.1f))->Object();
    }
    // Two frames hold at least one physics step.
    void Step() { Frames(2); }
    // `n` level-1 food items eaten by the player itself: n followers shown, n counted.
    void Feed(int n) {
        // One item at a time, placed where the player stands now and stepped through before the
        // next, so the followers are shown in order from 0.
        for (int i = 0; i < n; ++i) {
            Trigger("Food1", brood_.object->Position());
            Step();
        }
    }
};

// ---- placement ------------------------------------------------------------------------------

struct PlacementCase {
    const char* name;
    float playerX;
    float slotX;
    float worldX;  // after one step, with limitPos 0.6

    // GoogleTest finds this through the argument's type and prints the name; otherwise it would
    // print the struct's raw bytes.
    friend void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }
};

class FollowerPlacement : public FollowersTest,
                          public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(FollowerPlacement, OnlyTheEdgeOnThePlayersSideIsHeld) {
    const PlacementCase& c = GetParam();
    Start();
    ASSERT_FLOAT_EQ(Player().limitPos, 0.6f);
    Baby(7).SetLocalPosition({c.slotX, 0, -1.5f});
    Baby(7).SetActive(true);
    brood_.object->SetPosition({c.playerX, 0, 0});
    Step();
    EXPECT_THAT(Baby(7).Position().x, FloatNear(c.worldX, 1e-5f));
    EXPECT_FLOAT_EQ(Baby(7).LocalPosition().z, -1.5f);  // lengthwise from the slot
}

// The unheld place is playerX + slotX. 0.5 + 0.3 = 0.8 is held at 0.6, but -0.1 + 0.9 = 0.8 is
// left alone, because the player is on the left half, where just the left edge is held. At x = 0
// the right edge counts, so -0.9 stays -0.9.
INSTANTIATE_TEST_SUITE_P(
    Sides, FollowerPlacement,
    ::testing::Values(PlacementCase{"HeldAtTheRightEdge", 0.5f, 0.3f, 0.6f},
                      PlacementCase{"InItsSlotOnTheRight", 0.2f, 0.3f, 0.5f},
                      PlacementCase{"RightEdgeFreeOnTheLeftHalf", -0.1f, 0.9f, 0.8f},
                      PlacementCase{"HeldAtTheLeftEdge", -0.5f, -0.3f, -0.6f},
                      PlacementCase{"InItsSlotOnTheLeft", -0.2f, -0.3f, -0.5f},
                      PlacementCase{"CentreCountsAsTheRightHalf", 0.0f, -0.9f, -0.9f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowersTest, AHeldFollowerReturnsToItsSlotOnceTheSlotFitsAndTurnsWithThePlayer) {
    Start();
    // The local position given before the follower is shown is its slot. Being held at the edge
    // moves the follower but not the slot, which is why it can come back to 0.3 below.
    Baby(7).SetLocalPosition({0.3f, 0, -1.5f});
    Baby(7).SetActive(true);
    brood_.object->SetPosition({0.5f, 0, 0});
    brood_.pivot->SetLocalEulerAngles({0, 10, 0});
    Step();
    EXPECT_THAT(Baby(7).Position().x, FloatNear(0.6f, 1e-5f));
    const engine::Quat turn = brood_.pivot->Rotation();
    // A dot product of 1 means the same rotation. Against no turn at all, 10 degrees would give
    // the cosine of 5 degrees, 0.996, well outside the tolerance.
    EXPECT_THAT(glm::dot(Baby(7).Rotation(), turn), FloatNear(1.0f, 1e-5f));

    brood_.object->SetPosition({0.35f, 0, 0});  // the slot would be at 0.65
    Step();
    EXPECT_THAT(Baby(7).Position().x, FloatNear(0.6f, 1e-5f));
    brood_.object->SetPosition({0.25f, 0, 0});
    Step();
    EXPECT_THAT(Baby(7).Position().x, FloatNear(0.55f, 1e-5f));
    EXPECT_FLOAT_EQ(Baby(7).LocalPosition().x, 0.3f);

    // Switched off for a merge, it neither keeps to the road nor turns.
    brood_.reset->OnOffBaby(false);
    // The follower still moves as a child of the player, to 0.5 + 0.3 = 0.8, beyond the edge. Its
    // rotation keeps the old turn although the pivot is turned back, since the turn is copied by
    // the follower's own step and not inherited.
    brood_.object->SetPosition({0.5f, 0, 0});
    brood_.pivot->SetLocalEulerAngles({0, 0, 0});
    Step();
    EXPECT_THAT(Baby(7).Position().x, FloatNear(0.8f, 1e-5f));
    EXPECT_THAT(glm::dot(Baby(7).Rotation(), turn), FloatNear(1.0f, 1e-5f));
}

// ---- contacts -------------------------------------------------------------------------------

class FollowerObstacle : public FollowersTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FollowerObstacle, AnObstacleKillsAFollowerUnlessFeverIsOn) {
    const bool fever = GetParam();
    Start();
    Feed(2);
    Frames(12);  // popped in
    ASSERT_TRUE(Baby(0).ActiveSelf());
    ASSERT_EQ(Player().foodCnt, 2);
    ASSERT_EQ(BabyAnt::liveCnt, 2);
    brood_.ants[0]->isFever = fever;
    // Read before the contact, which hides the follower; the dead ant must appear at this very
    // place.
    const engine::Vec3 where = Baby(0).Position();

    Trigger("Obstacle", where);
    Step();

    if (fever) {
        EXPECT_TRUE(Baby(0).ActiveSelf());
        EXPECT_EQ(Baby(0).LocalScale(), engine::Vec3(1.0f));
        EXPECT_EQ(Player().foodCnt, 2);
        EXPECT_EQ(BabyAnt::liveCnt, 2);
        EXPECT_FALSE(spawner_.Ant(0).ActiveSelf());
    } else {
        EXPECT_FALSE(Baby(0).ActiveSelf());
        EXPECT_EQ(Baby(0).LocalScale(), engine::Vec3(0.0f));
        EXPECT_EQ(Player().foodCnt, 1);
        EXPECT_EQ(ui_.babyText->text, "1/30");
        // One food fills the gauge to 0.033, not to 1 / 30 = 0.0333; the difference of 0.0003 is
        // more than the tolerance allows.
        EXPECT_THAT(ui_.babyFill->FillAmount(), FloatNear(0.033f, 1e-5f));
        EXPECT_EQ(BabyAnt::liveCnt, 1);
        ASSERT_TRUE(spawner_.Ant(0).ActiveSelf());
        EXPECT_EQ(spawner_.Ant(0).Position(), where);
        EXPECT_EQ(audio_.TotalPlays(kDeathAnt), 1);
        EXPECT_TRUE(Player().isLive);
    }
}

INSTANTIATE_TEST_SUITE_P(Fever, FollowerObstacle, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("InFever") : std::string("WithoutFever");
});

TEST_F(FollowersTest, TheDeathThatLeavesNoLivingFollowerLosesTheRun) {
    Start();
    Feed(2);
    Trigger("Obstacle", Baby(0).Position());
    Step();
    EXPECT_TRUE(Player().isLive);

    // The first death took the count from 2 to 1 and the run went on; this one takes it to 0,
    // which ends the run.
    Trigger("Obstacle", Baby(1).Position());
    Step();
    EXPECT_EQ(BabyAnt::liveCnt, 0);
    EXPECT_FALSE(Player().isLive);  // LastBabyFail
    // The player's own dead ant counted the gauge down to -1; the counter shows 0.
    EXPECT_EQ(ui_.babyText->text, "0/30");
    EXPECT_EQ(ui_.hud->babyCnt, 0);
}

// The count is 2 at the reset, 3 when a follower is shown again and 2 after its death. Losing
// depends on the count reaching 0, not on followers in sight, so the run goes on with none
// visible.
TEST_F(FollowersTest, AfterARetryLeftTheCountHighTheLastVisibleFollowerDiesWithoutAFail) {
    Start();
    Feed(2);
    managers_.events->ResetStage();  // hides both; the count of the living stays 2
    ASSERT_FALSE(Baby(0).ActiveSelf());
    EXPECT_EQ(BabyAnt::liveCnt, 2);

    Feed(1);
    ASSERT_TRUE(Baby(0).ActiveSelf());
    EXPECT_EQ(BabyAnt::liveCnt, 3);
    Trigger("Obstacle", Baby(0).Position());
    Step();
    EXPECT_FALSE(Baby(0).ActiveSelf());
    EXPECT_EQ(BabyAnt::liveCnt, 2);
    EXPECT_TRUE(Player().isLive);
}

TEST_F(FollowersTest, FoodAFollowerTouchesIsHiddenAndCountedByThePlayer) {
    Start();
    Feed(1);
    // Placed on the follower and not on the player, so the follower's contact is what passes the
    // food on to the player's count.
    engine::SceneObject* food = Trigger("Food1", Baby(0).Position());
    Step();
    EXPECT_FALSE(food->ActiveSelf());
    EXPECT_EQ(Player().foodCnt, 2);
    EXPECT_TRUE(Baby(1).ActiveSelf());
    EXPECT_EQ(ui_.babyText->text, "2/30");
    EXPECT_TRUE(Baby(0).ActiveSelf());

    // Food of the next level at level 1: gone, counted for nothing.
    engine::SceneObject* bigFood = Trigger("Food2", Baby(0).Position());
    Step();
    EXPECT_FALSE(bigFood->ActiveSelf());
    EXPECT_EQ(Player().foodCnt, 2);
    EXPECT_FALSE(Baby(2).ActiveSelf());
}

// While the player merges and grows, the followers' behaviours are switched off: they stop
// keeping to the road, but food and obstacles reaching them are handled as ever.
TEST_F(FollowersTest, ASwitchedOffFollowerStillTakesFoodAndDiesOnAnObstacle) {
    Start();
    Feed(2);
    Frames(12);  // popped in
    brood_.reset->OnOffBaby(false);
    ASSERT_FALSE(brood_.ants[0]->Enabled());

    engine::SceneObject* food = Trigger("Food1", Baby(0).Position());
    Step();
    EXPECT_FALSE(food->ActiveSelf());
    EXPECT_EQ(Player().foodCnt, 3);
    EXPECT_TRUE(Baby(2).ActiveSelf());

    const engine::Vec3 where = Baby(1).Position();
    Trigger("Obstacle", where);
    Step();
    EXPECT_FALSE(Baby(1).ActiveSelf());
    EXPECT_EQ(Player().foodCnt, 2);
    ASSERT_TRUE(spawner_.Ant(0).ActiveSelf());
    EXPECT_EQ(spawner_.Ant(0).Position(), where);
}

TEST_F(FollowersTest, ParentDeathStopsTheFollowersRun) {
    Start();
    Feed(1);
    // Unless the run is on beforehand, the check after ParentDeath would prove nothing.
    ASSERT_TRUE(brood_.babyAnimators[0]->GetBool("IsRun"));
    brood_.ants[0]->ParentDeath(false);
    EXPECT_FALSE(brood_.babyAnimators[0]->GetBool("IsRun"));
}

// ---- pop-in and reset -----------------------------------------------------------------------

TEST_F(FollowersTest, HidingAFollowerMidPopInStopsItAndShowingItAgainPopsInFromThere) {
    Start();
    Baby(3).SetActive(true);
    EXPECT_EQ(BabyAnt::liveCnt, 1);
    Frames(6);  // 0.1 s of 0.2 s
    EXPECT_THAT(Baby(3).LocalScale().x, FloatNear(0.5f, 1e-4f));

    // Hiding ends the tween and leaves the scale where it was, at 0.5; the count of the living is
    // not lowered, so the next showing brings it to 2.
    Baby(3).SetActive(false);
    EXPECT_FALSE(brood_.ants[3]->babyTw.IsActive());
    Frames(6);
    EXPECT_THAT(Baby(3).LocalScale().x, FloatNear(0.5f, 1e-4f));

    Baby(3).SetActive(true);
    EXPECT_EQ(BabyAnt::liveCnt, 2);
    Frames(6);
    // The new tween starts from 0.5 and takes the full 0.2 s again: halfway through, the scale is
    // 0.5 + 0.5 * 0.5 = 0.75. Starting over from 0 would give 0.5, and carrying on with the old
    // tween would give 1.
    EXPECT_THAT(Baby(3).LocalScale().x, FloatNear(0.75f, 1e-4f));
    Frames(6);
    EXPECT_EQ(Baby(3).LocalScale(), engine::Vec3(1.0f));
    EXPECT_FALSE(brood_.ants[3]->babyTw.IsActive());
}

TEST_F(FollowersTest,
       AHatchedFollowersModelPopsPastFullSizeAndSettlesWhileItsColliderGrowsLinearly) {
    Start();
    // The model hangs from child 0, which has a scale of its own on top of the follower's, so the
    // two pop-ins run side by side and are checked apart.
    engine::SceneObject& pivot = *Baby(3).Child(0);
    Baby(3).SetActive(true);
    EXPECT_EQ(pivot.LocalScale(), engine::Vec3(BabyAnt::kHatchPopFrom));
    // The expected model scale after a number of frames: from kHatchPopFrom to 1 along the OutBack
    // curve, which overshoots its end before settling. It holds for frames within
    // kHatchPopSeconds.
    auto popAt = [](int frames) {
        return BabyAnt::kHatchPopFrom +
               (1 - BabyAnt::kHatchPopFrom) *
                   engine::Evaluate(engine::Ease::OutBack,
                                    frames / 60.0f / BabyAnt::kHatchPopSeconds);
    };
    Frames(6);
    EXPECT_THAT(pivot.LocalScale().x, FloatNear(popAt(6), 1e-4f));
    EXPECT_THAT(Baby(3).LocalScale().x, FloatNear(0.5f, 1e-4f)) << "the follower's own pop-in";
    Frames(9);  // 0.25 s: past full size
    EXPECT_THAT(pivot.LocalScale().y, FloatNear(popAt(15), 1e-4f));
    EXPECT_GT(pivot.LocalScale().y, 1.05f);
    Frames(6);  // 0.35 s: settled
    EXPECT_EQ(pivot.LocalScale(), engine::Vec3(1.0f));

    // Hidden mid-pop, it is shown at full size again until it hatches anew.
    Baby(4).SetActive(true);
    Frames(6);
    Baby(4).SetActive(false);
    EXPECT_EQ(Baby(4).Child(0)->LocalScale(), engine::Vec3(1.0f));
}

// The parameter picks the signal: true for NextStage, false for ResetStage. Both must leave the
// brood in the same state.
class BroodReset : public FollowersTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BroodReset, EveryFollowerIsBackInItsSlotHiddenShrunkUnturnedAndSwitchedOn) {
    const bool nextStage = GetParam();
    Start();
    // From here on the test disturbs what the reset has to undo: followers shown and growing, a
    // turn of 12 degrees, one follower held off its slot, behaviours off. Without that the checks
    // could pass on an untouched brood.
    Feed(3);
    brood_.pivot->SetLocalEulerAngles({0, 12, 0});
    brood_.object->SetPosition({0.5f, 0, 0});  // holds follower 4's slot at the edge
    Baby(4).SetActive(true);
    Step();
    brood_.reset->OnOffBaby(false);

    if (nextStage) {
        managers_.events->NextStage();
    } else {
        managers_.events->ResetStage();
    }

    for (int i = 0; i < kBrood; ++i) {
        SCOPED_TRACE("follower " + std::to_string(i));
        EXPECT_FALSE(Baby(i).ActiveSelf());
        EXPECT_EQ(Baby(i).LocalScale(), engine::Vec3(0.0f));
        EXPECT_EQ(Baby(i).LocalPosition(), Slot(i));
        // A quaternion and its negative are the same rotation, hence the absolute value. The
        // constructor takes w first, so 1, 0, 0, 0 is no turn.
        EXPECT_THAT(std::abs(glm::dot(Baby(i).Rotation(), engine::Quat(1, 0, 0, 0))),
                    FloatNear(1.0f, 1e-6f));
        EXPECT_TRUE(brood_.ants[i]->Enabled());
    }
    // Three followers fed plus follower 4 shown by hand make 4.
    EXPECT_EQ(BabyAnt::liveCnt, 4);  // hiding does not count
}

INSTANTIATE_TEST_SUITE_P(Signals, BroodReset, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("NextStage") : std::string("ResetStage");
});

// ---- bad layouts ----------------------------------------------------------------------------

TEST_F(GameSceneTest, ABroodHolderWithTooFewFollowersIsReportedAtCreation) {
    BabyReset* reset = nullptr;
    Load([&](Maker& make) {
        engine::SceneObject* holder = make.Object("Holder");
        reset = holder->AddComponent<BabyReset>();
        // Two faults at once: 29 children where 30 are needed, and child 3 without its BabyAnt.
        // They are reported separately.
        for (int i = 0; i < 29; ++i) {
            engine::SceneObject* baby = make.Object("Baby" + std::to_string(i), holder);
            // Hidden before its BabyAnt is added, so the follower's own layout checks, which run
            // when it is first shown, stay out of this test.
            baby->SetActive(false);
            if (i != 3) baby->AddComponent<BabyAnt>();
        }
    });
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "BabyReset on /Holder: the brood holder has 29 children; it needs "
                              "30 followers, each with a BabyAnt"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "BabyReset on /Holder: child 3 (/Holder/Baby3) has no BabyAnt"));
    // A gap in the brood must not stop the rest: both calls have to cope with the child that has
    // no BabyAnt and with the absent thirtieth, and follower 0 ends switched on again.
    reset->OnOffBaby(false);
    reset->ResetBaby();  // what is there is reset
    EXPECT_TRUE(reset->myBaby[0]->Enabled());
}

TEST_F(GameSceneTest, AFollowerOutsideAPlayersBroodIsReportedWhenFirstShown) {
    engine::SceneObject* stray = nullptr;
    Load([&](Maker& make) {
        stray = make.Object("Stray");
        stray->AddComponent<BabyAnt>();
    });
    EXPECT_TRUE(
        log_.Contains(engine::LogLevel::Error,
                      "BabyAnt on /Stray: child 0 of child 0 needs an Animator (the follower's)"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "BabyAnt on /Stray: a follower must sit under the brood holder, "
                              "child 2 of the player"));
    // Both this call and the frames after it must do without the absent Animator and player.
    stray->GetComponent<BabyAnt>()->ParentDeath(false);
    Frames(3);  // no placement without a player
}

}  // namespace
}  // namespace game_test
