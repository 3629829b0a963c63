#pragma once
// Colliders: trigger and query shapes attached to scene objects.
//
// A collider follows its object's world placement: position, rotation and lossy scale. It
// belongs to the nearest rigid body on its object or above it; colliders of one body never
// meet each other. Colliders join the current engine's physics world when their object is
// first activated and leave it when they are destroyed.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/shapes.hpp"

namespace engine {

class PhysicsWorld;
class RigidBody;

class Collider : public Component {
  public:
    ~Collider() override;

    // A trigger reports entries; two non-trigger colliders never do.
    bool isTrigger = false;
    // In the object's local space (scaled with it).
    Vec3 center{0.0f, 0.0f, 0.0f};

    ShapeKind Kind() const { return kind_; }
    // The nearest rigid body on this object or an ancestor (null for a static collider).
    RigidBody* AttachedBody() const;

  protected:
    explicit Collider(ShapeKind kind) : kind_(kind) {}

  private:
    friend class PhysicsWorld;

    void OnCreate() final;
    void OnEnable() final;

    ShapeKind kind_;
    PhysicsWorld* world_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t sequence_ = 0;  // registration order, for deterministic results
};

class BoxCollider final : public Collider {
  public:
    BoxCollider() : Collider(ShapeKind::Box) {}
    // Full edge lengths in local space.
    Vec3 size{1.0f, 1.0f, 1.0f};
};

// The radius scales with the largest absolute component of the object's lossy scale.
class SphereCollider final : public Collider {
  public:
    SphereCollider() : Collider(ShapeKind::Sphere) {}
    float radius = 0.5f;
};

// A segment along a local axis (0 x, 1 y, 2 z) swept by the radius. The height includes both
// caps; a height below twice the radius leaves a sphere. The height scales with the axis
// component of the lossy scale, the radius with the larger of the other two.
class CapsuleCollider final : public Collider {
  public:
    CapsuleCollider() : Collider(ShapeKind::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;
    int axis = 1;
};

}  // namespace engine
