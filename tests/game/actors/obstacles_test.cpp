// Obstacle men, cars and rocks: their timed moves after the run starts and their restore at
// a reset.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/actors/obstacle_car.hpp"
#include "game/actors/obstacle_man.hpp"
#include "game/actors/obstacle_rock.hpp"
#include "tests/game/actors/actors_fixture.hpp"

namespace actors_test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// One obstacle man built by AddMan, with plain pointers to the parts that the tests look at.
// Nothing here owns an object, so a copy is cheap but goes stale once the man's road is destroyed.
struct Man {
    ObstacleMan* man = nullptr;
    SceneObject* object = nullptr;
    engine::Animator* anim = nullptr;
    SceneObject* ball = nullptr;   // golfers: child 2
    SceneObject* spark = nullptr;  // the ball's child 0
};

class ObstaclesTest : public ActorsTest {
  protected:
    // Builds the man under a hidden road and switches the road on last. The type, delay and
    // shoulders are therefore in place before the component comes alive. The ball and spark are
    // built for all types, so a walker's test can also check that its spark stays off.
    Man AddMan(ObstacleMan::Type type, float delay, Vec3 scale = {1, 1, 1}) {
        SceneObject* road = make_.Hidden("Road");
        Man m;
        m.object = make_.Child(road, "Man", {0, 0, 30});
        m.object->SetLocalScale(scale);
        m.anim = AddAnimator(*m.object, {{"IsMove", engine::AnimatorParameterKind::Bool, 0}});
        SceneObject* body = make_.Child(m.object, "Body");
        make_.Child(m.object, "Legs");
        m.ball = make_.Child(m.object, "Ball", {0.5f, 0.1f, 1});
        m.spark = make_.Child(m.ball, "Spark");
        m.spark->SetActive(false);
        m.man = m.object->AddComponent<ObstacleMan>();
        m.man->myType = type;
        m.man->delay = delay;
        // The two shoulders rest at (10, 20, 30) and (11, 20, 30). The angles are set while the
        // road is still hidden, so the man wakes with them as his rest pose.
        if (type == ObstacleMan::Type::Hammer) {
            for (int i = 0; i < 2; ++i) {
                SceneObject* shoulder = make_.Child(body, "Shoulder" + std::to_string(i));
                shoulder->SetLocalEulerAngles({10.0f + i, 20, 30});
                m.man->shoulders[i] = shoulder;
            }
        }
        road->SetActive(true);
        return m;
    }

    // Stands in for a stage reset by hiding and showing the object with no frame in between.
    // Whatever is stopped or restored must therefore happen in the disable and enable calls
    // themselves.
    static void Reset(SceneObject* o) {
        o->SetActive(false);
        o->SetActive(true);
    }
};

TEST_F(ObstaclesTest, AWalkerMovesItsDelayAfterTheRunStartsAndNothingMore) {
    Man m = AddMan(ObstacleMan::Type::Walk, 2);
    Frames(1);
    hub->startMove.Raise();
    // Stopping one frame short of the delay and then running one more pins the switch to an exact
    // frame. A start that is a frame early or late fails one of the two checks.
    Frames(FramesFor(2) - 1);
    EXPECT_FALSE(m.anim->GetBool("IsMove"));
    Frames(1);
    EXPECT_TRUE(m.anim->GetBool("IsMove"));
    // The routine that waited out the delay has ended, so nothing is left to move the walker
    // later.
    EXPECT_EQ(m.man->RunningRoutineCount(), 0);
    EXPECT_FALSE(m.spark->ActiveSelf());
}

TEST_F(ObstaclesTest, AGolferHitsTheBall2Point4SecondsAfterTheStart) {
    struct Case {
        float scaleZ;
        float flightEnd;
    };
    // The second case mirrors the man along z. With the road at the origin, the ball starts at z
    // 30 + 1 = 31 in the first case and 30 - 1 = 29 in the second, so the two flights differ in
    // length.
    for (const Case& c : {Case{1, 0.015f}, Case{-1, 0.045f}}) {
        SCOPED_TRACE(c.scaleZ);
        Man m = AddMan(ObstacleMan::Type::Golf, 1, {1, 1, c.scaleZ});
        Frames(1);
        const float startZ = m.ball->Position().z;
        hub->startMove.Raise();
        Frames(FramesFor(2.4) - 1);
        EXPECT_TRUE(m.anim->GetBool("IsMove"));
        EXPECT_FALSE(m.spark->ActiveSelf());
        Frames(1);
        EXPECT_TRUE(m.spark->ActiveSelf()) << "the hit, 1 s + 1.4 s after startMove";

        // A quarter turn about the ball's own x axis every 0.15 s.
        Frames(FramesFor(0.15));
        ExpectSameRotation(m.ball->LocalRotation(), engine::EulerToQuat({90, 0, 0}));
        // The first play lasts 5 s from the hit. The 0.15 s already run is subtracted so that this
        // ends on its last frame.
        Frames(FramesFor(5) - FramesFor(0.15));
        EXPECT_NEAR(m.ball->Position().z, c.flightEnd, kNear) << "the end of the first play";
        Frames(FramesFor(5));
        // The second play repeats the first one's offset instead of returning to the start. From z
        // 31 to 0.015 is -30.985, so the next end is 0.015 - 30.985 = -30.97, which is 2 * 0.015 -
        // 31.
        EXPECT_NEAR(m.ball->Position().z, 2 * c.flightEnd - startZ, kNear)
            << "the second play goes the same distance again";
        // The hub is shared by both cases. Removing this road keeps the next startMove from also
        // reaching the old golfer.
        engine::Destroy(m.object->Parent());
        Frames(1);
    }
}

TEST_F(ObstaclesTest, AResetStopsTheBallAndAGolferResetInItsWindUpNeverThrows) {
    Man m = AddMan(ObstacleMan::Type::Golf, 1);
    Frames(1);
    const Vec3 golfPos = m.ball->LocalPosition();
    hub->startMove.Raise();
    // The hit comes at 1 + 1.4 = 2.4 s, so at 3.4 s the ball is one second into its flight. The
    // assertion below makes sure that it has moved, since otherwise the restore checks would prove
    // nothing.
    Frames(FramesFor(3.4));
    ASSERT_GT(glm::length(m.ball->LocalPosition() - golfPos), 0.001f);

    // The two halves of the reset are run apart here. Hiding stops the ball where it is, and
    // showing the man again puts it back in place with no rotation.
    m.object->SetActive(false);
    const Vec3 stoppedAt = m.ball->Position();
    Frames(10);
    ExpectNear(m.ball->Position(), stoppedAt, 0);
    m.object->SetActive(true);
    ExpectNear(m.ball->LocalPosition(), golfPos, 0);
    ExpectSameRotation(m.ball->LocalRotation(), engine::Quat(1, 0, 0, 0));
    EXPECT_FALSE(m.anim->GetBool("IsMove"));
    // A count of 2 would mean that the disable had left its subscription behind, and one raise
    // would then start the man twice.
    EXPECT_EQ(hub->startMove.ListenerCount(), 1u) << "one listener per enabled man";

    hub->startMove.Raise();
    // At 1.5 s the man is past his 1 s delay but short of the hit at 2.4 s, so the reset falls
    // into the wind-up.
    Frames(FramesFor(1.5));
    EXPECT_TRUE(m.anim->GetBool("IsMove"));
    Reset(m.object);
    // Three more seconds go well past the moment of the cancelled hit. A wait that had survived
    // the reset would have launched the ball by now.
    Frames(FramesFor(3));
    ExpectNear(m.ball->LocalPosition(), golfPos, 0);
    ExpectSameRotation(m.ball->LocalRotation(), engine::Quat(1, 0, 0, 0));
    EXPECT_FALSE(m.anim->GetBool("IsMove"));
}

TEST_F(ObstaclesTest, AHammerManStandsInItsRestPoseAfterAReset) {
    Man m = AddMan(ObstacleMan::Type::Hammer, 0);
    const engine::Quat rest0 = m.man->shoulders[0]->LocalRotation();
    const engine::Quat rest1 = m.man->shoulders[1]->LocalRotation();
    hub->startMove.Raise();
    Frames(3);
    // The swing animation leaves the joints somewhere else.
    m.man->shoulders[0]->SetLocalEulerAngles({-70, 5, 0});
    m.man->shoulders[1]->SetLocalEulerAngles({80, 0, 15});
    Reset(m.object);
    ExpectSameRotation(m.man->shoulders[0]->LocalRotation(), rest0);
    ExpectSameRotation(m.man->shoulders[1]->LocalRotation(), rest1);
    // The recorded pose must still be the rest pose after the enable. Had the enable stored the
    // swung angles, the next reset would restore those instead.
    ExpectSameRotation(m.man->shoulderRot[0], rest0);
    ExpectSameRotation(m.man->shoulderRot[1], rest1);
}

class CarTest : public ObstaclesTest {
  protected:
    // A car zone at `zoneX` whose car stands at local x `carX`.
    ObstacleCar* AddCar(float zoneX, float carX) {
        SceneObject* road = make_.Hidden("Road");
        zone = make_.Child(road, "CarZone", {zoneX, 0, 40});
        zone->AddComponent<engine::BoxCollider>()->isTrigger = true;
        car = make_.Child(zone, "Car", {carX, 0, 2});
        auto* behaviour = zone->AddComponent<ObstacleCar>();
        road->SetActive(true);
        return behaviour;
    }
    // Both pointers are overwritten by each AddCar call, so a test that builds several zones works
    // on the latest one.
    SceneObject* zone = nullptr;
    SceneObject* car = nullptr;
};

TEST_F(CarTest, TheCarSlidesThirtyUnitsAwayFromItsSideOfTheRoad) {
    struct Case {
        float zoneX;
        float carX;
        float slide;
    };
    // The slide is +30 for the zone on the negative side and -30 for the others, including a car
    // at exactly x 0. The car with local x 3 in the zone at -8 stands at -5 and slides +30, so its
    // local x alone does not decide the direction.
    for (const Case& c : {Case{0, 0, -30}, Case{-8, 3, 30}, Case{4, 1, -30}, Case{2, -2, -30}}) {
        SCOPED_TRACE(c.zoneX + c.carX);
        AddCar(c.zoneX, c.carX);
        const Vec3 before = car->Position();
        zone->SendTriggerEnter(*antCol);
        // The slide takes 0.4 s. At 0.2 s the car has covered 30 * 0.7071, about 21.2 units, where
        // a linear slide would have covered 15.
        Frames(FramesFor(0.2));
        // Sine-out: half the time covers sin(45 degrees) of the way.
        EXPECT_NEAR(car->Position().x - before.x, c.slide * std::sin(glm::radians(45.0f)), 1e-3f);
        Frames(FramesFor(0.2) - 1);
        EXPECT_LT(std::abs(car->Position().x - before.x), 30.0f);
        Frames(1);
        ExpectNear(car->Position(), before + Vec3(c.slide, 0, 0));
        engine::Destroy(zone->Parent());
        Frames(1);
    }
}

TEST_F(CarTest, TheCarSlidesOncePerEnabledPeriod) {
    ObstacleCar* behaviour = AddCar(-5, 0);
    const Vec3 rest = car->LocalPosition();
    // Only the ant moves it.
    zone->SendTriggerEnter(*strangerCol);
    Frames(FramesFor(0.5));
    ExpectNear(car->LocalPosition(), rest, 0);

    zone->SendTriggerEnter(*antCol);
    Frames(FramesFor(0.5));
    // The second contact falls in the same enabled period and must be ignored. A second slide
    // would leave the car 60 units from its rest position instead of 30.
    zone->SendTriggerEnter(*antCol);
    Frames(FramesFor(0.5));
    ExpectNear(car->LocalPosition(), rest + Vec3(30, 0, 0));
    EXPECT_FALSE(behaviour->isFirst);

    // A reset in the middle of a slide puts the car back and arms it again.
    Reset(zone);
    ExpectNear(car->LocalPosition(), rest, 0);
    zone->SendTriggerEnter(*antCol);
    // Hiding the zone half-way through the slide puts the car back at once. The 0.5 s that follow
    // outlast the 0.4 s slide, so a tween still running would show up as movement.
    Frames(FramesFor(0.2));
    zone->SetActive(false);
    ExpectNear(car->LocalPosition(), rest, 0);
    Frames(FramesFor(0.5));
    ExpectNear(car->LocalPosition(), rest, 0);
    // The zone is armed again while it is still hidden, so the first contact after showing it can
    // start a full slide.
    EXPECT_TRUE(behaviour->isFirst);
    zone->SetActive(true);
    zone->SendTriggerEnter(*antCol);
    Frames(FramesFor(0.4));
    ExpectNear(car->LocalPosition(), rest + Vec3(30, 0, 0));
}

TEST_F(ObstaclesTest, EnablingARockBringsEveryPieceAndItsColliderBack) {
    SceneObject* road = make_.Hidden("Road");
    SceneObject* rock = make_.Child(road, "Rock", {0, 0, 60});
    auto* box = rock->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    for (int i = 0; i < 3; ++i) make_.Child(rock, "Piece" + std::to_string(i));
    auto* behaviour = rock->AddComponent<ObstacleRock>();
    road->SetActive(true);
    // The rock finds its own collider when it wakes; the test never assigns myCol.
    EXPECT_EQ(behaviour->myCol.Get(), box);

    // The ant's contact and two workers.
    box->SetEnabled(false);
    // Pieces 0 and 2 are hidden and piece 1 is left showing, so the restore has to cope with a mix
    // of both states.
    rock->Child(0)->SetActive(false);
    rock->Child(2)->SetActive(false);
    Reset(rock);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rock->Child(i)->ActiveSelf()) << "piece " << i;
    EXPECT_TRUE(box->Enabled());
}

}  // namespace
}  // namespace actors_test
