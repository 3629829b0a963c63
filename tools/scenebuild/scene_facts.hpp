#pragma once
// Small facts about loaded scene objects that the content rules share: activity before the
// scene runs, closeness of vectors and rotations, and world-space boxes of colliders.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>

#include "engine/core/scene_object.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/collider.hpp"

namespace scenebuild {

// Active with all its parents, as the scene file leaves it (the loader does not run moments,
// so this is read from the flags themselves).
inline bool ActiveInScene(const engine::SceneObject& o) {
    for (const engine::SceneObject* at = &o; at; at = at->Parent()) {
        if (!at->ActiveSelf()) return false;
    }
    return true;
}

inline bool Near(engine::Vec3 a, engine::Vec3 b, float eps = 1e-3f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps &&
           std::fabs(a.z - b.z) <= eps;
}

inline bool Identity(engine::Quat q, float eps = 1e-4f) {
    return std::fabs(std::fabs(q.w) - 1.0f) <= eps && std::fabs(q.x) <= eps &&
           std::fabs(q.y) <= eps && std::fabs(q.z) <= eps;
}

// An axis-aligned box in world space.
struct Box {
    static constexpr float kFar = std::numeric_limits<float>::max() / 4;

    engine::Vec3 min{kFar, kFar, kFar};
    engine::Vec3 max{-kFar, -kFar, -kFar};

    bool Empty() const { return min.x > max.x; }
    void Add(engine::Vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Add(const Box& b) {
        if (b.Empty()) return;
        Add(b.min);
        Add(b.max);
    }
    Box Moved(engine::Vec3 by) const { return Box{min + by, max + by}; }
    // The box and where it is after moving by `by`: what a mover sweeps.
    Box Swept(engine::Vec3 by) const {
        Box b = *this;
        b.Add(Moved(by));
        return b;
    }
    bool OverlapsXZ(const Box& b) const {
        return min.x < b.max.x && b.min.x < max.x && min.z < b.max.z && b.min.z < max.z;
    }
};

// The world box around a collider as its object is placed now (centre, size or radius and
// height scaled by the object's placement).
inline Box WorldBox(const engine::Collider& collider) {
    engine::Vec3 half{0.5f, 0.5f, 0.5f};
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
        half = box->size * 0.5f;
    } else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) {
        half = engine::Vec3(sphere->radius);
    } else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&collider)) {
        half = engine::Vec3(capsule->radius);
        half[capsule->axis] = std::max(capsule->radius, capsule->height * 0.5f);
    }
    const engine::Mat4 toWorld = collider.Object().LocalToWorld();
    Box out;
    for (int corner = 0; corner < 8; ++corner) {
        const engine::Vec3 local = collider.center + engine::Vec3((corner & 1) ? half.x : -half.x,
                                                                  (corner & 2) ? half.y : -half.y,
                                                                  (corner & 4) ? half.z : -half.z);
        out.Add(engine::Vec3(toWorld * engine::Vec4(local, 1.0f)));
    }
    return out;
}

}  // namespace scenebuild
