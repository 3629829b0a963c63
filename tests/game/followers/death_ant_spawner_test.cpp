// The dead-ant pool in a headless game scene: the pool made at creation, the ring over it,
// the size per merge, the two kinds of placement and the clearing at a reset; and the food
// sets' record of their items.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/followers/food_ant_set.hpp"
#include "tests/game/followers/brood_rig.hpp"

namespace game_test {
namespace {

using ::testing::FloatNear;

// Each test calls Start before using these helpers, because spawner_ is filled while the scene is
// built and Spawn() would otherwise dereference a null pointer. Start() without an argument leaves
// only the pool under the spawner, so Ant(0) is the first copy; Start(2) puts two scene objects
// ahead of it and the pool begins at child 2.
class SpawnerTest : public BroodTest {
  protected:
    DeathAntSpawner& Spawn() { return *spawner_.spawner; }
    // Where an ant died: a bare object at `at`.
    engine::SceneObject* Place(engine::Vec3 at) {
        engine::SceneObject* o = make_.Object("Dead");
        o->SetPosition(at);
        return o;
    }
    // The index is that of a child under the spawner, so it equals the place in the ring only when
    // Start was given no extra children.
    int PlaysOf(int child) {
        return spawner_.Ant(child).GetComponent<engine::Effect>()->PlayCount();
    }
};

TEST_F(SpawnerTest, ThePoolIsThirtyHiddenCopiesAfterTheSpawnersOwnChildren) {
    Start(2);
    EXPECT_EQ(DeathAntSpawner::instance.Get(), &Spawn());
    // Two children of the scene plus 30 copies make 32, and the copies take indices 2 to 31.
    ASSERT_EQ(spawner_.object->ChildCount(), 32);
    EXPECT_EQ(spawner_.Ant(0).Name(), "SceneAnt0");
    EXPECT_EQ(spawner_.Ant(1).Name(), "SceneAnt1");
    for (int i = 2; i < 32; ++i) {
        SCOPED_TRACE("child " + std::to_string(i));
        engine::SceneObject& copy = spawner_.Ant(i);
        EXPECT_FALSE(copy.ActiveSelf());
        // World positions are compared because the spawner stands at z = 50: a copy that only kept
        // the template's local z of 3 would end up at 53.
        EXPECT_THAT(glm::distance(copy.Position(), spawner_.blood->Position()),
                    FloatNear(0.0f, 1e-4f));
        // A quaternion and its negative are the same turn, so the dot product may be 1 or -1 for
        // equal rotations.
        EXPECT_THAT(std::abs(glm::dot(copy.Rotation(), spawner_.blood->Rotation())),
                    FloatNear(1.0f, 1e-5f));
        EXPECT_NE(copy.GetComponent<engine::Effect>(), nullptr);
    }
}

TEST_F(SpawnerTest, TheThirtyFirstPlacementRestartsTheFirstEffectAtTheNewPlace) {
    Start();
    for (int i = 0; i < 30; ++i) Spawn().FoodSpawnAnt(Place({0, 0, float(i)}));
    // The count stays at 30 after the last slot is used; it starts over only with the next
    // placement, which uses slot 0 and leaves it at 1.
    EXPECT_EQ(Spawn().cnt, 30);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(spawner_.Ant(i).ActiveSelf()) << i;
    EXPECT_EQ(PlaysOf(0), 1);

    Spawn().FoodSpawnAnt(Place({1, 0, 99}));
    EXPECT_EQ(Spawn().cnt, 1);
    EXPECT_TRUE(spawner_.Ant(0).ActiveSelf());
    EXPECT_EQ(PlaysOf(0), 2);  // hidden and shown again
    EXPECT_THAT(glm::distance(spawner_.Ant(0).Position(), engine::Vec3(1, 0, 99)),
                FloatNear(0.0f, 1e-4f));
    // Only the reused slot plays again; its neighbour keeps the single play from the first round.
    EXPECT_EQ(PlaysOf(1), 1);
}

struct SizeCase {
    int merges;
    bool reset;
    engine::Vec3 scale;

    friend void PrintTo(const SizeCase& c, std::ostream* out) {
        *out << c.merges << " merges" << (c.reset ? " then a reset" : "");
    }
};

class SpawnerSize : public SpawnerTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SpawnerSize, PlacedAntsTakeTheSizeOfTheBroodsLevel) {
    Start();
    // Each merge raises the size level by one, and the level is read when an ant is placed, so all
    // merges come before the placement.
    for (int i = 0; i < GetParam().merges; ++i) Spawn().SizeLevelUp();
    if (GetParam().reset) managers_.events->ResetStage();
    Spawn().FoodSpawnAnt(Place({0, 0, 5}));
    EXPECT_EQ(spawner_.Ant(0).LocalScale(), GetParam().scale);
}

// Levels 0 and 2 share one size and only level 1 has 5. The reset case therefore uses one merge:
// after it, a level that had stayed at 1 would show as 5 instead of 0.15.
INSTANTIATE_TEST_SUITE_P(Merges, SpawnerSize,
                         ::testing::Values(SizeCase{0, false, {0.15f, 0.1f, 0.15f}},
                                           SizeCase{1, false, {5, 5, 5}},
                                           SizeCase{2, false, {0.15f, 0.1f, 0.15f}},
                                           SizeCase{1, true, {0.15f, 0.1f, 0.15f}}));

TEST_F(SpawnerTest, ASizeLevelBeyondTheTableUsesTheLastSizeWithAWarning) {
    Start();
    // Three merges give level 3, one past the last size at level 2. As levels 0 and 2 look alike,
    // it is the warning that shows which level was asked for.
    for (int i = 0; i < 3; ++i) Spawn().SizeLevelUp();
    Spawn().FoodSpawnAnt(Place({0, 0, 5}));
    EXPECT_EQ(spawner_.Ant(0).LocalScale(), engine::Vec3(0.15f, 0.1f, 0.15f));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning,
                              "DeathAntSpawner on /Spawner: sizeLevel 3 has no dead-ant size; "
                              "using the nearest level"));
}

class SpawnerCount : public SpawnerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SpawnerCount, OnlyAFollowerLostByThePlayerCountsDown) {
    const bool lostByPlayer = GetParam();
    Start();
    // The HUD and the player keep separate counts, so both are set to one follower here; SpawnAnt
    // must then lower both, and FoodSpawnAnt neither.
    ui_.hud->AddFillAmount();
    brood_.controller->foodCnt = 1;

    engine::SceneObject* where = Place({0, 0, 7});
    if (lostByPlayer) {
        Spawn().SpawnAnt(where);
    } else {
        Spawn().FoodSpawnAnt(where);
    }
    EXPECT_TRUE(spawner_.Ant(0).ActiveSelf());
    EXPECT_EQ(audio_.TotalPlays(kDeathAnt), 1);
    EXPECT_EQ(brood_.controller->foodCnt, lostByPlayer ? 0 : 1);
    EXPECT_EQ(ui_.babyText->text, lostByPlayer ? "0/30" : "1/30");
}

INSTANTIATE_TEST_SUITE_P(Placement, SpawnerCount, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("SpawnAnt") : std::string("FoodSpawnAnt");
});

class SpawnerClear : public SpawnerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SpawnerClear, BothStageSignalsHideEveryChildAndStartTheRingAgain) {
    Start(2);  // the scene's own two children start shown
    ASSERT_TRUE(spawner_.Ant(0).ActiveSelf());
    // The level is raised to 1 and five ants are placed first, so that the zeros expected below
    // can only come from the signal.
    Spawn().SizeLevelUp();
    for (int i = 0; i < 5; ++i) Spawn().FoodSpawnAnt(Place({0, 0, float(i)}));

    if (GetParam()) {
        managers_.events->NextStage();
    } else {
        managers_.events->ResetStage();
    }
    EXPECT_EQ(Spawn().cnt, 0);
    EXPECT_EQ(Spawn().sizeLevel, 0);
    // The loop takes in the two scene children as well as the copies, since the clearing goes by
    // child and not by pool membership.
    for (engine::SceneObject* child : spawner_.object->Children()) {
        EXPECT_FALSE(child->ActiveSelf()) << child->Name();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SpawnerClear, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("NextStage") : std::string("ResetStage");
});

TEST_F(GameSceneTest, ASpawnerWithoutATemplateIsReportedAndPlacesNothing) {
    DeathAntSpawner* spawner = nullptr;
    // The spawner is made bare, without BuildSpawner, which would set antBlood.
    Load([&](Maker& make) { spawner = make.With<DeathAntSpawner>("Spawner"); });
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "DeathAntSpawner on /Spawner: antBlood is empty; the pool of dead "
                              "ants is not made"));
    engine::SceneObject* where = make_.Object("Dead");
    spawner->FoodSpawnAnt(where);
    // The second placement shows that the empty pool is reported once and not per call, while cnt
    // stays at 0.
    spawner->FoodSpawnAnt(where);
    EXPECT_EQ(spawner->cnt, 0);
    const std::vector<std::string> errors = log_.Texts(engine::LogLevel::Error);
    EXPECT_EQ(
        std::count(errors.begin(), errors.end(),
                   "DeathAntSpawner on /Spawner: the pool is empty; no dead ant can be shown"),
        1);
}

TEST_F(GameSceneTest, AFoodSetRecordsItsItemsAndCanHideItselfAfterAFifthOfASecond) {
    FoodAntSet* set = nullptr;
    Load([&](Maker& make) {
        engine::SceneObject* group = make.Object("Group");
        for (int i = 0; i < 3; ++i) make.Object("Food" + std::to_string(i), group);
        set = group->AddComponent<FoodAntSet>();
    });
    ASSERT_EQ(set->foodChild.size(), 3u);
    EXPECT_EQ(set->foodChild[2]->Name(), "Food2");

    Frames(1);
    set->StartStopDelay();
    // At 60 frames a second 0.2 s is 12 frames: the set is still shown after 11 and hidden by the
    // twelfth.
    Frames(11);
    EXPECT_TRUE(set->Object().ActiveSelf());
    Frames(1);
    EXPECT_FALSE(set->Object().ActiveSelf());
}

}  // namespace
}  // namespace game_test
