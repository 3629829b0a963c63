/*
 * Forwards the short physics calls of game code to the PhysicsWorld service of the current engine,
 * and binds component fields to the names used in content. Without a current engine a query logs
 * an error and reports nothing, while a transform sync silently does nothing. The field names are
 * plain strings beside member pointers, so renaming a member does not rename its field.
 */
#include "engine/physics/physics.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/log/log.hpp"

namespace engine {

namespace Physics {

uint32_t LayerMask(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("Physics::LayerMask: layer " + std::to_string(layer) +
                     " is outside 0 to 31; the mask is empty");
        return 0;
    }
    // The unsigned 1 keeps the shift defined up to layer 31: layer 3 gives 8 and layer 31 gives
    // 0x80000000.
    return 1u << layer;
}

int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
               std::vector<Collider*>& out) {
    if (!Engine::HasCurrent()) {
        Log::Error("Physics::OverlapBox: no engine is running; nothing found");
        // Clears old results, so a caller reusing its vector does not read colliders from an
        // earlier query.
        out.clear();
        return 0;
    }
    return Engine::Current().GetService<PhysicsWorld>().OverlapBox(center, halfExtents, rotation,
                                                                   layerMask, out);
}

void SyncTransforms() {
    if (Engine::HasCurrent()) Engine::Current().GetService<PhysicsWorld>().SyncTransforms();
}

}  // namespace Physics

void RegisterPhysicsTypes() {
    RegisterComponent<BoxCollider>("BoxCollider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("size", &BoxCollider::size);
    RegisterComponent<SphereCollider>("SphereCollider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("radius", &SphereCollider::radius);
    RegisterComponent<CapsuleCollider>("CapsuleCollider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("axis", &CapsuleCollider::axis);
    RegisterComponent<RigidBody>("RigidBody")
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("mass", &RigidBody::mass);
}

}  // namespace engine
