// The player's contact rows, the food step, obstacles with and without followers, the cap
// change, rocks, gold from food men, death zones and the fail path.

#include <gtest/gtest.h>

#include <ostream>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

// Every test starts with a freshly built scene and a running ant of level 1 without followers. The
// helpers bring the scene to a state through food or by hiding objects, and the tests then pass a
// collider to Touch and read the player, the brood and the dead-ant pool.
class ContactTest : public RunScene {
  protected:
    ContactTest() {
        Build();
        StartRun();
    }
    // Shows `count` followers through food and lets their pop-in finish.
    void Hatch(int count) {
        // The food is of the ant's own level because food of another level is taken without
        // showing a follower. The 15 frames, 0.25 s, matter to tests that watch a follower's
        // scale: one still growing would look as if it were shrinking.
        Feed(player->antLevel, count);
        Frames(15);
    }
    void HideAllFollowers() {
        // The followers are switched off directly, not through the player's OffBaby, so the player
        // learns of it only when it next looks at them.
        for (engine::SceneObject* f : brood->Children()) f->SetActive(false);
    }
    static engine::Collider& ManCollider(FoodMan* man) {
        return *man->Object().GetComponent<engine::Collider>();
    }
    // A rock whose parts are its children.
    engine::Collider& MakeRock(int parts) {
        engine::Collider& rock = Thing("Rock");
        for (int i = 0; i < parts; ++i) {
            // The parts stand one unit apart along x, and their child order is the order in which
            // followers are spent on them.
            engine_.CreateObject("Part" + std::to_string(i), &rock.Object())
                ->SetLocalPosition({static_cast<float>(i), 0, 0});
        }
        return rock;
    }
    int PartsLeft(const engine::Collider& rock) const {
        int n = 0;
        // ActiveSelf is a part's own switch, so the count does not depend on whether the rock
        // itself is shown; true adds 1 and false 0.
        for (engine::SceneObject* part : rock.Object().Children()) n += part->ActiveSelf();
        return n;
    }
    int DeadAntsShown() const {
        int n = 0;
        for (engine::SceneObject* d : deadAnts->Children()) n += d->ActiveSelf();
        return n;
    }
};

// ---- the rows ------------------------------------------------------------------------------

struct RowCase {
    const char* name;
    // GrowTo brings the ant to this level before the contact.
    int level;
    bool fever;
    const char* tag;  // null: a food man
    bool aliveAfter;
    // It is -1 where the ant dies with no followers: the dead ant placed for the player itself
    // takes one from a count of 0.
    int foodCntAfter;
    // Whether the touched object is switched off by the contact: food and the fever ant are, even
    // when the food counts for nothing.
    bool otherHidden;
    bool feverAfter;
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class RowTest : public ContactTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTest, EachContactIsHandledByTheFirstRowThatHolds) {
    const RowCase& c = GetParam();
    GrowTo(c.level);
    // The wrong level would send the contact to a different row, so the test stops here if growing
    // did not reach it.
    ASSERT_EQ(player->antLevel, c.level);
    // Fever is started after growing, right before the contact, so the state the row needs is in
    // place when Touch runs.
    if (c.fever) fever->OnFeverMode();
    engine::Collider* other = c.tag ? &Thing(c.tag) : &ManCollider(MakeFoodMan(kFarAway, 1));
    Touch(*other);

    EXPECT_EQ(player->isLive, c.aliveAfter);
    EXPECT_EQ(player->foodCnt, c.foodCntAfter);
    EXPECT_EQ(!other->Object().ActiveSelf(), c.otherHidden);
    EXPECT_EQ(player->isFever, c.feverAfter);
}

// Several cases differ in one condition to show which row wins. A death zone ends fever at level 1
// but leaves it on at level 3, so the level is decided first. Fever keeps an obstacle from doing
// harm, yet a food man still fells a level 2 ant in fever.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowTest,
    ::testing::Values(
        RowCase{"Food1AtLevelOneCounts", 1, false, "Food1", true, 1, true, false},
        RowCase{"Food2AtLevelOneCountsForNothing", 1, false, "Food2", true, 0, true, false},
        RowCase{"Food1AtLevelTwoCountsForNothing", 2, false, "Food1", true, 0, true, false},
        RowCase{"Food2AtLevelTwoCounts", 2, false, "Food2", true, 1, true, false},
        RowCase{"FoodAtLevelThreeCountsForNothing", 3, false, "Food2", true, 0, true, false},
        RowCase{"ObstacleInFeverDoesNothing", 1, true, "Obstacle", true, 0, false, true},
        RowCase{"ObstacleAtLevelThreeDoesNothing", 3, false, "Obstacle", true, 0, false, false},
        RowCase{"FoodManFellsALevelOneAnt", 1, false, nullptr, false, -1, false, false},
        RowCase{"FoodManFellsALevelTwoAntInFever", 2, true, nullptr, false, -1, false, true},
        RowCase{"DeathZoneAtLevelThreeDoesNothing", 3, true, "DeathZone", true, 0, false, true},
        RowCase{"DeathZoneEndsFever", 1, true, "DeathZone", true, 0, false, false},
        RowCase{"FeverAntIsTakenAndStartsFever", 1, false, "FeverAnt", true, 0, true, true},
        RowCase{"AnUnknownTagDoesNothing", 1, false, "Bystander", true, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- food ----------------------------------------------------------------------------------

TEST_F(ContactTest, FoodOfTheAntsLevelShowsTheNextFollowerWithALightImpact) {
    Feed(1, 3);
    EXPECT_EQ(player->foodCnt, 3);
    EXPECT_EQ(FollowersShown(), 3);
    // Followers are shown from index 0 upwards, so the third piece of food shows Follower(2).
    EXPECT_TRUE(Follower(2)->ActiveSelf());
    EXPECT_EQ(Impacts(engine::HapticImpact::Light), 3);
    Feed(2, 1);
    EXPECT_EQ(player->foodCnt, 3);
    EXPECT_EQ(Impacts(engine::HapticImpact::Light), 4);  // the food still buzzes
}

TEST_F(ContactTest, FoodReachedByAFollowerCountsAsTheAntsOwn) {
    engine::Collider& food = Thing("Food1");
    // The follower's own contact code is left out: the player is told of the food directly, which
    // is why the food stays shown below.
    player->CollisionFood(food);
    EXPECT_EQ(player->foodCnt, 1);
    EXPECT_EQ(FollowersShown(), 1);
    EXPECT_TRUE(food.Object().ActiveSelf());  // hiding it was the follower's job
    EXPECT_EQ(Impacts(engine::HapticImpact::Light), 1);

    // A collider whose tag is not food is ignored by this call: no count, no follower and no
    // impact.
    player->CollisionFood(Thing("Rock"));
    EXPECT_EQ(player->foodCnt, 1);
    EXPECT_EQ(Impacts(engine::HapticImpact::Light), 1);
}

// ---- obstacles and the fail path -------------------------------------------------------------

TEST_F(ContactTest, AnObstacleWithNoFollowerFailsTheAntAtOnce) {
    Touch(Thing("Obstacle"));
    EXPECT_FALSE(player->isLive);
    EXPECT_FALSE(player->Enabled());
    EXPECT_EQ(player->foodCnt, -1);  // the dead ant placed for the player itself
    EXPECT_EQ(DeadAntsShown(), 1);
    EXPECT_FALSE(model->ActiveSelf());
    EXPECT_TRUE(fallen->ActiveSelf());
    EXPECT_FALSE(lean->isLive);
    EXPECT_EQ(lean->dragDirection, engine::Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(player->moveSpeed, 0);
    EXPECT_FLOAT_EQ(antAnim->speed, 0);
    EXPECT_EQ(Impacts(engine::HapticImpact::Heavy), 1);

    // The place is noted after the death, and ten more frames must not change it: the speed is 0
    // and the controller is switched off.
    const float z = playerObject->Position().z;
    Frames(10);
    EXPECT_FLOAT_EQ(playerObject->Position().z, z);
}

TEST_F(ContactTest, OneDeathIsOneDeath) {
    player->FailAnt();
    // The second call and the food man's touch find the ant already dead, so the count stops at -1
    // and does not go on to -3.
    player->FailAnt();
    Touch(ManCollider(MakeFoodMan(kFarAway, 1)));
    EXPECT_EQ(player->foodCnt, -1);
    EXPECT_EQ(DeadAntsShown(), 1);
    EXPECT_EQ(Impacts(engine::HapticImpact::Heavy), 1);
}

TEST_F(ContactTest, NoFailAfterTheEndLine) {
    // Crossing the end line comes first; from then on FailAnt leaves the ant alive and places no
    // dead ant.
    Touch(Thing("EndLine"));
    player->FailAnt();
    EXPECT_TRUE(player->isLive);
    EXPECT_TRUE(player->Enabled());
    EXPECT_EQ(DeadAntsShown(), 0);
}

TEST_F(ContactTest, AFailTellsTheShownFollowersToStopRunning) {
    Hatch(2);
    // A food man fells the ant even though it has two followers; only an obstacle lets a follower
    // take its place.
    Touch(ManCollider(MakeFoodMan(kFarAway, 1)));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(
            Follower(i)->Child(0)->Child(0)->GetComponent<engine::Animator>()->GetBool("IsRun"));
    }
    // The third follower was never shown, so it is not told to stop and its flag stays true.
    EXPECT_TRUE(
        Follower(2)->Child(0)->Child(0)->GetComponent<engine::Animator>()->GetBool("IsRun"));
}

TEST_F(ContactTest, AnObstacleWithFollowersCostsTheAntItsPlaceNotItsLife) {
    Hatch(3);
    playerObject->SetPosition({0.2f, 0, 5});
    Touch(Thing("Obstacle"));
    EXPECT_TRUE(player->isLive);
    EXPECT_FALSE(model->ActiveSelf());
    EXPECT_FALSE(player->myBoxCol->Enabled());
    // The hit itself takes one from the count, 3 to 2, before any follower is hidden; the follower
    // goes later, when the swap runs.
    EXPECT_EQ(player->foodCnt, 2);
    ASSERT_EQ(DeadAntsShown(), 1);
    EXPECT_EQ(deadAnts->Child(0)->Position(), engine::Vec3(0.2f, 0, 5));
    EXPECT_TRUE(player->capTemp.IsPending());  // a fresh one for the next hit
}

TEST_F(ContactTest, TheCapChangeSwapsTheLastFollowerForTheAntOnItsTimings) {
    Hatch(3);
    Touch(Thing("Obstacle"));
    Timeline t;
    // Each watch records the first frame after the hit at which its condition holds, or -1 if it
    // never does.
    t.Watch("model at zero", [&] { return model->LocalScale() == engine::Vec3(0, 0, 0); });
    t.Watch("follower shrinking", [&] { return Follower(2)->LocalScale().x < 1; });
    t.Watch("follower hidden", [&] { return !Follower(2)->ActiveSelf(); });
    t.Watch("model shown", [&] { return model->ActiveSelf(); });
    t.Watch("running again", [&] { return model->ActiveSelf() && antAnim->GetBool("IsRun"); });
    t.Watch("collider on", [&] { return player->myBoxCol->Enabled(); });
    // The hidden model keeps its full scale until frame 12, so the scale alone would match at
    // once; the check that it is shown limits this to the end of its growth.
    t.Watch("model full size",
            [&] { return model->LocalScale() == engine::Vec3(1, 1, 1) && model->ActiveSelf(); });
    t.Run(engine_, 30);
    // Checks at frames 3, 6, 9 and 12 (0.05 s apart); then the swap.
    EXPECT_EQ(t.At("model at zero"), 12);
    // The swap takes two steps of 6 frames, 0.1 s each: the last follower shrinks from frame 12 to
    // 18, then the model grows from 18 to 24. The ant can be touched again from 18, while it is
    // still growing.
    EXPECT_EQ(t.At("follower shrinking"), 13);
    EXPECT_EQ(t.At("follower hidden"), 18);
    EXPECT_EQ(t.At("model shown"), 18);
    EXPECT_EQ(t.At("running again"), 18);
    EXPECT_EQ(t.At("collider on"), 18);
    EXPECT_EQ(t.At("model full size"), 24);
    EXPECT_TRUE(player->isLive);
    EXPECT_TRUE(Follower(0)->ActiveSelf());
    EXPECT_TRUE(Follower(1)->ActiveSelf());
    // The count was lowered at the hit and the swap does not lower it again, so it agrees with the
    // two followers left.
    EXPECT_EQ(player->foodCnt, 2);
}

struct CheckCase {
    int hideAfter;  // frames after the hit at which every follower is hidden
    int failAt;     // -1: no fail
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << "HiddenAfter" << c.hideAfter;
}

class CapCheckTest : public ContactTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CapCheckTest, FourChecksAFiftiethOfASecondApartLookForAFollower) {
    const CheckCase& c = GetParam();
    Hatch(2);
    Touch(Thing("Obstacle"));
    Timeline t;
    t.Watch("dead", [&] { return !player->isLive; });
    t.Watch("model shown", [&] { return model->ActiveSelf(); });
    // The same timeline runs in two parts and its frame count goes on across them, so a fail at
    // frame 6 is reported as 6 whether the followers vanished at 0 or at 3.
    t.Run(engine_, c.hideAfter);
    HideAllFollowers();
    t.Run(engine_, 30 - c.hideAfter);
    EXPECT_EQ(t.At("dead"), c.failAt);
    // A cap change that found no follower at its last check never brings the ant back.
    EXPECT_EQ(t.At("model shown"), c.failAt < 0 ? 18 : -1);
}

// A check runs every 3 frames, 0.05 s, and followers hidden just after one are missed at the next:
// hidden after frame 3, the ant dies at 6. Hidden after frame 12, the last check has already
// passed, so the ant lives and its model returns at 18.
INSTANTIATE_TEST_SUITE_P(Checks, CapCheckTest,
                         ::testing::Values(CheckCase{0, 3}, CheckCase{3, 6}, CheckCase{6, 9},
                                           CheckCase{9, 12}, CheckCase{12, -1}));

TEST_F(ContactTest, TheLastFollowersDeathStopsTheRunningCapChange) {
    Hatch(2);
    Touch(Thing("Obstacle"));
    // Four frames lie between the first check at 3 and the second at 6, so the cap change is still
    // running when it is stopped.
    Frames(4);
    player->LastBabyFail();
    EXPECT_FALSE(player->isLive);
    // With the 4 frames before, this makes 30, well past frame 18, when a swap would have shown
    // the model and hidden Follower(1), the last one.
    Frames(26);
    EXPECT_FALSE(model->ActiveSelf());
    EXPECT_TRUE(Follower(1)->ActiveSelf());  // no swap ran
}

// ---- rocks -----------------------------------------------------------------------------------

TEST_F(ContactTest, ARockTakesOneFollowerPerPartAndKeepsThePartsBeyond) {
    Hatch(3);
    // Three followers meet five parts: they are spent on parts 0 to 2, and parts 3 and 4 have to
    // remain.
    engine::Collider& rock = MakeRock(5);
    Touch(rock);
    // The collider goes off with the first contact, so the same rock cannot take followers a
    // second time.
    EXPECT_FALSE(rock.Enabled());
    EXPECT_EQ(FollowersShown(), 0);
    EXPECT_EQ(player->foodCnt, 0);
    EXPECT_EQ(Follower(0)->LocalScale(), engine::Vec3(0, 0, 0));
    Frames(60);  // the workers' walk to their parts
    EXPECT_EQ(PartsLeft(rock), 2);
    EXPECT_TRUE(rock.Object().Child(3)->ActiveSelf());
    EXPECT_TRUE(rock.Object().Child(4)->ActiveSelf());
}

TEST_F(ContactTest, ARockStopsAtTheFirstFollowerThatIsNotThere) {
    Hatch(3);
    Follower(1)->SetActive(false);
    Follower(2)->SetActive(false);
    engine::Collider& rock = MakeRock(5);
    Touch(rock);
    // Hiding two followers by hand left the count at 3. The rock takes Follower(0), which makes it
    // 2, and stops at the missing Follower(1), so only one of the five parts goes.
    EXPECT_EQ(player->foodCnt, 2);
    Frames(60);
    EXPECT_EQ(PartsLeft(rock), 4);
    EXPECT_FALSE(rock.Object().Child(0)->ActiveSelf());
}

TEST_F(ContactTest, OffBabyWithNoFollowerGivesTheOriginAndChangesNothing) {
    EXPECT_EQ(player->OffBaby(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(FollowersShown(), 0);
    Hatch(2);
    // The ant is moved away from the origin so that the place returned for a follower cannot be
    // mistaken for the zero returned when there is none.
    playerObject->SetPosition({0.3f, 0, 2});
    // OffBaby hides the first shown follower and returns where it stood, so the place is read
    // before the call. The cap change takes the last one instead.
    const engine::Vec3 where = Follower(0)->Position();
    EXPECT_EQ(player->OffBaby(), where);
    EXPECT_FALSE(Follower(0)->ActiveSelf());
    EXPECT_TRUE(Follower(1)->ActiveSelf());
}

// ---- gold and death zones --------------------------------------------------------------------

TEST_F(ContactTest, AGiantAntTakesTheFoodMansGoldAndReservesABrickForEachPiece) {
    GrowTo(3);
    Touch(ManCollider(MakeFoodMan(kFarAway, 3)));
    // The second man adds to what the first brought: 3 + 2 makes 5 gold, with one medium impact
    // per man and not per piece.
    Touch(ManCollider(MakeFoodMan(kFarAway, 2)));
    EXPECT_EQ(player->goldCnt, 5);
    EXPECT_EQ(Impacts(engine::HapticImpact::Medium), 2);
    engine::SceneObject* statue0 = statues->Object().Child(0);
    ASSERT_EQ(player->brickPosQue.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Bricks are reserved in child order and the second man goes on where the first ended, so
        // his two pieces get bricks 3 and 4.
        EXPECT_EQ(player->brickPosQue[i].Get(), statue0->Child(i)) << "slot " << i;
        EXPECT_TRUE(goldSet->Child(i)->ActiveSelf());
    }
    EXPECT_FALSE(goldSet->Child(5)->ActiveSelf());
    Frames(12);  // the 0.2 s pop-in
    EXPECT_EQ(goldSet->Child(4)->LocalScale(), engine::Vec3(0.7f, 0.7f, 0.7f));
    EXPECT_TRUE(player->isLive);
}

TEST_F(ContactTest, ADeathZoneSendsEveryFoodManOnLayerNineInsideTheBoxAtTheAnt) {
    // In fever a level 1 ant survives the death zone, which ends the fever and sends the food men
    // after it.
    fever->OnFeverMode();
    // The four men mark out the search: 60 ahead and 350 to the side at 300 ahead are inside the
    // box, 500 ahead is outside, and the last is near enough but on layer 0.
    FoodMan* ahead = MakeFoodMan({0, 0, 60}, 1);
    FoodMan* aside = MakeFoodMan({-350, 0, 300}, 1);
    FoodMan* beyond = MakeFoodMan({0, 0, 500}, 1);
    FoodMan* otherLayer = MakeFoodMan({0, 0, 80}, 1, 0);
    // The men have only just been placed, so the physics world is brought up to date with their
    // positions before the contact searches for them.
    engine::Physics::SyncTransforms();
    Touch(Thing("DeathZone"));
    EXPECT_FALSE(player->isFever);
    EXPECT_TRUE(ahead->isKiller);
    EXPECT_EQ(ahead->targetTr.Get(), playerObject);
    EXPECT_TRUE(aside->isKiller);
    EXPECT_FALSE(beyond->isKiller);
    EXPECT_FALSE(otherLayer->isKiller);
    EXPECT_TRUE(player->isLive);
}

}  // namespace
}  // namespace run_test
