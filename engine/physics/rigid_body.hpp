#pragma once
// Rigid bodies: what makes colliders report trigger entries, and the simple motion of
// dynamic objects (gravity, velocity, spin, explosions).
//
// A dynamic body (not kinematic) is moved by the physics world at every fixed step with
// semi-implicit Euler: velocity += gravity * dt, then position += velocity * dt, then the
// rotation turns by angularVelocity * dt. It integrates from wherever its transform is at the
// start of the step, so writing the transform between steps moves it. A kinematic body is
// moved only by its transform; its velocity is kept but never applied. Neither kind collides
// with anything: the world detects trigger entries only.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"

namespace engine {

class PhysicsWorld;

class RigidBody : public Component {
  public:
    ~RigidBody() override;

    bool isKinematic = false;
    bool useGravity = true;
    // World units per second.
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    // Radians per second about a world-space axis (its direction), the rate its length.
    Vec3 angularVelocity{0.0f, 0.0f, 0.0f};
    float mass = 1.0f;

    // An impulse away from `position`: the direction runs from the explosion point lowered by
    // `upwardsModifier` along y to the body's position; the strength is
    // force * (1 - distance / radius), the distance measured from `position` itself, so it falls
    // off linearly to nothing at the radius. velocity += direction * strength / mass. A body at
    // the explosion point goes straight up. Kinematic bodies are not pushed; the body's
    // colliders do not matter (a body whose colliders are disabled is pushed all the same).
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.0f);

  private:
    friend class PhysicsWorld;

    void OnCreate() final;

    PhysicsWorld* world_ = nullptr;
    uint32_t slot_ = 0;
};

}  // namespace engine
