// Food men on a headless road: the chase after a death zone, the attack, the run-away from
// the giant ant, the knock-away and the restore at a reset.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/actors/food_man.hpp"
#include "tests/game/actors/actors_fixture.hpp"

namespace actors_test {
namespace {

using engine::AnimatorParameterKind;
using engine::SceneObject;
using engine::Vec3;

// Plain pointers into the scene; they own nothing and must not be used once the road above the man
// has been destroyed.
struct Man {
    FoodMan* man = nullptr;
    SceneObject* object = nullptr;
    SceneObject* hand = nullptr;  // child 0, holds the gold at rest
    SceneObject* gold = nullptr;
    SceneObject* head = nullptr;  // goldParent
    engine::Animator* anim = nullptr;
};

class FoodManTest : public ActorsTest {
  protected:
    // A man standing at `position` turned by `yaw` about y, carrying `goldCnt` of `pieces`
    // gold pieces; the pieces from goldCnt on start hidden.
    Man AddMan(SceneObject* road, Vec3 position, float yaw = 180, int pieces = 1, int goldCnt = 1) {
        Man m;
        // The child count makes names unique under one road (FoodMan0, FoodMan1), so log entries
        // can be matched to one man by path.
        m.object = make_.Child(road, "FoodMan" + std::to_string(road->ChildCount()), position);
        m.object->SetLocalEulerAngles({0, yaw, 0});
        m.object->SetLayer(9);
        m.anim = AddAnimator(*m.object, {{"IsRun", AnimatorParameterKind::Bool, 0},
                                         {"IsGiant", AnimatorParameterKind::Bool, 0},
                                         {"IsAttack", AnimatorParameterKind::Trigger, 0}});
        m.object->AddComponent<engine::RigidBody>()->isKinematic = true;
        m.object->AddComponent<engine::CapsuleCollider>()->isTrigger = true;
        // The order in which children are made matters: Hand is child 0, Model 1, Burst 2 and
        // Stars 3. The tests read children 2 and 3 by index, and FoodMan reports an error when
        // they are missing.
        m.hand = make_.Child(m.object, "Hand", {0.2f, 1, 0});
        SceneObject* model = make_.Child(m.object, "Model");
        make_.Child(m.object, "Burst")->SetActive(false);
        make_.Child(m.object, "Stars")->SetActive(false);
        m.head = make_.Child(model, "Head", {0, 2, 0});
        m.gold = make_.Child(m.hand, "Gold", {0, 0.1f, 0.3f});
        // A rest rotation other than zero lets the restore checks tell a real restore from a plain
        // reset to identity.
        m.gold->SetLocalEulerAngles({0, 20, 0});
        for (int i = 0; i < pieces; ++i) {
            // With 4 pieces and a goldCnt of 3, Piece0 to Piece2 are shown and Piece3 is hidden.
            make_.Child(m.gold, "Piece" + std::to_string(i))->SetActive(i < goldCnt);
        }
        m.man = m.object->AddComponent<FoodMan>();
        m.man->gold = m.gold;
        m.man->goldParent = m.head;
        m.man->goldCnt = goldCnt;
        return m;
    }

    // Runs the man's disable and then its enable handling at once; callers check the restored
    // state without stepping a frame. The road must already be shown, or the man would not become
    // active in the hierarchy.
    static void Reset(const Man& m) {
        m.object->SetActive(false);
        m.object->SetActive(true);
    }
};

TEST_F(FoodManTest, ChasersCloseInInWorldSpaceAndAllStopOnceOneTouchesTheAnt) {
    SceneObject* road = make_.Hidden("Road");
    // The yaws 180, 90 and 0 differ so that the heading check below proves each man was turned
    // toward the ant.
    std::vector<Man> men{AddMan(road, {3, 0, 10}), AddMan(road, {-4, 0, 20}, 90),
                         AddMan(road, {0, 0, 30}, 0)};
    road->SetActive(true);
    Frames(1);

    for (const Man& m : men) m.man->KillAnt(ant);
    for (const Man& m : men) {
        EXPECT_TRUE(m.anim->GetBool("IsRun"));
        EXPECT_FALSE(m.gold->ActiveInHierarchy());
    }
    // Each frame closes the frame time's share of the remaining distance, toward the ant,
    // whatever way the man stood.
    std::vector<Vec3> before;
    // The expected values assume the ant at the origin: scaling a position by 1 - kFrame is then a
    // step straight toward it, and the negated position is the direction to face.
    for (const Man& m : men) before.push_back(m.object->Position());
    Frames(1);
    for (size_t i = 0; i < men.size(); ++i) {
        ExpectNear(men[i].object->Position(), before[i] * (1 - kFrame));
        ExpectNear(men[i].object->Forward(), glm::normalize(-men[i].object->Position()), 1e-3f);
    }

    // Only the second man is touched. He attacks at once and clears isTarget, a static flag shared
    // by every man; the other two notice it when their own routines next run.
    men[1].object->SendTriggerEnter(*antCol);
    EXPECT_TRUE(men[1].anim->IsTriggerSet("IsAttack"));
    EXPECT_FALSE(men[1].anim->GetBool("IsRun"));
    EXPECT_FALSE(FoodMan::isTarget.Get());
    EXPECT_TRUE(men[0].anim->GetBool("IsRun")) << "the others stop at their next step";

    Frames(1);
    std::vector<Vec3> stopped;
    for (const Man& m : men) {
        EXPECT_FALSE(m.anim->GetBool("IsRun"));
        // The chase routine has ended, not merely paused, so nothing is left that could move the
        // man later.
        EXPECT_EQ(m.man->RunningRoutineCount(), 0);
        stopped.push_back(m.object->Position());
    }
    Frames(10);
    // A tolerance of 0 demands that the men do not drift at all over the ten frames.
    for (size_t i = 0; i < men.size(); ++i) ExpectNear(men[i].object->Position(), stopped[i], 0);

    Reset(men[2]);
    EXPECT_TRUE(FoodMan::isTarget.Get()) << "enabling any food man puts the chase on again";
}

// Touching the ant is not enough for an attack. A man fresh from creation ignores the contact and
// leaves isTarget on, while one that was sent by KillAnt, or has been disabled once, attacks and
// clears it.
TEST_F(FoodManTest, TheAttackNeedsAChaseOrAnEarlierDisable) {
    enum class Before { Nothing, Disabled, Chased };
    struct Case {
        const char* what;
        Before before;
        bool attacks;
    };
    for (const Case& c : {Case{"fresh from creation", Before::Nothing, false},
                          Case{"disabled once", Before::Disabled, true},
                          Case{"sent by a death zone", Before::Chased, true}}) {
        SCOPED_TRACE(c.what);
        SceneObject* road = make_.Hidden("Road");
        Man m = AddMan(road, {0, 0, 5});
        road->SetActive(true);
        Frames(1);
        // The reset enables the man again, which also turns isTarget on, so the false expected
        // below can only come from the attack.
        if (c.before == Before::Disabled) Reset(m);
        if (c.before == Before::Chased) m.man->KillAnt(ant);

        m.object->SendTriggerEnter(*antCol);
        EXPECT_EQ(m.anim->IsTriggerSet("IsAttack"), c.attacks);
        EXPECT_EQ(FoodMan::isTarget.Get(), !c.attacks);
        EXPECT_TRUE(m.object->ActiveSelf());
        // Each row gets its own road and man, because an earlier disable or chase would change how
        // the same man answers the next contact.
        engine::Destroy(road);
        Frames(1);
    }
}

TEST_F(FoodManTest, GiantLevelRaisedTwiceRunsTheManAwayOnce) {
    SceneObject* road = make_.Hidden("Road");
    Man m = AddMan(road, {10, 0, 40});
    Man hidden = AddMan(road, {-10, 0, 40});
    road->SetActive(true);
    // Hidden before the event is raised, so this man shows whether listening stops on disable.
    hidden.object->SetActive(false);
    Frames(1);

    hub->giantLevel.Raise();
    // Both values are drawn at random within the limits checked below; they are kept so that the
    // second raise can be shown to change neither.
    const float speed = m.man->speed;
    const float dir = m.man->dir;
    EXPECT_GE(speed, 1.3f);
    EXPECT_LE(speed, 1.6f);
    EXPECT_GE(dir, -15.0f);
    EXPECT_LE(dir, 15.0f);
    EXPECT_TRUE(m.man->isRun);
    EXPECT_FALSE(m.man->isKiller);
    EXPECT_TRUE(m.anim->GetBool("IsGiant"));
    // The gold changes parent at once, but reaches its new local pose only over the following 0.2
    // s, which is why that pose is checked at the end.
    EXPECT_EQ(m.gold->Parent(), m.head);
    EXPECT_FALSE(hidden.man->isRun) << "a man that is not shown does not listen";

    hub->giantLevel.Raise();
    EXPECT_EQ(m.man->speed, speed);
    EXPECT_EQ(m.man->dir, dir);
    // A second routine would move the man twice a frame, so the repeated event must not start one.
    EXPECT_EQ(m.man->RunningRoutineCount(), 1);

    // One step a frame of exactly `speed` along its heading, whatever the frame time.
    const Vec3 before = m.object->Position();
    // One step of three times the usual length. If the movement were scaled by time, the man would
    // cover three times the distance.
    engine_.Step(kFrame * 3);
    // The heading is measured from +z toward +x. With speed 1.5 and dir 15, a step would be about
    // 0.388 in x and 1.449 in z.
    const float rad = glm::radians(dir);
    ExpectNear(m.object->Position() - before, Vec3(std::sin(rad), 0, std::cos(rad)) * speed);

    Frames(FramesFor(0.2));
    ExpectNear(m.gold->LocalPosition(), {0.03f, 0.352f, 0.257f});
    ExpectSameRotation(m.gold->LocalRotation(), engine::EulerToQuat({0, -90, 30}));
}

TEST_F(FoodManTest, ARunnerTurnsBackAtTheRoadEdge) {
    struct Case {
        const char* what;
        float startX;
    };
    for (const Case& c : {Case{"crossing x 70", 69.0f}, Case{"crossing x -70", -69.0f},
                          Case{"already beyond 70", 80.0f}}) {
        SCOPED_TRACE(c.what);
        SceneObject* road = make_.Hidden("Road");
        Man m = AddMan(road, {0, 0, 0});
        road->SetActive(true);
        // Raising the event draws a random speed and heading, so the fixed values below have to be
        // set after it.
        hub->giantLevel.Raise();
        // Heading toward the nearer edge, at a known speed.
        m.man->speed = 1.5f;
        m.man->dir = c.startX > 0 ? 15.0f : -15.0f;
        m.object->SetLocalPosition({c.startX, 0, 0});

        std::vector<float> xs;
        std::vector<float> zs;
        for (int frame = 0; frame < 12; ++frame) {
            Frames(1);
            xs.push_back(m.object->LocalPosition().x);
            zs.push_back(m.object->LocalPosition().z);
        }
        // About 0.388 a frame. From 69 the man passes 70 on the third frame at about 70.16, turns
        // on the fourth back to about 69.78, and is near 66.67 after twelve.
        const float stepX = 1.5f * std::sin(glm::radians(15.0f));
        const float stepZ = 1.5f * std::cos(glm::radians(15.0f));
        // Turning only negates dir, and cos(15) equals cos(-15), so the man keeps moving forward
        // by the same amount whichever way he drifts.
        for (size_t i = 1; i < zs.size(); ++i) EXPECT_NEAR(zs[i] - zs[i - 1], stepZ, kNear);
        if (c.startX == 80.0f) {
            // Flips every frame: x swings between two values.
            for (size_t i = 0; i < xs.size(); ++i) {
                // The edge is tested before each move and the turn is a plain sign change. From 80
                // the first frame goes to about 79.61, which is still beyond 70, so the next frame
                // turns him again and returns him to 80.
                EXPECT_NEAR(xs[i], i % 2 == 0 ? 80 - stepX : 80, kNear) << "frame " << i;
            }
        } else {
            // Mirrors the left edge onto the right one, so both crossings share the same checks.
            const float sign = c.startX > 0 ? 1.0f : -1.0f;
            float furthest = 0;
            for (float x : xs) furthest = std::max(furthest, sign * x);
            EXPECT_GT(furthest, 70.0f);
            // Because the edge is tested on every frame, the overshoot can be no more than one
            // sideways step.
            EXPECT_LE(furthest, 70.0f + stepX + kNear);
            EXPECT_LT(sign * xs.back(), 70.0f) << "it comes back onto the road";
            EXPECT_EQ(m.man->dir, -sign * 15.0f);
        }
        engine::Destroy(road);
        Frames(1);
    }
}

TEST_F(FoodManTest, AKnockAwayAndAResetBringTheManBackStanding) {
    SceneObject* road = make_.Hidden("Road");
    Man m = AddMan(road, {3, 0, 5}, 180, /*pieces=*/4, /*goldCnt=*/3);
    road->SetActive(true);
    Frames(1);
    const Vec3 startPosition = m.object->Position();
    const engine::Quat startRotation = m.object->Rotation();
    // The rest pose is taken before the hit, as the reset must bring back exactly this pose under
    // the hand.
    const Vec3 goldRestPosition = m.gold->LocalPosition();
    const engine::Quat goldRestRotation = m.gold->LocalRotation();
    auto* rb = m.object->GetComponent<engine::RigidBody>();
    auto* col = m.object->GetComponent<engine::CapsuleCollider>();

    // The grown ant at x 1 runs in: the point 20 units behind it.
    const Vec3 exPos{1, 0, -20};
    m.man->CollisionAnt(exPos);
    EXPECT_FALSE(col->Enabled());
    // The three pieces are hidden one by one while the gold object that holds them stays active.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(m.gold->Child(i)->ActiveSelf()) << "piece " << i;
    EXPECT_FALSE(m.gold->Child(3)->ActiveSelf()) << "a piece beyond goldCnt is not touched";
    EXPECT_TRUE(m.gold->ActiveSelf());
    EXPECT_TRUE(m.object->Child(2)->ActiveSelf());
    EXPECT_TRUE(m.object->Child(3)->ActiveSelf());
    EXPECT_FALSE(rb->isKinematic);
    // An impulse of 900 from (2 x (exPos.x - x), exPos.y, exPos.z), radius 300, lifted 40.
    const Vec3 blast{2 * (exPos.x - startPosition.x), exPos.y, exPos.z};
    // The blast point is (-4, 0, -20). Lowering it by 40 gives the direction (7, 40, 25) before
    // normalizing, so the man is thrown mostly upward.
    const Vec3 direction = glm::normalize(startPosition - (blast - Vec3(0, 40, 0)));
    // The falloff uses the distance to the point before it is lowered: about 25.96 of 300 leaves
    // 900 x 0.9135, or about 822. Taking this directly as velocity assumes a body of mass 1.
    const float strength = 900 * (1 - glm::length(startPosition - blast) / 300);
    ExpectNear(rb->velocity, direction * strength, 1e-2f);

    // A tumble of six plays of 0.2 s, each turning the man by another (100, 100, 100).
    Frames(FramesFor(0.2));
    // The first play ends at the angles (100, 100, 100) themselves, not at those angles added to
    // the yaw of 180 the man started with.
    ExpectSameRotation(m.object->LocalRotation(), engine::EulerToQuat({100, 100, 100}));
    // With the 0.2 s already run this makes 1.2 s, the full length of six plays, so the rotation
    // read next is the final one.
    Frames(FramesFor(1.0));
    const engine::Quat tumbled = m.object->LocalRotation();
    Frames(FramesFor(0.3));
    ExpectSameRotation(m.object->LocalRotation(), tumbled);
    EXPECT_GT(glm::length(m.object->Position() - startPosition), 1.0f) << "thrown by physics";

    // All checks down to the next Frames call run without a step in between, so the enable itself
    // has to restore everything.
    Reset(m);
    ExpectNear(m.object->Position(), startPosition);
    ExpectSameRotation(m.object->Rotation(), startRotation);
    EXPECT_TRUE(rb->isKinematic);
    ExpectNear(rb->velocity, {0, 0, 0}, 0);
    ExpectNear(rb->angularVelocity, {0, 0, 0}, 0);
    EXPECT_TRUE(col->Enabled());
    EXPECT_TRUE(m.object->Child(2)->ActiveSelf()) << "child 2 stays shown";
    EXPECT_FALSE(m.object->Child(3)->ActiveSelf());
    EXPECT_EQ(m.gold->Parent(), m.hand);
    ExpectNear(m.gold->LocalPosition(), goldRestPosition);
    ExpectSameRotation(m.gold->LocalRotation(), goldRestRotation);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.gold->Child(i)->ActiveSelf()) << "piece " << i;
    EXPECT_FALSE(m.gold->Child(3)->ActiveSelf());

    // A leftover velocity or a tumble still running would show up as movement during these frames.
    Frames(5);
    ExpectNear(m.object->Position(), startPosition);
}

TEST_F(FoodManTest, TheEndLineTakesAManOffTheRoadWithItsGoldBackInHand) {
    enum class State { Standing, Chasing, Running };
    for (State state : {State::Standing, State::Chasing, State::Running}) {
        SCOPED_TRACE(static_cast<int>(state));
        SceneObject* road = make_.Hidden("Road");
        Man m = AddMan(road, {0, 0, 50});
        road->SetActive(true);
        Frames(1);
        const Vec3 goldRest = m.gold->LocalPosition();
        // The states leave the gold in different places: a chase hides it and a run hangs it on
        // the head. The end line has to undo both, and must also cope with a man who was just
        // standing.
        if (state == State::Chasing) m.man->KillAnt(ant);
        if (state == State::Running) hub->giantLevel.Raise();
        Frames(3);

        m.object->SendTriggerEnter(*strangerCol);
        EXPECT_TRUE(m.object->ActiveSelf()) << "other tags do nothing";
        m.object->SendTriggerEnter(*endLineCol);
        EXPECT_FALSE(m.object->ActiveSelf());
        EXPECT_EQ(m.gold->Parent(), m.hand);
        EXPECT_TRUE(m.gold->ActiveSelf());
        // Checked before any further frame, so the gold is back in the hand within the contact
        // itself.
        ExpectNear(m.gold->LocalPosition(), goldRest);
        EXPECT_EQ(m.man->RunningRoutineCount(), 0);

        // The gold's lift into the running pose does not carry on once the man is gone.
        Frames(FramesFor(0.3));
        ExpectNear(m.gold->LocalPosition(), goldRest);
        engine::Destroy(road);
        Frames(1);
    }
}

TEST_F(FoodManTest, ABadLayoutIsReportedAtCreationAndNeverCrashes) {
    SceneObject* road = make_.Hidden("Road");
    Man tooMuchGold = AddMan(road, {0, 0, 5}, 180, /*pieces=*/2, /*goldCnt=*/1);
    // Changed while the road is still hidden, so creation sees a count of 3 against only 2 pieces.
    tooMuchGold.man->goldCnt = 3;
    SceneObject* bare = make_.Child(road, "Bare");
    auto* bareMan = bare->AddComponent<FoodMan>();
    road->SetActive(true);

    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *tooMuchGold.object, "goldCnt 3"));
    // Each part the bare man lacks must be named in an error on that object; stopping at the first
    // one missing would fail the later rows.
    for (const char* missing : {"Animator", "RigidBody", "CapsuleCollider", "gold is not set",
                                "goldParent", "children 2 and 3"}) {
        EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *bare, missing)) << missing;
    }
    // Every entry point used in these tests is now called on a man without any of its parts. None
    // may crash, and the end line must still hide him.
    bareMan->KillAnt(ant);
    hub->giantLevel.Raise();
    bareMan->CollisionAnt({0, 0, 0});
    bare->SendTriggerEnter(*antCol);
    bare->SendTriggerEnter(*endLineCol);
    EXPECT_FALSE(bare->ActiveSelf());
    // Gives any routine those calls may have started the chance to run.
    Frames(3);
}

TEST_F(FoodManTest, WithoutAnEventHubTheManSaysSoOnce) {
    // The hub has to be gone before the man is created and first enabled. The fixture's hub
    // pointer must not be used after this.
    engine::Destroy(&hub->Object());
    Frames(1);
    SceneObject* road = make_.Hidden("Road");
    Man m = AddMan(road, {0, 0, 5});
    road->SetActive(true);
    Reset(m);
    Reset(m);
    int errors = 0;
    for (const std::string& text : log_.Texts(engine::LogLevel::Error)) {
        if (text.find(m.object->Path()) != std::string::npos &&
            text.find("EventManager") != std::string::npos)
            ++errors;
    }
    // Showing the road and the two resets enable the man three times, yet only one error may name
    // both his path and the EventManager.
    EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace actors_test
