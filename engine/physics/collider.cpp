/*
 * Ties a collider to the physics world over its life: creation registers it, each enabling queues
 * it for a placement read, and destruction removes it if a world still holds it.
 */
#include "engine/physics/collider.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace engine {

Collider::~Collider() {
    if (world_) world_->Remove(*this);
}

RigidBody* Collider::AttachedBody() const {
    for (const SceneObject* o = &Object(); o; o = o->Parent()) {
        if (RigidBody* body = o->GetComponent<RigidBody>()) return body;
    }
    return nullptr;
}

void Collider::OnCreate() {
    Engine::Current().GetService<PhysicsWorld>().Add(*this);
}

void Collider::OnEnable() {
    if (world_) world_->MarkPending(*this);
}

}  // namespace engine
