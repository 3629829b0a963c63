// Rigid body motion: gravity, velocity and spin of dynamic bodies, kinematic bodies left alone,
// and explosion impulses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "tests/engine/physics/physics_fixture.hpp"

namespace engine::test {
namespace {

constexpr float kG = 9.81f;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Adds a plain body maker to the fixture. Its bodies are dynamic and have no collider, so contacts
// play no part unless a test adds one.
class BodyMotion : public PhysicsTest {
  protected:
    RigidBody* Body(Vec3 at) {
        SceneObject* o = engine.CreateObject("body");
        o->SetPosition(at);
        return o->AddComponent<RigidBody>();
    }
};

// The order within a step is visible in the result. After 50 steps the drop is 9.81 x 0.0004 x
// 1275 = 5.003, while moving before accelerating would give 4.807, far outside the tolerance.
TEST_F(BodyMotion, GravityIntegratesVelocityFirstThenPosition) {
    RigidBody* body = Body({0, 10, 0});
    const int n = 50;
    Steps(n);
    // Semi-implicit Euler: y_n = y_0 - g dt^2 n (n + 1) / 2 (explicit Euler would give n - 1).
    const float expected = 10.0f - kG * kStep * kStep * float(n * (n + 1)) / 2.0f;
    EXPECT_NEAR(body->Object().Position().y, expected, 1e-3f);
    EXPECT_NEAR(body->velocity.y, -kG * kStep * n, 1e-3f);
    ExpectNear(World().Gravity(), {0, -kG, 0});
}

TEST_F(BodyMotion, WithoutGravityTheVelocityCarriesOn) {
    RigidBody* body = Body({1, 2, 3});
    body->useGravity = false;
    body->velocity = {2, 0, -1};
    // At 0.02 a step, velocity (2, 0, -1) moves the body by (1, 0, -0.5).
    Steps(25);  // half a second
    ExpectNear(body->Object().Position(), {2, 2, 2.5f});
    ExpectNear(body->velocity, {2, 0, -1});
}

TEST_F(BodyMotion, AngularVelocityIsInRadiansPerSecondAboutAWorldAxis) {
    RigidBody* body = Body({0, 0, 0});
    body->useGravity = false;
    // Over half a second this is a quarter turn. Taken as degrees it would be a turn of about 1.6
    // degrees, and the check would fail.
    body->angularVelocity = {0, 3.14159265f, 0};  // half a turn a second about up
    Steps(25);
    // A quarter turn about y takes forward to right.
    ExpectNear(body->Object().Forward(), {1, 0, 0}, 1e-3f);
}

TEST_F(BodyMotion, ATransformWriteIsWhereTheNextStepStartsFrom) {
    RigidBody* body = Body({0, 0, 0});
    body->useGravity = false;
    body->velocity = {0, 0, 5};
    Steps(4);
    // The four steps have brought the body to z 0.4. The write discards that, so one more step
    // ends at z 0.1 and not at 0.5.
    body->Object().SetPosition({10, 0, 0});
    Steps(1);
    ExpectNear(body->Object().Position(), {10, 0, 5 * kStep});
}

TEST_F(BodyMotion, AKinematicBodyKeepsItsVelocityButIsNotMovedByIt) {
    RigidBody* body = Body({1, 1, 1});
    body->isKinematic = true;
    body->velocity = {3, 0, 0};
    Steps(10);
    ExpectNear(body->Object().Position(), {1, 1, 1});
    ExpectNear(body->velocity, {3, 0, 0});  // no gravity added either
}

// Gravity is on for both bodies, so one that was still simulated would sink by about 0.22 in ten
// steps.
TEST_F(BodyMotion, BodiesOffDoNotMove) {
    RigidBody* disabled = Body({0, 5, 0});
    disabled->SetEnabled(false);
    RigidBody* inactive = Body({0, 5, 0});
    inactive->Object().SetActive(false);
    Steps(10);
    ExpectNear(disabled->Object().Position(), {0, 5, 0});
    ExpectNear(inactive->Object().Position(), {0, 5, 0});
}

// ---- explosions -----------------------------------------------------------------------------

struct Blast {
    // Becomes the test's name suffix, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    Vec3 body;
    float mass;
    float force;
    Vec3 at;
    float radius;
    // How far the blast point is lowered when the push direction is worked out; it does not affect
    // the falloff.
    float upwards;
    Vec3 velocity;  // what the body moves with afterwards
};

class Explosion : public BodyMotion, public ::testing::WithParamInterface<Blast> {};

// The velocity changes during the call itself, so no step is run. The change in speed is force x
// (1 - distance / radius) / mass.
TEST_P(Explosion, PushesAwayWithLinearFalloff) {
    const Blast b = GetParam();
    RigidBody* body = Body(b.body);
    body->mass = b.mass;
    body->AddExplosionForce(b.force, b.at, b.radius, b.upwards);
    ExpectNear(body->velocity, b.velocity);
}

// For NearTheCentre, 0.6 of radius 6 leaves 0.9 of the force, a speed of 9. For
// UpwardsModifierLifts, half of 10 is 5, and along (3, 4, 0) / 5 that gives (3, 4, 0).
INSTANTIATE_TEST_SUITE_P(
    Physics, Explosion,
    ::testing::Values(
        // Distance 3 of radius 6: half the force.
        Blast{"HalfWay", {3, 0, 0}, 1, 10, {0, 0, 0}, 6, 0, {5, 0, 0}},
        Blast{"HeavierBodyMovesLess", {3, 0, 0}, 2, 10, {0, 0, 0}, 6, 0, {2.5f, 0, 0}},
        Blast{"NearTheCentre", {0, 0, -0.6f}, 1, 10, {0, 0, 0}, 6, 0, {0, 0, -9}},
        // The direction starts 4 below the point, (3, 4, 0) away; the falloff uses the real
        // distance, 3.
        Blast{"UpwardsModifierLifts", {3, 0, 0}, 1, 10, {0, 0, 0}, 6, 4, {3, 4, 0}},
        Blast{"AtThePointStraightUp", {2, 2, 2}, 1, 10, {2, 2, 2}, 6, 0, {0, 10, 0}},
        Blast{"AtTheRadiusNothing", {6, 0, 0}, 1, 10, {0, 0, 0}, 6, 0, {0, 0, 0}},
        Blast{"BeyondTheRadiusNothing", {0, 7, 0}, 1, 10, {0, 0, 0}, 6, 2, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyMotion, AnExplosionAddsToTheVelocityAlreadyThere) {
    RigidBody* body = Body({0, 0, 4});
    body->velocity = {1, 1, 1};
    // Distance 4 of radius 8 leaves half the force, 4, which is added to the 1 already in z.
    body->AddExplosionForce(8, {0, 0, 0}, 8);
    ExpectNear(body->velocity, {1, 1, 5});
}

TEST_F(BodyMotion, AnExplosionPushesABodyWhoseColliderIsDisabled) {
    RigidBody* body = Body({2, 0, 0});
    body->useGravity = false;
    auto* collider = body->Object().AddComponent<SphereCollider>();
    collider->SetEnabled(false);
    body->AddExplosionForce(10, {0, 0, 0}, 4);
    ExpectNear(body->velocity, {5, 0, 0});
    // The push of 10 x (1 - 2 / 4) = 5 acts for 0.2 seconds, which is one unit along x.
    Steps(10);
    ExpectNear(body->Object().Position(), {3, 0, 0});
}

TEST_F(BodyMotion, AnExplosionLeavesKinematicBodiesAlone) {
    RigidBody* body = Body({2, 0, 0});
    body->isKinematic = true;
    // The same blast gives a dynamic body of mass 1 a speed of 5, so a zero velocity here is due
    // to the kinematic flag.
    body->AddExplosionForce(10, {0, 0, 0}, 4);
    ExpectNear(body->velocity, {0, 0, 0});
}

TEST_F(BodyMotion, BadExplosionInputIsRefusedWithAWarning) {
    // Has to exist before the calls whose warnings it collects.
    LogCapture capture;
    RigidBody* body = Body({1, 0, 0});
    body->AddExplosionForce(10, {0, 0, 0}, 0);
    // The radius was refused while the mass was still valid. Now the mass is bad and the radius
    // good, so each message has a single cause.
    body->mass = 0;
    body->AddExplosionForce(10, {0, 0, 0}, 5);
    ExpectNear(body->velocity, {0, 0, 0});
    // ElementsAre requires exactly these two texts in this order, so an additional or repeated
    // warning fails too.
    EXPECT_THAT(capture.Texts(LogLevel::Warning),
                ::testing::ElementsAre("RigidBody on /body: AddExplosionForce radius 0 must be "
                                       "above 0; the explosion is ignored",
                                       "RigidBody on /body: AddExplosionForce needs a mass above "
                                       "0, not 0; the explosion is ignored"));
}

}  // namespace
}  // namespace engine::test
