/*
 * Ties a body to the physics world for its lifetime and turns an explosion into one immediate
 * velocity change, leaving the movement itself to the world's next step.
 */
#include "engine/physics/rigid_body.hpp"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"
#include "engine/physics/describe.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

RigidBody::~RigidBody() {
    // A body destroyed before it was registered still has the null it started with and has nothing
    // to remove.
    if (world_) world_->Remove(*this);
}

void RigidBody::OnCreate() {
    Engine::Current().GetService<PhysicsWorld>().Add(*this);
}

void RigidBody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier) {
    if (isKinematic) return;
    auto refuse = [this](const std::string& why) {
        Log::Warning("RigidBody on " + Object().Path() + ": AddExplosionForce " + why +
                     "; the explosion is ignored");
    };
    if (!(radius > 0.0f) || !std::isfinite(radius)) {
        refuse("radius " + physics_text::Describe(radius) + " must be above 0");
        return;
    }
    if (!std::isfinite(force) || !std::isfinite(upwardsModifier) || !std::isfinite(position.x) ||
        !std::isfinite(position.y) || !std::isfinite(position.z)) {
        refuse("force, position or upwards modifier is not finite");
        return;
    }
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        refuse("needs a mass above 0, not " + physics_text::Describe(mass));
        return;
    }
    const Vec3 at = Object().Position();
    const float distance = glm::length(at - position);
    // At the radius or beyond, the strength below would be zero or negative, and a negative one
    // would pull the body in.
    if (distance >= radius) return;
    // With force 500, radius 10 and distance 4 the strength is 300, so a mass of 2 gains a speed
    // of 150.
    const float strength = force * (1.0f - distance / radius);
    const Vec3 away = at - (position - Vec3(0.0f, upwardsModifier, 0.0f));
    const float length = glm::length(away);
    const Vec3 direction = length > 1e-6f ? away / length : Vec3(0.0f, 1.0f, 0.0f);
    velocity += direction * (strength / mass);
}

}  // namespace engine
