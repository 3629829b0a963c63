#pragma once
// The physics module for game code: colliders, rigid bodies, the world, and the short forms
// below that reach the running engine's world.

#include <cstdint>
#include <vector>

#include "engine/math/types.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace engine {

namespace Physics {

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// The mask bit of one layer (0 to 31); outside that range, a warning and an empty mask.
uint32_t LayerMask(int layer);

// See PhysicsWorld::OverlapBox.
int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
               std::vector<Collider*>& out);
void SyncTransforms();

}  // namespace Physics

// Makes BoxCollider, SphereCollider, CapsuleCollider and RigidBody known to scene files and
// template copies, with their fields. Safe to call more than once.
void RegisterPhysicsTypes();

}  // namespace engine
