/*
 * Checks how SceneObject placement combines through parents: positions, directions, scale, sibling
 * order and reparenting. Each test builds a small hierarchy by hand with round numbers and quarter
 * or half-quarter turns, so the expected world values can be worked out on paper.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/math/rotation.hpp"

namespace engine::test {
namespace {

// Compares component by component with a tolerance, because rotations leave small rounding errors
// that exact equality would reject.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class Transforms : public ::testing::Test {
  protected:
    Engine engine;
};

TEST_F(Transforms, WorldPlacementComposesThroughParents) {
    SceneObject* parent = engine.CreateObject("parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});
    SceneObject* child = engine.CreateObject("child", parent);
    child->SetLocalPosition({0, 0, 1});

    // Yaw 90 turns the child's forward offset to world right, doubled by the parent's scale.
    ExpectNear(child->Position(), {12, 0, 0});
    ExpectNear(child->Forward(), {1, 0, 0});
    ExpectNear(parent->InverseTransformPoint(child->Position()), {0, 0, 1});
    // A vector takes the parent's rotation and scale but not its position, giving length 2. A
    // direction takes the rotation alone and keeps length 1.
    ExpectNear(parent->TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(parent->TransformDirection({0, 0, 1}), {1, 0, 0});

    child->SetPosition({10, 5, 0});
    // Relative to the parent at (10, 0, 0) the new position is (0, 5, 0). The yaw leaves y alone
    // and the scale of 2 halves it to 2.5.
    ExpectNear(child->LocalPosition(), {0, 2.5f, 0});
}

TEST_F(Transforms, TranslateInSelfSpaceUsesRotationOnly) {
    // The giant ant at scale 60 must still run 250 units a second.
    SceneObject* ant = engine.CreateObject("ant");
    ant->SetLocalScale({60, 60, 60});
    ant->SetLocalEulerAngles({0, 90, 0});
    ant->Translate({0, 0, 250.0f / 60});
    // One frame's step of about 4.17 units is turned to world x. Had the scale of 60 been applied,
    // the object would have moved 250 units at once.
    ExpectNear(ant->Position(), {250.0f / 60, 0, 0});
    ant->Translate({0, 1, 0}, Space::World);
    ExpectNear(ant->Position(), {250.0f / 60, 1, 0});
}

TEST_F(Transforms, LossyScaleUnderRotatedParents) {
    SceneObject* parent = engine.CreateObject("parent");
    parent->SetLocalScale({2, 1, 1});
    SceneObject* child = engine.CreateObject("child", parent);
    child->SetLocalEulerAngles({0, 90, 0});
    SceneObject* grandchild = engine.CreateObject("grandchild", child);
    grandchild->SetLocalScale({1, 3, 1});
    // The child's own x axis lies along the parent's z, which the parent does not stretch.
    ExpectNear(child->LossyScale(), {1, 1, 2});
    // The child's z axis lies along the parent's stretched x, hence the 2 in z. The grandchild has
    // no rotation of its own, so its local y scale of 3 multiplies straight in.
    ExpectNear(grandchild->LossyScale(), {1, 3, 2});
}

TEST_F(Transforms, ReparentingKeepsWorldPlacementOrLocalValues) {
    SceneObject* a = engine.CreateObject("a");
    a->SetLocalPosition({5, 0, 0});
    a->SetLocalEulerAngles({0, 45, 0});
    SceneObject* b = engine.CreateObject("b");
    b->SetLocalPosition({1, 2, 3});

    b->SetParent(a, /*keepWorld=*/true);
    ExpectNear(b->Position(), {1, 2, 3});
    // Detaching with the world placement kept makes b's local position (1, 2, 3) again, which the
    // next call must carry over unchanged.
    b->SetParent(nullptr, true);
    b->SetParent(a, /*keepWorld=*/false);
    ExpectNear(b->LocalPosition(), {1, 2, 3});
    EXPECT_EQ(a->Child(0), b);
    // An index outside the range, negative ones included, yields null.
    EXPECT_EQ(a->Child(1), nullptr);
    EXPECT_EQ(a->Child(-1), nullptr);
}

TEST_F(Transforms, SiblingOrderAndReparentingIntoADescendantIsRefused) {
    SceneObject* holder = engine.CreateObject("holder");
    SceneObject* x = engine.CreateObject("x", holder);
    SceneObject* y = engine.CreateObject("y", holder);
    SceneObject* z = engine.CreateObject("z", holder);
    // The order becomes z, x, y, which puts x at index 1.
    z->SetAsFirstSibling();
    EXPECT_EQ(holder->Child(0), z);
    EXPECT_EQ(x->SiblingIndex(), 1);
    // An index past the end is clamped to the last place, so the order becomes z, y, x.
    x->SetSiblingIndex(99);
    EXPECT_EQ(holder->Child(2), x);
    EXPECT_EQ(y->SiblingIndex(), 1);
    // y is a child of holder, so accepting this would close a loop in the hierarchy. The call
    // leaves holder at the root.
    holder->SetParent(y);
    EXPECT_EQ(holder->Parent(), nullptr);
}

TEST_F(Transforms, EulerReadBackAndLookAt) {
    SceneObject* statue = engine.CreateObject("statue");
    statue->SetEulerAngles({0, -195, 0});
    // -195 degrees is read back as -195 + 360 = 165.
    ExpectNear(statue->EulerAngles(), {0, 165, 0}, 1e-3f);
    statue->SetLocalPosition({0, 0, 0});
    statue->LookAt({0, 0, -10});
    ExpectNear(statue->Forward(), {0, 0, -1});
}

}  // namespace
}  // namespace engine::test
