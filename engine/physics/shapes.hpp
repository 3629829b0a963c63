#pragma once
// Collision shapes placed in the world, and the exact overlap tests between them.
//
// Every test treats the shapes as closed sets: two shapes that only touch overlap. That keeps
// the discrete trigger rule simple to state (a mover meets a trigger whenever their combined
// length along the motion is at least the move per step) and makes touching tiles report.

#include <cmath>
#include <cstdint>

#include <glm/mat3x3.hpp>

#include "engine/math/types.hpp"

namespace engine {

enum class ShapeKind : uint8_t { Box, Sphere, Capsule };

struct Aabb {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};

// One coordinate by axis number; glm's own indexing goes through a switch.
inline float Coord(const Vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Without branches (glm::abs compares and branches, which mispredicts on mixed signs).
inline Vec3 Abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// All six comparisons, without a branch between them: whether two boxes overlap is seldom
// predictable from the last answer.
inline bool Overlaps(const Aabb& a, const Aabb& b) {
    return (a.min.x <= b.max.x) & (b.min.x <= a.max.x) & (a.min.y <= b.max.y) &
           (b.min.y <= a.max.y) & (a.min.z <= b.max.z) & (b.min.z <= a.max.z);
}

// The box around a turned box: each axis adds its share of the half extents.
inline Aabb BoxBounds(Vec3 center, const glm::mat3& axes, Vec3 half) {
    const Vec3 extent = Abs(axes[0]) * half.x + Abs(axes[1]) * half.y + Abs(axes[2]) * half.z;
    return {center - extent, center + extent};
}

// One shape in world space. A box uses center, axes (unit columns) and half; a sphere uses
// center and radius; a capsule is the segment from segmentA to segmentB swept by radius.
struct WorldShape {
    ShapeKind kind = ShapeKind::Sphere;
    Vec3 center{0.0f};
    glm::mat3 axes{1.0f};
    Vec3 half{0.0f};
    Vec3 segmentA{0.0f};
    Vec3 segmentB{0.0f};
    float radius = 0.0f;

    static WorldShape Box(Vec3 center, const glm::mat3& axes, Vec3 half) {
        return {ShapeKind::Box, center, axes, half};
    }
    static WorldShape Sphere(Vec3 center, float radius);
    static WorldShape Capsule(Vec3 a, Vec3 b, float radius);

    Aabb Bounds() const;
};

// Exact overlap of any two shapes.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

// The pairwise tests behind ShapesOverlap.
bool BoxesOverlap(const WorldShape& a, const WorldShape& b);
bool SphereBoxOverlap(const WorldShape& sphere, const WorldShape& box);
bool SpheresOverlap(const WorldShape& a, const WorldShape& b);
bool CapsuleBoxOverlap(const WorldShape& capsule, const WorldShape& box);
bool CapsuleSphereOverlap(const WorldShape& capsule, const WorldShape& sphere);
bool CapsulesOverlap(const WorldShape& a, const WorldShape& b);

// Squared distances used by the tests above.
float SquaredDistancePointSegment(Vec3 p, Vec3 a, Vec3 b);
float SquaredDistanceSegments(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);

}  // namespace engine
