// The exact overlap tests, on cases where the world boxes around the shapes overlap but the
// shapes may not: corners, edges, caps. Each case also runs turned and moved as a whole, which
// must not change the answer.

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/math/rotation.hpp"
#include "engine/physics/shapes.hpp"

namespace engine::test {
namespace {

WorldShape Box(Vec3 center, Vec3 half, Vec3 eulerDegrees = {0, 0, 0}) {
    return WorldShape::Box(center, glm::mat3_cast(EulerToQuat(eulerDegrees)), half);
}

WorldShape Moved(WorldShape s, Quat turn, Vec3 offset) {
    s.center = turn * s.center + offset;
    s.axes = glm::mat3_cast(turn) * s.axes;
    s.segmentA = turn * s.segmentA + offset;
    s.segmentB = turn * s.segmentB + offset;
    return s;
}

// Two long boxes with diamond cross-sections, one along x, one along z above it: no face of
// either separates them, only the axis across both edges (y) does. Their edges are 0.1414
// from each centre, so they meet when the gap is below 0.2828.
WorldShape RidgeAlongX() {
    return Box({0, 0, 0}, {2, 0.1f, 0.1f}, {45, 0, 0});
}
WorldShape RidgeAlongZ(float height) {
    return Box({0, height, 0}, {0.1f, 0.1f, 2}, {0, 0, 45});
}

struct ShapeCase {
    const char* name;
    WorldShape a;
    WorldShape b;
    bool overlap;
};

class ShapeOverlap : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeOverlap, AnswersTheSameInAnyPlacementAndOrder) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap);
    EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap);
    // Turned about an oblique axis: the world boxes of the two shapes now overlap in every
    // case, so only the exact test can tell.
    const Quat turn = glm::angleAxis(0.7f, glm::normalize(Vec3(1, 2, 0.5f)));
    const WorldShape a = Moved(c.a, turn, {10, -3, 7});
    const WorldShape b = Moved(c.b, turn, {10, -3, 7});
    EXPECT_EQ(ShapesOverlap(a, b), c.overlap);
}

const WorldShape kUnitBox = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});

INSTANTIATE_TEST_SUITE_P(
    Physics, ShapeOverlap,
    ::testing::Values(
        ShapeCase{"BoxesApart", kUnitBox, Box({1.1f, 0, 0}, {0.5f, 0.5f, 0.5f}), false},
        ShapeCase{"BoxesInside", kUnitBox, Box({0.9f, 0.2f, -0.3f}, {0.5f, 0.5f, 0.5f}), true},
        // A box turned 45 degrees towards the other's corner: its face separates them.
        ShapeCase{"TurnedBoxFacingACorner", kUnitBox,
                  Box({1.2f, 1.2f, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 45}), false},
        ShapeCase{"TurnedBoxCornerIn", kUnitBox, Box({1.1f, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 45}),
                  true},
        ShapeCase{"EdgesApart", RidgeAlongX(), RidgeAlongZ(0.30f), false},
        ShapeCase{"EdgesCrossing", RidgeAlongX(), RidgeAlongZ(0.27f), true},

        ShapeCase{"SphereOffACorner", kUnitBox, WorldShape::Sphere({0.7f, 0.7f, 0.7f}, 0.30f),
                  false},
        ShapeCase{"SphereOnACorner", kUnitBox, WorldShape::Sphere({0.7f, 0.7f, 0.7f}, 0.36f), true},
        ShapeCase{"SphereAtATurnedBoxCorner", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 45}),
                  WorldShape::Sphere({0.8f, 0, 0}, 0.1f), true},
        ShapeCase{"SphereBeyondATurnedBoxCorner", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 45}),
                  WorldShape::Sphere({0.85f, 0, 0}, 0.1f), false},
        ShapeCase{"SphereInsideABox", kUnitBox, WorldShape::Sphere({0.1f, 0, 0}, 0.1f), true},

        ShapeCase{"SpheresOverlapping", WorldShape::Sphere({0, 0, 0}, 1),
                  WorldShape::Sphere({0, 0, 1.45f}, 0.5f), true},
        ShapeCase{"SpheresApart", WorldShape::Sphere({0, 0, 0}, 1),
                  WorldShape::Sphere({0.9f, 0.9f, 0.9f}, 0.5f), false},

        ShapeCase{"SphereByTheCap", WorldShape::Capsule({0, -1, 0}, {0, 1, 0}, 0.5f),
                  WorldShape::Sphere({0.6f, 1.4f, 0}, 0.3f), true},
        ShapeCase{"SphereOffTheCap", WorldShape::Capsule({0, -1, 0}, {0, 1, 0}, 0.5f),
                  WorldShape::Sphere({0.7f, 1.5f, 0}, 0.3f), false},
        ShapeCase{"SphereBesideTheBody", WorldShape::Capsule({0, -1, 0}, {0, 1, 0}, 0.5f),
                  WorldShape::Sphere({0.75f, 0.2f, 0}, 0.3f), true},

        ShapeCase{"CapsulesCrossingClose", WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.2f),
                  WorldShape::Capsule({0, 0.39f, -1}, {0, 0.39f, 1}, 0.2f), true},
        ShapeCase{"CapsulesCrossingApart", WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.2f),
                  WorldShape::Capsule({0, 0.41f, -1}, {0, 0.41f, 1}, 0.2f), false},
        ShapeCase{"CapsulesSideBySide", WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.2f),
                  WorldShape::Capsule({0.5f, 0.3f, 0}, {3, 0.3f, 0}, 0.2f), true},
        ShapeCase{"CapsulesEndToEnd", WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.2f),
                  WorldShape::Capsule({1.3f, 0, 0}, {3, 0, 0}, 0.2f), true},
        ShapeCase{"CapsulesInLineApart", WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.2f),
                  WorldShape::Capsule({1.5f, 0, 0}, {3, 0, 0}, 0.2f), false},

        // A capsule along z past a box edge: only the edge decides (0.283 away).
        ShapeCase{"CapsuleAlongAnEdgeApart", kUnitBox,
                  WorldShape::Capsule({0.7f, 0.7f, -2}, {0.7f, 0.7f, 2}, 0.25f), false},
        ShapeCase{"CapsuleAlongAnEdgeTouching", kUnitBox,
                  WorldShape::Capsule({0.7f, 0.7f, -2}, {0.7f, 0.7f, 2}, 0.30f), true},
        // Skew to the edge, passing its middle 0.283 away.
        ShapeCase{"CapsuleAcrossAnEdgeApart", kUnitBox,
                  WorldShape::Capsule({1.7f, -0.3f, 0}, {-0.3f, 1.7f, 0}, 0.25f), false},
        ShapeCase{"CapsuleAcrossAnEdgeTouching", kUnitBox,
                  WorldShape::Capsule({1.7f, -0.3f, 0}, {-0.3f, 1.7f, 0}, 0.30f), true},
        ShapeCase{"CapsuleThroughABox", kUnitBox,
                  WorldShape::Capsule({-2, 0.1f, 0}, {2, 0.1f, 0}, 0.01f), true},
        ShapeCase{"CapsuleEndInABox", kUnitBox,
                  WorldShape::Capsule({0.2f, 0.2f, 0.2f}, {3, 3, 3}, 0.01f), true},
        ShapeCase{"CapsuleCapReachingAFace", kUnitBox,
                  WorldShape::Capsule({0, 3, 0}, {0, 5, 0}, 2.6f), true},
        ShapeCase{"CapsuleCapShortOfAFace", kUnitBox,
                  WorldShape::Capsule({0, 3, 0}, {0, 5, 0}, 2.4f), false},
        ShapeCase{"CapsuleOffACorner", kUnitBox,
                  WorldShape::Capsule({0.8f, 0.8f, 0.8f}, {2, 2, 2}, 0.5f), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Exactly representable placements, where touching is exact: it counts as overlapping.
TEST(ShapeTouching, CountsAsOverlapping) {
    EXPECT_TRUE(ShapesOverlap(kUnitBox, Box({1, 0, 0}, {0.5f, 0.5f, 0.5f})));
    EXPECT_TRUE(ShapesOverlap(kUnitBox, WorldShape::Sphere({0, 0.75f, 0}, 0.25f)));
    EXPECT_TRUE(
        ShapesOverlap(WorldShape::Sphere({0, 0, 0}, 1), WorldShape::Sphere({0, 1.5f, 0}, 0.5f)));
    EXPECT_TRUE(ShapesOverlap(WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.25f),
                              WorldShape::Capsule({1.5f, 0, 0}, {3, 0, 0}, 0.25f)));
    EXPECT_TRUE(ShapesOverlap(kUnitBox, WorldShape::Capsule({0, 1, -2}, {0, 1, 2}, 0.5f)));
    EXPECT_FALSE(ShapesOverlap(kUnitBox, WorldShape::Capsule({0, 1, -2}, {0, 1, 2}, 0.4375f)));
}

TEST(ShapeBounds, EncloseTurnedShapesTightly) {
    const Aabb box = Box({1, 0, 0}, {1, 0.5f, 0.5f}, {0, 0, 90}).Bounds();
    EXPECT_NEAR(box.min.x, 0.5f, 1e-5f);
    EXPECT_NEAR(box.max.y, 1.0f, 1e-5f);
    const Aabb capsule = WorldShape::Capsule({0, 0, 0}, {2, 2, 0}, 0.5f).Bounds();
    EXPECT_NEAR(capsule.min.x, -0.5f, 1e-6f);
    EXPECT_NEAR(capsule.max.y, 2.5f, 1e-6f);
    EXPECT_NEAR(capsule.max.z, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace engine::test
