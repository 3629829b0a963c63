// The world placement cache: every read after a change anywhere above must give what a walk
// from the root gives, whatever was read (and so cached) before the change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"
#include "engine/math/rotation.hpp"

namespace engine::test {
namespace {

// The placement as the engine composed it before it had a cache: every level's
// translate * rotate * scale, multiplied from the root down.
Mat4 WalkFromRoot(const SceneObject& o) {
    const Mat4 local = glm::translate(Mat4(1.0f), o.LocalPosition()) *
                       glm::mat4_cast(o.LocalRotation()) * glm::scale(Mat4(1.0f), o.LocalScale());
    return o.Parent() ? WalkFromRoot(*o.Parent()) * local : local;
}

Quat RotationFromRoot(const SceneObject& o) {
    return o.Parent() ? glm::normalize(RotationFromRoot(*o.Parent()) * o.LocalRotation())
                      : o.LocalRotation();
}

// Cached and walked agree exactly (a zero's sign aside, which == ignores); the composed
// inverse agrees with a general inverse to rounding.
void ExpectMatchesWalk(const SceneObject& o) {
    SCOPED_TRACE(o.Path());
    const Mat4 walked = WalkFromRoot(o);
    const Mat4& cached = o.LocalToWorld();
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_EQ(cached[c][r], walked[c][r]) << c << "," << r;
    }
    const Vec3 position = o.Parent()
                              ? Vec3(WalkFromRoot(*o.Parent()) * Vec4(o.LocalPosition(), 1.0f))
                              : o.LocalPosition();
    EXPECT_EQ(o.Position(), position);
    EXPECT_EQ(o.Rotation(), RotationFromRoot(o));
    const Mat4 inverse = glm::inverse(walked);
    const Mat4& composed = o.WorldToLocal();
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(composed[c][r], inverse[c][r], 1e-4f);
    }
}

// root > middle > leaf, plus a second root `other`; every object read once, so every cache is
// filled before the change a test makes.
class TransformCache : public ::testing::Test {
  protected:
    void SetUp() override {
        root = engine.CreateObject("root");
        root->SetLocalPosition({1, 2, 3});
        root->SetLocalEulerAngles({0, 30, 0});
        root->SetLocalScale({2, 2, 2});
        middle = engine.CreateObject("middle", root);
        middle->SetLocalPosition({0, 1, 4});
        middle->SetLocalEulerAngles({10, 0, 20});
        middle->SetLocalScale({1, 3, 1});
        leaf = engine.CreateObject("leaf", middle);
        leaf->SetLocalPosition({0.5f, 0, -1});
        other = engine.CreateObject("other");
        other->SetLocalPosition({-5, 0, 10});
        other->SetLocalEulerAngles({0, -90, 0});
        ReadAll();
    }
    void ReadAll() {
        for (SceneObject* o : {root, middle, leaf, other}) {
            o->LocalToWorld();
            o->WorldToLocal();
            o->Rotation();
        }
    }
    void ExpectAllMatchWalks() {
        for (SceneObject* o : {root, middle, leaf, other}) ExpectMatchesWalk(*o);
    }

    Engine engine;
    SceneObject* root = nullptr;
    SceneObject* middle = nullptr;
    SceneObject* leaf = nullptr;
    SceneObject* other = nullptr;
};

TEST_F(TransformCache, ALocalChangeAboveReachesEveryCachedObjectBelow) {
    struct Change {
        std::string what;
        void (*apply)(SceneObject& root, SceneObject& middle);
    };
    const std::vector<Change> changes = {
        {"root position",
         [](SceneObject& r, SceneObject&) {
             r.SetLocalPosition({7, 0, 0});
         }},
        {"root rotation",
         [](SceneObject& r, SceneObject&) {
             r.SetLocalEulerAngles({0, 0, 45});
         }},
        {"root scale",
         [](SceneObject& r, SceneObject&) {
             r.SetLocalScale({1, 0.5f, 4});
         }},
        {"middle scale",
         [](SceneObject&, SceneObject& m) {
             m.SetLocalScale({2, 2, 0.25f});
         }},
        {"middle world position",
         [](SceneObject&, SceneObject& m) {
             m.SetPosition({3, 3, 3});
         }},
        {"middle world rotation",
         [](SceneObject&, SceneObject& m) {
             m.SetRotation(EulerToQuat({5, 6, 7}));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(*root, *middle);
        ExpectAllMatchWalks();
    }
}

TEST_F(TransformCache, OnlyTheStaleObjectsAreReadAgainAndInAnyOrder) {
    // The leaf is read first after the change: it must bring its parents up to date itself.
    middle->SetLocalPosition({0, -2, 0});
    ExpectMatchesWalk(*leaf);
    // A second change while the leaf is still stale must reach it too.
    root->SetLocalScale({3, 1, 1});
    middle->SetLocalEulerAngles({0, 90, 0});
    ExpectMatchesWalk(*leaf);
    ExpectAllMatchWalks();
}

TEST_F(TransformCache, AnInverseReadAloneStaysInStepWithTheWorldPlacement) {
    // Only the inverses are read between changes, so the forward caches stay stale meanwhile.
    root->SetLocalPosition({0, 0, 0});
    leaf->WorldToLocal();
    root->SetLocalScale({0.5f, 0.5f, 0.5f});
    leaf->WorldToLocal();
    middle->SetLocalPosition({2, 2, 2});
    ExpectMatchesWalk(*leaf);
}

TEST_F(TransformCache, ReparentingMovesTheSubtreeIntoItsNewParentsSpace) {
    const Vec3 leafWorld = leaf->Position();
    middle->SetParent(other, /*keepWorld=*/true);
    ExpectAllMatchWalks();
    EXPECT_NEAR(glm::length(leaf->Position() - leafWorld), 0.0f, 1e-4f);

    middle->SetParent(root, /*keepWorld=*/false);
    ExpectAllMatchWalks();
    middle->SetParent(nullptr, /*keepWorld=*/false);
    ExpectAllMatchWalks();
    EXPECT_EQ(middle->Position(), middle->LocalPosition());
    // A change of the old parent no longer reaches the moved subtree; the new one's does.
    const Mat4 before = leaf->LocalToWorld();
    root->SetLocalPosition({100, 0, 0});
    EXPECT_EQ(leaf->LocalToWorld(), before);
    middle->SetParent(other, false);
    other->SetLocalScale({5, 5, 5});
    ExpectAllMatchWalks();
}

TEST_F(TransformCache, DeactivatedObjectsFollowChangesMadeWhileInactive) {
    middle->SetActive(false);
    root->SetLocalPosition({-3, 4, 0});
    middle->SetLocalScale({0.5f, 1, 1});
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    ExpectMatchesWalk(*leaf);
    middle->SetActive(true);
    root->SetLocalEulerAngles({0, 180, 0});
    ExpectAllMatchWalks();
}

TEST_F(TransformCache, ADestroyedChildIsLeftOutOnceFreed) {
    SceneObject* doomed = engine.CreateObject("doomed", middle);
    doomed->SetLocalPosition({1, 1, 1});
    doomed->LocalToWorld();
    engine.Destroy(doomed);
    // Still in memory until the end of the frame: changes above may reach it meanwhile.
    root->SetLocalPosition({0, 9, 0});
    engine.Step(1.0f / 60);
    EXPECT_EQ(middle->ChildCount(), 1);
    root->SetLocalPosition({0, -9, 0});
    ExpectAllMatchWalks();
}

TEST_F(TransformCache, VersionsMoveOnWithEveryRealChangeOnly) {
    const uint32_t placement = leaf->PlacementVersion();
    const uint32_t hierarchy = leaf->HierarchyVersion();
    // The same bits again change nothing.
    root->SetLocalPosition(root->LocalPosition());
    middle->SetLocalRotation(middle->LocalRotation());
    leaf->SetLocalScale(leaf->LocalScale());
    EXPECT_EQ(leaf->PlacementVersion(), placement);

    // A change above moves the leaf's version on, also while the leaf is stale (not read).
    root->SetLocalPosition({0, 0, 1});
    const uint32_t afterFirst = leaf->PlacementVersion();
    EXPECT_NE(afterFirst, placement);
    leaf->LocalToWorld();
    root->SetLocalPosition({0, 0, 2});
    EXPECT_NE(leaf->PlacementVersion(), afterFirst);
    EXPECT_EQ(leaf->HierarchyVersion(), hierarchy);

    // A root's own writes count even when nothing reads its cache.
    const uint32_t rootVersion = other->PlacementVersion();
    other->SetLocalPosition({1, 0, 0});
    other->SetLocalPosition({2, 0, 0});
    EXPECT_EQ(other->PlacementVersion(), rootVersion + 2);

    middle->SetParent(other, false);
    EXPECT_NE(leaf->HierarchyVersion(), hierarchy);
}

TEST_F(TransformCache, WorldWritesUnderAFlattenedParentStayFinite) {
    middle->SetLocalScale({1, 0, 1});
    leaf->SetPosition({4, 5, 6});
    const Vec3 local = leaf->LocalPosition();
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
    // The axes that are not flattened still land where asked.
    middle->SetLocalScale({1, 1, 1});
    root->SetLocalScale({1, 1, 1});
    root->SetLocalEulerAngles({0, 0, 0});
    middle->SetLocalEulerAngles({0, 0, 0});
    leaf->SetPosition({4, 5, 6});
    const Vec3 world = leaf->Position();
    EXPECT_NEAR(world.x, 4, 1e-4f);
    EXPECT_NEAR(world.y, 5, 1e-4f);
    EXPECT_NEAR(world.z, 6, 1e-4f);
}

}  // namespace
}  // namespace engine::test
