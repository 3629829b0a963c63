#include "engine/physics/shapes.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

namespace engine {
namespace {

// Added to the absolute rotation terms of the box test: when two edges are nearly parallel
// their cross product is nearly zero and rounding could otherwise fake a separating axis.
constexpr float kParallelSlack = 1e-6f;
// Relative widening of the quick rejections: far above float rounding, far below any gap
// that matters.
constexpr float kQuickRejectSlack = 1.0f + 1e-4f;

// Point and segment in the box's own frame, centred on the box.
Vec3 ToBoxFrame(const WorldShape& box, Vec3 world) {
    // The dot products are coordinates in the box's frame only while its axes are unit length and
    // perpendicular; scaled axes would distort the distances measured there.
    const Vec3 d = world - box.center;
    return {glm::dot(d, box.axes[0]), glm::dot(d, box.axes[1]), glm::dot(d, box.axes[2])};
}

float SquaredDistanceToBoxInFrame(Vec3 local, Vec3 half) {
    // Clamping gives the box point nearest to the input, so a point inside yields zero. For half
    // sizes of 1, the point (3, 0, 2) leaves (2, 0, 1), a squared distance of 5.
    const Vec3 outside = local - glm::clamp(local, -half, half);
    return glm::dot(outside, outside);
}

// Slab test of the segment p..q against the box [-half, half].
bool SegmentCrossesBoxInFrame(Vec3 p, Vec3 q, Vec3 half) {
    const Vec3 d = q - p;
    // The part of the segment inside all slabs so far, as fractions of its length. From x = -3 to
    // x = 1 against a half size of 1, the x slab narrows it to 0.5..1.
    float enter = 0.0f;
    float leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to this slab never crosses its planes, so it is either inside for its
        // whole length or misses the box; dividing by its tiny extent would be unstable.
        if (std::abs(d[i]) < 1e-12f) {
            if (p[i] < -half[i] || p[i] > half[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t1 = (-half[i] - p[i]) * inv;
        float t2 = (half[i] - p[i]) * inv;
        // A segment running towards the negative side meets the far plane first, so the two
        // crossings are put in order.
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

WorldShape WorldShape::Sphere(Vec3 center, float radius) {
    WorldShape s;
    s.kind = ShapeKind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

WorldShape WorldShape::Capsule(Vec3 a, Vec3 b, float radius) {
    WorldShape s;
    s.kind = ShapeKind::Capsule;
    s.center = (a + b) * 0.5f;
    s.segmentA = a;
    s.segmentB = b;
    s.radius = radius;
    return s;
}

Aabb WorldShape::Bounds() const {
    switch (kind) {
        case ShapeKind::Box:
            return BoxBounds(center, axes, half);
        case ShapeKind::Sphere:
            return {center - Vec3(radius), center + Vec3(radius)};
        case ShapeKind::Capsule:
            return {glm::min(segmentA, segmentB) - Vec3(radius),
                    glm::max(segmentA, segmentB) + Vec3(radius)};
    }
    return {};
}

float SquaredDistancePointSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    // A segment of zero length would divide by zero, so it is treated as the point a.
    float t = length2 > 0.0f ? glm::dot(p - a, ab) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vec3 d = p - (a + ab * t);
    return glm::dot(d, d);
}

float SquaredDistanceSegments(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    const Vec3 d1 = q1 - p1;
    const Vec3 d2 = q2 - p2;
    const Vec3 r = p1 - p2;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    // Compared with squared lengths, so a segment no longer than about 1e-6 is handled as a point;
    // this keeps a and e out of the divisions below when they are nearly zero.
    constexpr float kPoint = 1e-12f;
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kPoint && e <= kPoint) return glm::dot(r, r);
    if (a <= kPoint) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kPoint) {
            // The second segment is a point here, so t stays 0 and p2 is projected onto the first
            // segment.
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments: any s gives a closest pair once t is clamped below.
            s = denom > 1e-9f * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            // The point on the second segment's line closest to the chosen s, which may lie past
            // either end.
            t = (b * s + f) / e;
            // Once t is clamped to an end, the earlier s no longer fits and is solved again for
            // that end. For (0,0,0)-(4,0,0) and (1,1,0)-(2,2,0), s is first 0 and t is -1; with t
            // at 0, s becomes 0.25 and the squared distance 1, where the old s would give 2.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(d, d);
}

// Separating axis test over the 15 candidate axes of two oriented boxes.
bool BoxesOverlap(const WorldShape& a, const WorldShape& b) {
    float R[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // R holds b's axes in a's frame, so every projection below comes from these nine
            // products and t.
            R[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::abs(R[i][j]) + kParallelSlack;
        }
    }
    const Vec3 d = b.center - a.center;
    const float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
    const Vec3& ea = a.half;
    const Vec3& eb = b.half;

    for (int i = 0; i < 3; ++i) {
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        // The boxes are apart on this axis if their centres are further apart than both half
        // extents together. Aligned cubes of half size 1 overlap at a centre distance of 2 and are
        // separate at 3.
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        // The centre offset is known in a's frame, so R projects it onto b's axis.
        const float dist = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::abs(dist) > ra + eb[j]) return false;
    }
    // Axis a_i x b_j, with (i, i1, i2) and (j, j1, j2) cyclic.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // An edge along a_i is perpendicular to this axis and adds nothing, so two terms per
            // box are enough. The axis is not normalised, but its length scales the radii and the
            // distance alike, so the comparison holds.
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            const float dist = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::abs(dist) > ra + rb) return false;
        }
    }
    return true;
}

bool SphereBoxOverlap(const WorldShape& sphere, const WorldShape& box) {
    const Vec3 local = ToBoxFrame(box, sphere.center);
    return SquaredDistanceToBoxInFrame(local, box.half) <= sphere.radius * sphere.radius;
}

bool SpheresOverlap(const WorldShape& a, const WorldShape& b) {
    const Vec3 d = a.center - b.center;
    const float reach = a.radius + b.radius;
    return glm::dot(d, d) <= reach * reach;
}

bool CapsuleSphereOverlap(const WorldShape& capsule, const WorldShape& sphere) {
    const float reach = capsule.radius + sphere.radius;
    return SquaredDistancePointSegment(sphere.center, capsule.segmentA, capsule.segmentB) <=
           reach * reach;
}

bool CapsulesOverlap(const WorldShape& a, const WorldShape& b) {
    const float reach = a.radius + b.radius;
    return SquaredDistanceSegments(a.segmentA, a.segmentB, b.segmentA, b.segmentB) <= reach * reach;
}

// When the segment misses the box, the closest box point to it lies at a segment end or on a
// box edge (a face only ties with one of those), so the ends and the twelve edges decide.
bool CapsuleBoxOverlap(const WorldShape& capsule, const WorldShape& box) {
    const Vec3 p = ToBoxFrame(box, capsule.segmentA);
    const Vec3 q = ToBoxFrame(box, capsule.segmentB);
    const Vec3 h = box.half;
    const float r = capsule.radius;
    // The capsule lies in the box around its segment grown by the radius: most candidates
    // that pass the world boxes are told apart here, in the box's frame, without the edges.
    // The reach is widened a little so that rounding never turns away what the exact test
    // below would find touching.
    for (int i = 0; i < 3; ++i) {
        const float reach = (h[i] + r) * kQuickRejectSlack;
        if (std::min(p[i], q[i]) > reach || std::max(p[i], q[i]) < -reach) return false;
    }
    const float r2 = r * r;
    if (SquaredDistanceToBoxInFrame(p, h) <= r2 || SquaredDistanceToBoxInFrame(q, h) <= r2) {
        return true;
    }
    if (SegmentCrossesBoxInFrame(p, q, h)) return true;
    if (capsule.radius <= 0.0f) return false;
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            Vec3 from(0.0f);
            from[u] = (corner & 1) ? h[u] : -h[u];
            from[v] = (corner & 2) ? h[v] : -h[v];
            Vec3 to = from;
            from[axis] = -h[axis];
            to[axis] = h[axis];
            if (SquaredDistanceSegments(p, q, from, to) <= r2) return true;
        }
    }
    return false;
}

// The mixed tests take their shapes in a fixed order, so arguments are swapped where needed and
// the result does not depend on which shape comes first.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
    switch (a.kind) {
        case ShapeKind::Box:
            switch (b.kind) {
                case ShapeKind::Box:
                    return BoxesOverlap(a, b);
                case ShapeKind::Sphere:
                    return SphereBoxOverlap(b, a);
                case ShapeKind::Capsule:
                    return CapsuleBoxOverlap(b, a);
            }
            break;
        case ShapeKind::Sphere:
            switch (b.kind) {
                case ShapeKind::Box:
                    return SphereBoxOverlap(a, b);
                case ShapeKind::Sphere:
                    return SpheresOverlap(a, b);
                case ShapeKind::Capsule:
                    return CapsuleSphereOverlap(b, a);
            }
            break;
        case ShapeKind::Capsule:
            switch (b.kind) {
                case ShapeKind::Box:
                    return CapsuleBoxOverlap(a, b);
                case ShapeKind::Sphere:
                    return CapsuleSphereOverlap(a, b);
                case ShapeKind::Capsule:
                    return CapsulesOverlap(a, b);
            }
            break;
    }
    return false;
}

}  // namespace engine
