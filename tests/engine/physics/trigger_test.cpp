// Trigger entries on a runner stage: when they are reported, to whom, how often and in which
// order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/math/rotation.hpp"
#include "tests/engine/physics/physics_fixture.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TriggerEntries = PhysicsTest;

TEST_F(TriggerEntries, OneEntryForAsLongAsTheOverlapLasts) {
    SceneObject* food = Static("food", {0, 0, 5}, {1, 1, 1});
    SceneObject* ant = Mover("ant", {0, 0, 0}, {1, 1, 1});
    Steps(2);
    EXPECT_THAT(log, IsEmpty());
    for (int i = 0; i < 20; ++i) {
        ant->SetPosition({0, 0, 4.5f + 0.05f * float(i)});  // inside the food all along
        Steps(1);
    }
    EXPECT_THAT(log, ElementsAre("ant<food", "food<ant"));
    EXPECT_EQ(Recorder(food).entries, 1);
    EXPECT_EQ(World().TouchingPairCount(), 1u);
}

TEST_F(TriggerEntries, LeavingAndComingBackIsANewEntry) {
    Static("food", {0, 0, 5}, {1, 1, 1});
    SceneObject* ant = Mover("ant", {0, 0, 5}, {1, 1, 1});
    Steps(3);
    ant->SetPosition({0, 0, 8});
    Steps(3);
    EXPECT_EQ(World().TouchingPairCount(), 0u);
    ant->SetPosition({0, 0, 5.5f});
    Steps(3);
    EXPECT_THAT(log, ElementsAre("ant<food", "food<ant", "ant<food", "food<ant"));
}

TEST_F(TriggerEntries, TouchingFacesCountAsOverlapping) {
    Static("food", {0, 0, 1}, {1, 1, 1});
    Mover("ant", {0, 0, 0}, {1, 1, 1});
    Steps(1);
    EXPECT_THAT(log, ElementsAre("ant<food", "food<ant"));
}

// How a collider can be off: its object or a parent inactive, or the collider disabled.
enum class Off { ObjectInactive, ParentInactive, ColliderDisabled };

struct OffCase {
    const char* name;
    bool onMover;  // the mover's collider is off, otherwise the trigger's
    Off how;
};

class SwitchedOff : public PhysicsTest, public ::testing::WithParamInterface<OffCase> {
  protected:
    // The ant and its food, side by side, the chosen one under a holder object.
    void Build() {
        holder = engine.CreateObject("holder");
        food = Recorded("food", {0, 0, 0}, GetParam().onMover ? nullptr : holder);
        food->AddComponent<BoxCollider>()->isTrigger = true;
        ant = Recorded("ant", {0, 0, 0.5f}, GetParam().onMover ? holder : nullptr);
        ant->AddComponent<RigidBody>()->isKinematic = true;
        ant->AddComponent<BoxCollider>();
    }
    void SetOn(bool on) {
        SceneObject* target = GetParam().onMover ? ant : food;
        switch (GetParam().how) {
            case Off::ObjectInactive:
                target->SetActive(on);
                break;
            case Off::ParentInactive:
                holder->SetActive(on);
                break;
            case Off::ColliderDisabled:
                target->GetComponent<BoxCollider>()->SetEnabled(on);
                break;
        }
    }
    SceneObject* holder = nullptr;
    SceneObject* food = nullptr;
    SceneObject* ant = nullptr;
};

TEST_P(SwitchedOff, NeverReportsWhileOff) {
    Build();
    SetOn(false);
    Steps(5);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(World().TouchingPairCount(), 0u);
}

TEST_P(SwitchedOff, SwitchingOffEndsTheOverlapAndBackOnIsANewEntry) {
    Build();
    Steps(2);
    ASSERT_THAT(log, ElementsAre("ant<food", "food<ant"));
    SetOn(false);
    Steps(2);
    EXPECT_EQ(World().TouchingPairCount(), 0u);
    SetOn(true);
    Steps(2);
    EXPECT_THAT(log, ElementsAre("ant<food", "food<ant", "ant<food", "food<ant"));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SwitchedOff,
    ::testing::Values(OffCase{"TriggerObjectInactive", false, Off::ObjectInactive},
                      OffCase{"TriggerParentInactive", false, Off::ParentInactive},
                      OffCase{"TriggerColliderDisabled", false, Off::ColliderDisabled},
                      OffCase{"MoverObjectInactive", true, Off::ObjectInactive},
                      OffCase{"MoverParentInactive", true, Off::ParentInactive},
                      OffCase{"MoverColliderDisabled", true, Off::ColliderDisabled}),
    [](const auto& info) { return std::string(info.param.name); });

// The ant eats the food in its own message; the follower reaches the same food in the same
// step but comes later in the order, and the food's own message would come after the ant's.
enum class Eat { Deactivate, DisableCollider, Destroy };

class EatenInAnEarlierMessage : public PhysicsTest, public ::testing::WithParamInterface<Eat> {};

TEST_P(EatenInAnEarlierMessage, GetsNoFurtherMessagesInThatStep) {
    SceneObject* food = Static("food", {0, 0, 10}, {1, 1, 1});
    SceneObject* ant = Mover("ant", {0, 0, 0}, {1, 1, 1});
    SceneObject* follower = Mover("follower", {0, 0, -3}, {1, 1, 1});
    Recorder(ant).onEnter = [&](Collider& other) {
        switch (GetParam()) {
            case Eat::Deactivate:
                other.Object().SetActive(false);
                break;
            case Eat::DisableCollider:
                other.SetEnabled(false);
                break;
            case Eat::Destroy:
                engine.Destroy(&other.Object());
                break;
        }
    };
    Steps(1);
    ant->SetPosition({0, 0, 10});
    follower->SetPosition({0, 0, 10.5f});
    Steps(1);
    EXPECT_THAT(log, ElementsAre("ant<food"));
    Steps(2);
    EXPECT_THAT(log, ElementsAre("ant<food"));
    if (GetParam() == Eat::Destroy) return;

    // The skipped pairs were forgotten: the food back on, still under both, is met anew.
    Recorder(ant).onEnter = nullptr;
    food->SetActive(true);
    food->GetComponent<BoxCollider>()->SetEnabled(true);
    log.clear();
    Steps(1);
    EXPECT_THAT(log, ElementsAre("ant<food", "food<ant", "follower<food", "food<follower"));
}

INSTANTIATE_TEST_SUITE_P(Physics, EatenInAnEarlierMessage,
                         ::testing::Values(Eat::Deactivate, Eat::DisableCollider, Eat::Destroy));

TEST_F(TriggerEntries, CollidersOfOneBodyNeverMeetAndEachOwnerHearsOnlyItsOwn) {
    SceneObject* player = Mover("player", {0, 0, 0}, {1, 1, 1});
    // A follower riding on the player: no body of its own, so its collider is the player's.
    SceneObject* follower = Recorded("follower", {0, 0, 0.8f}, player);
    auto* tail = follower->AddComponent<SphereCollider>();
    tail->isTrigger = true;
    EXPECT_EQ(tail->AttachedBody(), player->GetComponent<RigidBody>());
    Steps(3);
    EXPECT_THAT(log, IsEmpty());

    SceneObject* food = Static("food", {0, 0, 0.9f}, {1, 1, 1});
    Steps(2);
    EXPECT_EQ(Recorder(player).entries, 1);
    EXPECT_EQ(Recorder(follower).entries, 1);
    EXPECT_EQ(Recorder(food).entries, 2);
    EXPECT_THAT(log, ElementsAre("player<food", "food<player", "follower<food", "food<follower"));
}

TEST_F(TriggerEntries, AChildWithItsOwnBodyIsAnotherBody) {
    SceneObject* player = Mover("player", {0, 0, 0}, {1, 1, 1}, true);
    SceneObject* rider = Recorded("rider", {0, 0, 0.5f}, player);
    rider->AddComponent<RigidBody>()->isKinematic = true;
    rider->AddComponent<SphereCollider>();
    Steps(1);
    EXPECT_THAT(log, ElementsAre("player<rider", "rider<player"));
}

// The collider reads its object's cached world placement only when the object's version says
// it moved: every move of an ancestor must still reach it, read or not in between.
TEST_F(TriggerEntries, AChildsColliderFollowsEveryChangeOfItsAncestors) {
    Static("food", {0, 0, 10}, {1, 1, 1});
    SceneObject* road = engine.CreateObject("road");
    SceneObject* holder = engine.CreateObject("holder", road);
    SceneObject* ant = Recorded("ant", {0, 0, 0}, holder);
    ant->AddComponent<RigidBody>()->isKinematic = true;
    ant->AddComponent<BoxCollider>();
    Steps(1);
    road->SetLocalPosition({0, 0, 5});  // half way
    Steps(1);
    EXPECT_THAT(log, IsEmpty());
    holder->SetLocalPosition({0, 0, 5});  // onto the food
    Steps(1);
    EXPECT_THAT(log, ElementsAre("ant<food", "food<ant"));
    road->SetLocalScale({1, 1, 3});  // the ant's world z goes to 20
    Steps(1);
    EXPECT_EQ(World().TouchingPairCount(), 0u);
    road->SetLocalScale({1, 1, 2});  // two changes between steps, nothing read in between
    road->SetLocalScale({1, 1, 1});
    Steps(1);
    EXPECT_THAT(log, ElementsAre("ant<food", "food<ant", "ant<food", "food<ant"));
    holder->SetParent(nullptr, /*keepWorld=*/false);  // back to z 5, off the food
    Steps(1);
    EXPECT_EQ(World().TouchingPairCount(), 0u);
    holder->SetParent(road, /*keepWorld=*/false);
    road->SetActive(false);
    Steps(1);
    road->SetActive(true);  // back on where it was: a new entry
    Steps(1);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(TriggerEntries, ABodyTakenOffHandsItsCollidersToTheBodyAbove) {
    SceneObject* player = Mover("player", {0, 0, 0}, {1, 1, 1}, true);
    SceneObject* rider = Recorded("rider", {0, 0, 0.5f}, player);
    auto* own = rider->AddComponent<RigidBody>();
    own->isKinematic = true;
    rider->AddComponent<SphereCollider>();
    Steps(1);
    ASSERT_EQ(World().TouchingPairCount(), 1u);
    engine.Destroy(own);  // marked now, freed at the end of the next frame
    Steps(1);
    EXPECT_EQ(World().TouchingPairCount(), 0u);  // the rider's collider is the player's own
    Steps(1);
    EXPECT_THAT(log, ElementsAre("player<rider", "rider<player"));
}

TEST_F(TriggerEntries, NoEntryWithoutARigidBodyOnEitherSide) {
    Static("food", {0, 0, 0}, {1, 1, 1});
    SceneObject* loose = Static("loose", {0, 0, 0.5f}, {1, 1, 1});
    Static("wall", {0, 0, 3}, {1, 1, 1}, false);
    Steps(2);
    for (int i = 0; i < 10; ++i) {
        loose->SetPosition({0, 0, 0.5f + 0.3f * float(i)});  // through the food and the wall
        Steps(1);
    }
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(TriggerEntries, NoEntryBetweenTwoSolidColliders) {
    Static("wall", {0, 0, 0}, {1, 1, 1}, false);
    Mover("ant", {0, 0, 0.5f}, {1, 1, 1}, false);
    Steps(2);
    EXPECT_THAT(log, IsEmpty());
}

// The ant moves 5 units along z at every step, starting at `start`, through a trigger centred at
// z = 0. Positions are only looked at at steps, so it meets the trigger when some step lands
// within half the combined length of the two: always when that length is at least the move,
// and for some starts only when it is shorter.
struct FastCase {
    float antLength;
    float triggerLength;
    float start;
    int entries;
};

class FastMover : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastMover, MeetsAThinTriggerWhenTheCombinedLengthCoversTheMove) {
    const FastCase c = GetParam();
    Static("gate", {0, 0, 0}, {4, 4, c.triggerLength});
    SceneObject* ant = Mover("ant", {0, 0, c.start}, {1, 1, c.antLength});
    for (int step = 0; step < 12; ++step) {
        ant->SetPosition({0, 0, c.start + 5.0f * float(step)});
        Steps(1);
    }
    EXPECT_EQ(Recorder(ant).entries, c.entries)
        << "ant " << c.antLength << " + gate " << c.triggerLength << " from z " << c.start;
}

INSTANTIATE_TEST_SUITE_P(Physics, FastMover,
                         ::testing::Values(
                             // Combined 5.2 > 5: met from every start.
                             FastCase{1.0f, 4.2f, -30.0f, 1}, FastCase{1.0f, 4.2f, -32.6f, 1},
                             FastCase{1.0f, 4.2f, -34.9f, 1}, FastCase{4.9f, 0.3f, -31.3f, 1},
                             FastCase{0.1f, 5.0f, -33.2f, 1},
                             // Combined exactly 5: the step that lands touching counts.
                             FastCase{1.0f, 4.0f, -32.5f, 1},
                             // Combined 1.2 < 5: met only when a step lands within 0.6 of the gate.
                             FastCase{1.0f, 0.2f, -30.0f, 1}, FastCase{1.0f, 0.2f, -30.5f, 1},
                             FastCase{1.0f, 0.2f, -30.7f, 0}, FastCase{1.0f, 0.2f, -32.5f, 0},
                             // Combined 4.8 < 5: a 0.2 gap in every 5 units is jumped over.
                             FastCase{4.6f, 0.2f, -32.45f, 0}, FastCase{4.6f, 0.2f, -32.3f, 1}));

TEST_F(TriggerEntries, TeleportOverATriggerReportsNothing) {
    Static("gate", {0, 0, 0}, {4, 4, 1});
    SceneObject* ant = Mover("ant", {0, 0, -10}, {1, 1, 1});
    Steps(2);
    ant->SetPosition({0, 0, 10});
    Steps(2);
    EXPECT_THAT(log, IsEmpty());
    ant->SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_THAT(log, ElementsAre("ant<gate", "gate<ant"));
}

TEST_F(TriggerEntries, ResetFromPastTheEndLineReportsNothing) {
    for (int i = 1; i <= 3; ++i) Static("food" + std::to_string(i), {0, 0, 5.0f * i}, {1, 1, 1});
    Static("end", {0, 0, 20}, {10, 10, 0.5f});
    SceneObject* ant = Mover("ant", {0, 0, 0}, {1, 1, 1});
    for (int z = 0; z <= 25; ++z) {
        ant->SetPosition({0, 0, float(z)});
        Steps(1);
    }
    EXPECT_THAT(log, ElementsAre("ant<food1", "food1<ant", "ant<food2", "food2<ant", "ant<food3",
                                 "food3<ant", "ant<end", "end<ant"));
    log.clear();
    ant->SetPosition({0, 0, 0});  // back to the start line, behind all the food
    Steps(3);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(TriggerEntries, ActivationReportsOnlyWhatOverlapsWhereTheObjectLands) {
    Static("food", {0, 0, 0}, {1, 1, 1});
    SceneObject* ant = Mover("ant", {0, 0, 0}, {1, 1, 1});
    ant->SetActive(false);
    Steps(1);
    ant->SetPosition({0, 0, 30});  // a pool placement while inactive, then activation
    ant->SetActive(true);
    Steps(2);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(TriggerEntries, RotationDecidesTheOverlap) {
    // A long thin gate across x; turned a quarter about y it lies along z instead.
    SceneObject* gate = Static("gate", {0, 0, 0}, {10, 1, 0.2f});
    SceneObject* ant = Mover("ant", {4, 0, 0}, {0.5f, 0.5f, 0.5f});
    Steps(1);
    ASSERT_EQ(Recorder(ant).entries, 1);
    ant->SetPosition({0, 0, 4});
    Steps(1);
    EXPECT_EQ(Recorder(ant).entries, 1);
    gate->SetEulerAngles({0, 90, 0});
    Steps(1);
    EXPECT_EQ(Recorder(ant).entries, 2);
}

TEST_F(TriggerEntries, AFallingBodyIsMetAtTheStepItArrives) {
    // Integration comes before detection in a step, so the entry comes in the step whose
    // integrated position first reaches the floor trigger (top at y = 0.5).
    Static("floor", {0, 0, 0}, {10, 1, 10});
    SceneObject* ball = Recorded("ball", {0, 3, 0});
    ball->AddComponent<RigidBody>();
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    int expectedStep = 0;
    for (int n = 1; expectedStep == 0; ++n) {
        const float fall = 9.81f * kStep * kStep * float(n * (n + 1)) / 2.0f;
        if (3.0f - fall - 0.5f <= 0.5f) expectedStep = n;
    }
    int step = 0;
    while (Recorder(ball).entries == 0 && step < 100) {
        Steps(1);
        ++step;
    }
    EXPECT_EQ(step, expectedStep);
}

// ---- order --------------------------------------------------------------------------------

EntryLog RunTheSameStage() {
    Engine e;
    EntryLog out;
    auto make = [&](const std::string& name, Vec3 at, bool body, bool trigger) {
        SceneObject* o = e.CreateObject(name);
        o->SetPosition(at);
        auto* rec = o->AddComponent<EntryRecorder>();
        rec->log = &out;
        if (body) o->AddComponent<RigidBody>()->isKinematic = true;
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = trigger;
        return o;
    };
    for (int i = 0; i < 6; ++i) make("food" + std::to_string(i), {0, 0, 2.0f * i}, false, true);
    SceneObject* ant = make("ant", {0, 0, -4}, true, true);
    std::vector<SceneObject*> followers;
    for (int i = 0; i < 3; ++i) {
        followers.push_back(make("f" + std::to_string(i), {0, 0, -5.0f - i}, true, false));
    }
    for (int step = 0; step < 40; ++step) {
        const float z = -4.0f + 0.5f * step;
        ant->SetPosition({0, 0, z});
        for (int i = 0; i < 3; ++i) followers[i]->SetPosition({0, 0, z - 0.8f * (i + 1)});
        out.push_back("step " + std::to_string(step));
        e.Step(kStep);
    }
    return out;
}

TEST(TriggerOrder, IdenticalRunsSendIdenticalMessages) {
    const EntryLog first = RunTheSameStage();
    const EntryLog second = RunTheSameStage();
    EXPECT_EQ(first, second);
    EXPECT_GT(first.size(), 80u);  // 40 step lines and the entries
}

TEST_F(TriggerEntries, OrderFollowsTheBodySideThenTheOtherByRegistration) {
    // Registered: t1, t2, then the movers a and b, so a trigger is older than any mover.
    Static("t1", {0, 0, 0}, {1, 1, 1});
    Static("t2", {0, 0, 0.5f}, {1, 1, 1});
    SceneObject* a = Mover("a", {0, 0, 20}, {1, 1, 1}, true);
    SceneObject* b = Mover("b", {0, 0, 30}, {1, 1, 1});
    Steps(1);
    b->SetPosition({0, 0, 0.2f});
    a->SetPosition({0, 0, 0.3f});
    Steps(1);
    EXPECT_THAT(log, ElementsAre("a<t1", "t1<a", "a<t2", "t2<a", "a<b", "b<a", "b<t1", "t1<b",
                                 "b<t2", "t2<b"));
}

}  // namespace
}  // namespace engine::test
