// Overlap queries, and colliders following their objects' placement.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "tests/engine/physics/physics_fixture.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The identity rotation; the constructor takes w first.
const Quat kNoTurn{1, 0, 0, 0};

class OverlapQuery : public PhysicsTest {
  protected:
    // A ball without an EntryRecorder and without a body. The small default radius keeps balls one
    // unit apart from touching.
    SphereCollider* Ball(std::string name, Vec3 at, int layer = 0, float radius = 0.25f) {
        SceneObject* o = engine.CreateObject(std::move(name));
        o->SetPosition(at);
        o->SetLayer(layer);
        auto* s = o->AddComponent<SphereCollider>();
        s->radius = radius;
        return s;
    }
    // Runs a query and returns the object names in the order the query gave them, so callers can
    // check order as well as content. An object with two matching colliders appears twice.
    std::vector<std::string> Names(Vec3 center, Vec3 half, Quat turn = kNoTurn,
                                   uint32_t mask = Physics::kAllLayers) {
        // If the query appended instead of clearing, the count would not match and the loop below
        // would dereference these nulls.
        std::vector<Collider*> found{nullptr, nullptr};  // left over from elsewhere: cleared
        const int count = Physics::OverlapBox(center, half, turn, mask, found);
        EXPECT_EQ(count, int(found.size()));
        std::vector<std::string> names;
        for (Collider* c : found) names.push_back(c->Object().Name());
        return names;
    }
};

struct MaskCase {
    uint32_t mask;
    // Compared as a vector, so the names must be in the order in which the test creates the balls.
    std::vector<std::string> found;
};

class QueryMask : public OverlapQuery, public ::testing::WithParamInterface<MaskCase> {};

// The balls use both ends of the layer range, 0 and 31. Layer 31 needs the top bit of the 32-bit
// mask, which signed arithmetic could mishandle.
TEST_P(QueryMask, KeepsOnlyTheLayersInTheMask) {
    Ball("default", {0, 0, 0}, 0);
    Ball("food", {0, 0, 0.1f}, 3);
    Ball("obstacle", {0, 0, 0.2f}, 8);
    Ball("last", {0, 0, 0.3f}, 31);
    Steps(1);
    // The query box covers the four balls, so the mask alone decides what is left out.
    EXPECT_EQ(Names({0, 0, 0}, {1, 1, 1}, kNoTurn, GetParam().mask), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, QueryMask,
    ::testing::Values(MaskCase{Physics::kAllLayers, {"default", "food", "obstacle", "last"}},
                      MaskCase{Physics::LayerMask(3), {"food"}},
                      MaskCase{Physics::LayerMask(0) | Physics::LayerMask(8),
                               {"default", "obstacle"}},
                      MaskCase{Physics::LayerMask(31), {"last"}}, MaskCase{0, {}}));

// Shifting a 32-bit value by 32 or by a negative amount is undefined in C++, so such layers must
// be refused before the shift. No engine is needed, hence a plain TEST.
TEST(LayerMask, OutsideTheLayersIsEmptyWithAWarning) {
    LogCapture capture;
    EXPECT_EQ(Physics::LayerMask(32), 0u);
    EXPECT_EQ(Physics::LayerMask(-1), 0u);
    EXPECT_TRUE(capture.Contains(
        LogLevel::Warning, "Physics::LayerMask: layer 32 is outside 0 to 31; the mask is empty"));
}

// Every object lies within the query box, so whatever is absent from the result was left out
// because of its state and not its position.
TEST_F(OverlapQuery, FindsTriggersAndBodiesButNothingOff) {
    Static("solid", {0, 0, 0}, {1, 1, 1}, false);
    Static("trigger", {0, 0, 0.1f}, {1, 1, 1}, true);
    Mover("mover", {0, 0, 0.2f}, {1, 1, 1});
    Static("disabled", {0, 0, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->SetEnabled(false);
    Static("inactive", {0, 0, 0}, {1, 1, 1})->SetActive(false);
    SceneObject* parent = engine.CreateObject("parent");
    // This object and its collider are active themselves; only the parent, switched off below,
    // hides them.
    Recorded("underInactive", {0, 0, 0}, parent)->AddComponent<BoxCollider>();
    parent->SetActive(false);
    SceneObject* doomed = Static("doomed", {0, 0, 0}, {1, 1, 1});
    Steps(1);
    // The component still exists when the query runs, so the query has to skip colliders that are
    // already marked for destruction.
    engine.Destroy(doomed->GetComponent<BoxCollider>());  // goes at the end of the frame
    EXPECT_THAT(Names({0, 0, 0}, {0.5f, 0.5f, 0.5f}), ElementsAre("solid", "trigger", "mover"));
}

TEST_F(OverlapQuery, EachColliderOnceInRegistrationOrder) {
    // A row of balls, one every unit along z (a few with bodies), over a ground trigger far
    // longer than anything else.
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "ball" + std::to_string(i);
        SphereCollider* ball = Ball(name, {0, 0, float(i)});
        // Ball 21 is one of these and lies in the queried range. Colliders with and without a body
        // must therefore be merged into one registration order.
        if (i % 7 == 0) ball->Object().AddComponent<RigidBody>()->isKinematic = true;
        if (i >= 20 && i <= 24) expected.push_back(name);
        // Registered halfway through the row, though it spans z 0 to 1000 and reaches under the
        // whole query.
        if (i == 30) Static("ground", {0, -1, 500}, {10, 1, 1000});
    }
    Steps(2);
    // From z 19.8 to 24.2: balls 20 to 24, never 19 or 25 (0.55 away), and the ground,
    // registered after ball 30.
    std::vector<std::string> found = Names({0, 0, 22}, {0.5f, 1.1f, 2.2f});
    expected.push_back("ground");
    EXPECT_EQ(found, expected);
    // Repeating the query without a step must give the same names in the same order.
    EXPECT_EQ(Names({0, 0, 22}, {0.5f, 1.1f, 2.2f}), found);
}

TEST_F(OverlapQuery, ATurnedBoxMissesWhatOnlyItsCornerRegionCovers) {
    // Both balls are 1.9 from the origin. This one lies along the box's long side, within its half
    // length of 2; the other lies across it, far beyond the half width of 0.25.
    Ball("alongTheBox", {1.34f, 0, -1.34f}, 0, 0.1f);
    Ball("besideTheBox", {1.34f, 0, 1.34f}, 0, 0.1f);
    Steps(1);
    // Turned 45 degrees about y, the box's long local x runs along (1, 0, -1).
    const Quat turn = EulerToQuat({0, 45, 0});
    // The turned box has world bounds of about 1.59 in x and z, and these contain both balls. A
    // query that tested only the bounds would report besideTheBox too.
    EXPECT_THAT(Names({0, 0, 0}, {2, 1, 0.25f}, turn), ElementsAre("alongTheBox"));
    // Unturned, the box reaches just 0.25 along z, and both balls are 1.34 away on that axis.
    EXPECT_THAT(Names({0, 0, 0}, {2, 1, 0.25f}), IsEmpty());
}

TEST_F(OverlapQuery, SeesTheLastStepUntilTransformsAreSynced) {
    SphereCollider* ball = Ball("ball", {0, 0, 0});
    Steps(1);
    // Moving the object does not touch the placement that queries use. That is refreshed by a step
    // or by SyncTransforms, so until then the ball is found at its old position.
    ball->Object().SetPosition({10, 0, 0});
    EXPECT_THAT(Names({0, 0, 0}, {1, 1, 1}), ElementsAre("ball"));
    EXPECT_THAT(Names({10, 0, 0}, {1, 1, 1}), IsEmpty());
    Physics::SyncTransforms();
    EXPECT_THAT(Names({0, 0, 0}, {1, 1, 1}), IsEmpty());
    EXPECT_THAT(Names({10, 0, 0}, {1, 1, 1}), ElementsAre("ball"));
}

// Being switched on is the exception to the delay in the previous test: the collider is placed
// from its object without waiting for a step.
TEST_F(OverlapQuery, ColliderSwitchedOnSinceTheLastStepIsFoundWhereItIsNow) {
    SphereCollider* fresh = Ball("fresh", {5, 0, 0});
    EXPECT_THAT(Names({5, 0, 0}, {1, 1, 1}), ElementsAre("fresh"));  // no step yet
    fresh->Object().SetActive(false);
    // This step runs while the ball is off, so the placement known from x 5 is out of date when
    // the ball comes back at x -5.
    Steps(1);
    fresh->Object().SetPosition({-5, 0, 0});  // placed from a pool, then activated
    fresh->Object().SetActive(true);
    EXPECT_THAT(Names({-5, 0, 0}, {1, 1, 1}), ElementsAre("fresh"));
    EXPECT_THAT(Names({5, 0, 0}, {1, 1, 1}), IsEmpty());
}

TEST_F(OverlapQuery, DestroyedCollidersLeaveTheWorld) {
    SceneObject* a = Static("a", {0, 0, 0}, {1, 1, 1});
    Static("b", {0, 0, 0}, {1, 1, 1});
    Steps(1);
    EXPECT_EQ(World().ColliderCount(), 2u);
    // Queries must leave the collider out at once, while the count is checked only after the next
    // step.
    engine.Destroy(a);
    EXPECT_THAT(Names({0, 0, 0}, {1, 1, 1}), ElementsAre("b"));
    Steps(1);
    EXPECT_EQ(World().ColliderCount(), 1u);
    Static("c", {0, 0, 0}, {1, 1, 1});  // takes the freed place
    Steps(1);
    // c comes last even if it reuses a's storage, so the order follows registration and not the
    // storage position.
    EXPECT_THAT(Names({0, 0, 0}, {1, 1, 1}), ElementsAre("b", "c"));
}

// ---- placement of the shapes ------------------------------------------------------------------

// A collider set up on an object, and a tiny probe box that should or should not touch it.
struct PlacementCase {
    const char* name;
    // Fills a fresh engine with the one collider under test, so the number found is simply hit or
    // miss.
    std::function<void(Engine&)> build;
    Vec3 probe;
    // Whether the probe, a box of half size 0.01 centred on the given point, should touch the
    // shape.
    bool hit;
};

class ShapePlacement : public PhysicsTest, public ::testing::WithParamInterface<PlacementCase> {};

// One step runs between building and probing, so the shape is tested with the placement that a
// step computes.
TEST_P(ShapePlacement, FollowsPositionRotationAndLossyScale) {
    GetParam().build(engine);
    Steps(1);
    std::vector<Collider*> found;
    Physics::OverlapBox(GetParam().probe, {0.01f, 0.01f, 0.01f}, kNoTurn, Physics::kAllLayers,
                        found);
    EXPECT_EQ(found.size(), GetParam().hit ? 1u : 0u);
}

void ScaledSphere(Engine& e) {
    SceneObject* o = e.CreateObject("ball");
    // A sphere stays a sphere: the largest scale by magnitude applies in every direction, giving
    // 0.5 x 3 = 1.5. The probes lie along x and z, whose own scales of 1 and 2 would give other
    // radii.
    o->SetLocalScale({1, -3, 2});  // the radius scales by 3
    o->AddComponent<SphereCollider>()->radius = 0.5f;
}
void ScaledCapsule(Engine& e) {
    SceneObject* o = e.CreateObject("capsule");
    // The height includes the round ends, so the capsule reaches y 3 and -3. The radius takes the
    // larger of the x and z scales, 2, and so it is 1 along z as well.
    o->SetLocalScale({2, 3, 1});  // radius 0.5 x 2 = 1, height 2 x 3 = 6 along y
    auto* c = o->AddComponent<CapsuleCollider>();
    c->radius = 0.5f;
    c->height = 2;
    c->axis = 1;
}
void TurnedCapsule(Engine& e) {
    SceneObject* o = e.CreateObject("capsule");
    // Half the height is 1.5, so the capsule reaches x 1.5, while along z it extends only by its
    // radius, 0.25.
    o->SetEulerAngles({0, 90, 0});  // local z now runs along world x
    auto* c = o->AddComponent<CapsuleCollider>();
    c->radius = 0.25f;
    c->height = 3;
    c->axis = 2;
}
void BoxUnderATurnedScaledParent(Engine& e) {
    SceneObject* parent = e.CreateObject("parent");
    parent->SetEulerAngles({0, 90, 0});
    // Scales the parent's own x, which after the quarter turn lies along world z. The child's
    // offset along the parent's z is therefore not stretched.
    parent->SetLocalScale({2, 1, 1});
    SceneObject* child = e.CreateObject("child", parent);
    child->SetLocalPosition({0, 0, 1});  // one unit along the parent's z: world x + 1
    auto* box = child->AddComponent<BoxCollider>();
    box->size = {1, 2, 4};  // lossy scale (2, 1, 1): 2 along world z, 4 along world x
    // The box spans x -1 to 3, y -0.5 to 1.5 and z -1 to 1 in the world. The raised centre is what
    // puts the probe at y -0.55 outside.
    box->center = {0, 0.5f, 0};
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ShapePlacement,
    ::testing::Values(
        PlacementCase{"SphereRadiusByLargestScaleIn", ScaledSphere, {1.45f, 0, 0}, true},
        PlacementCase{"SphereRadiusByLargestScaleOut", ScaledSphere, {0, 0, 1.55f}, false},
        PlacementCase{"CapsuleHeightByAxisScaleIn", ScaledCapsule, {0, 2.95f, 0}, true},
        PlacementCase{"CapsuleHeightByAxisScaleOut", ScaledCapsule, {0, 3.05f, 0}, false},
        PlacementCase{"CapsuleRadiusByOtherScalesIn", ScaledCapsule, {0.95f, 0, 0}, true},
        PlacementCase{"CapsuleRadiusByOtherScalesOut", ScaledCapsule, {0, 0, 1.05f}, false},
        PlacementCase{"TurnedCapsuleAlongX", TurnedCapsule, {1.45f, 0, 0}, true},
        PlacementCase{"TurnedCapsuleNotAlongZ", TurnedCapsule, {0, 0, 0.3f}, false},
        PlacementCase{"ChildBoxAlongX", BoxUnderATurnedScaledParent, {2.95f, 1.4f, 0}, true},
        PlacementCase{"ChildBoxEndsAlongX", BoxUnderATurnedScaledParent, {3.05f, 0, 0}, false},
        PlacementCase{"ChildBoxAlongZ", BoxUnderATurnedScaledParent, {1, 0, 0.95f}, true},
        PlacementCase{"ChildBoxEndsAlongZ", BoxUnderATurnedScaledParent, {1, 0, 1.05f}, false},
        PlacementCase{"ChildBoxCentreRaised", BoxUnderATurnedScaledParent, {1, -0.55f, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlapQuery, MovingAParentMovesTheCollidersBelowIt) {
    SceneObject* parent = engine.CreateObject("parent");
    SceneObject* child = engine.CreateObject("child", parent);
    child->SetLocalPosition({0, 0, 2});
    child->AddComponent<SphereCollider>();
    Steps(1);
    // Only the parent is written. The child's world position becomes (5, 0, 2), and its collider
    // has to follow although the child itself was not touched.
    parent->SetPosition({5, 0, 0});
    Steps(1);
    EXPECT_THAT(Names({5, 0, 2}, {0.1f, 0.1f, 0.1f}), ElementsAre("child"));
    EXPECT_THAT(Names({0, 0, 2}, {0.1f, 0.1f, 0.1f}), IsEmpty());
}

TEST_F(OverlapQuery, ADeepHierarchyIsFollowedAtEveryLevel) {
    // Twelve levels, each one unit further along x and turned a little: deeper than the
    // placement cache keeps, so the deepest collider is placed from its object directly.
    std::vector<SceneObject*> levels{engine.CreateObject("level0")};
    for (int i = 1; i < 12; ++i) {
        SceneObject* o = engine.CreateObject("level" + std::to_string(i), levels.back());
        o->SetLocalPosition({1, 0, 0});
        levels.push_back(o);
    }
    // One collider is near the top and one at the bottom, so a shallow and a deep placement are
    // checked in the same step.
    levels[3]->AddComponent<SphereCollider>()->radius = 0.1f;
    levels[11]->AddComponent<SphereCollider>()->radius = 0.1f;
    Steps(1);
    EXPECT_THAT(Names({3, 0, 0}, {0.05f, 0.05f, 0.05f}), ElementsAre("level3"));
    EXPECT_THAT(Names({11, 0, 0}, {0.05f, 0.05f, 0.05f}), ElementsAre("level11"));
    levels[0]->SetEulerAngles({0, -90, 0});  // the whole chain now runs along z
    // The scale stretches the offsets of levels 7 to 11, not that of level 6 itself. Level 11
    // therefore lies at 6 + 5 x 2 = 16, while level 3 stays at 3.
    levels[6]->SetLocalScale({2, 2, 2});     // and is twice as long below level 6
    Steps(1);
    // The old position must be empty as well, or a stale placement of the deepest collider would
    // go unnoticed.
    EXPECT_THAT(Names({11, 0, 0}, {0.5f, 0.5f, 0.5f}), IsEmpty());
    EXPECT_THAT(Names({0, 0, 3}, {0.05f, 0.05f, 0.05f}), ElementsAre("level3"));
    EXPECT_THAT(Names({0, 0, 16}, {0.05f, 0.05f, 0.05f}), ElementsAre("level11"));
}

TEST_F(OverlapQuery, ChangedShapeFieldsTakeEffectAtTheNextStep) {
    SphereCollider* ball = Ball("ball", {0, 0, 0}, 0, 0.5f);
    Steps(1);
    // The fields are plain data and nothing is called after writing them, so the step itself has
    // to pick up the change.
    ball->radius = 2;
    ball->center = {0, 1, 0};
    Steps(1);
    // The new top is at 1 + 2 = 3, so the probe at 2.9 touches it. The old ball ended at 0.5, and
    // with only one of the two changes the ball would end at 2 or 1.5.
    EXPECT_THAT(Names({0, 2.9f, 0}, {0.05f, 0.05f, 0.05f}), ElementsAre("ball"));
}

// Three bad fields over three steps must give three warnings in total, not three for each step.
// The object sits under a parent so that the full path appears in the text.
TEST_F(OverlapQuery, BadShapeFieldsWarnOnceWithThePathAndUseSaneValues) {
    LogCapture capture;
    SceneObject* parent = engine.CreateObject("stage");
    SceneObject* o = engine.CreateObject("crate", parent);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = {-1, 2, 3};
    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->axis = 7;
    capsule->radius = -0.5f;
    Steps(3);
    EXPECT_THAT(capture.Texts(LogLevel::Warning),
                ElementsAre("BoxCollider on /stage/crate: size (-1, 2, 3) has a negative or "
                            "non-finite component; using (1, 2, 3)",
                            "CapsuleCollider on /stage/crate: axis 7 is not 0 (x), 1 (y) or 2 "
                            "(z); using 1 (y)",
                            "CapsuleCollider on /stage/crate: radius -0.5 is negative or not a "
                            "number; using 0.5"));
    // Both colliders belong to the crate, hence the name twice. The corrected box is 0.5 wide on
    // either side and the corrected capsule has radius 0.5, so the probe at 0.45 touches both.
    EXPECT_THAT(Names({0.45f, 0, 0}, {0.01f, 0.01f, 0.01f}), ElementsAre("crate", "crate"));
}

TEST_F(OverlapQuery, BadQueryInputIsReportedNotTrusted) {
    Ball("ball", {0, 0, 0});
    Steps(1);
    LogCapture capture;
    // Negative half sizes and, on the next line, a zero quaternion still give a usable box around
    // the ball.
    EXPECT_THAT(Names({0, 0, 0}, {-1, -1, -1}), ElementsAre("ball"));
    EXPECT_THAT(Names({0, 0, 0}, {1, 1, 1}, Quat(0, 0, 0, 0)), ElementsAre("ball"));
    // A NaN size cannot be turned into a box, so nothing is found.
    EXPECT_THAT(Names({0, 0, 0}, {NAN, 1, 1}), IsEmpty());
    // One warning for each of the three bad queries; the capture starts after the step, so only
    // these are counted.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3);
}

}  // namespace
}  // namespace engine::test
