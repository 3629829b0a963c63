// The physics components in the type registry: scene data reads their fields and template
// copies keep them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/registry.hpp"
#include "tests/engine/physics/physics_fixture.hpp"

namespace engine::test {
namespace {

// Checks that physics components can be filled in and cloned through their type information. One
// test makes a CapsuleCollider from its registry entry, looks up each JSON key as a field and lets
// that field write the value into the raw object. The other clones an inactive template, then
// steps the world to see that the clone takes part. The reader used for loading throws on an
// object reference, so a field that asked for one would fail the test.
class NoReferences : public FieldReader {
  public:
    SceneObject* ResolveObject(const nlohmann::json&) override {
        throw FieldError("no references here");
    }
};

class PhysicsTypes : public PhysicsTest {
  protected:
    PhysicsTypes() { RegisterPhysicsTypes(); }
};

TEST_F(PhysicsTypes, SceneDataSetsTheFieldsByName) {
    const TypeInfo* info = Registry::Find("CapsuleCollider");
    ASSERT_NE(info, nullptr);
    auto made = info->makeComponent();
    // Fields write through an untyped pointer, which selfOf supplies; made still owns the
    // component and must outlive it.
    void* self = info->selfOf(made.get());
    NoReferences reader;
    const nlohmann::json data = {
        {"isTrigger", true}, {"center", {0, 1, 2}}, {"radius", 0.3}, {"height", 4}, {"axis", 2}};
    for (const auto& [name, value] : data.items()) {
        const FieldInfo* field = info->FindField(name);
        ASSERT_NE(field, nullptr) << name;
        // Whole JSON numbers must convert too: the height 4 is read back as 4.0f.
        field->read(self, value, reader);
    }
    const auto& capsule = static_cast<const CapsuleCollider&>(*made);
    EXPECT_TRUE(capsule.isTrigger);
    EXPECT_EQ(capsule.center, Vec3(0, 1, 2));
    EXPECT_FLOAT_EQ(capsule.radius, 0.3f);
    EXPECT_FLOAT_EQ(capsule.height, 4.0f);
    EXPECT_EQ(capsule.axis, 2);
    for (const char* type : {"BoxCollider", "SphereCollider", "RigidBody"}) {
        EXPECT_NE(Registry::Find(type), nullptr) << type;
    }
}

TEST_F(PhysicsTypes, TemplateCopiesKeepShapesBodiesAndEnabledFlags) {
    SceneObject* tmpl = engine.CreateObject("food template");
    tmpl->SetActive(false);
    auto* box = tmpl->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->center = {0, 0.5f, 0};
    box->size = {2, 1, 0.5f};
    auto* sphere = tmpl->AddComponent<SphereCollider>();
    sphere->radius = 3;
    sphere->SetEnabled(false);
    auto* body = tmpl->AddComponent<RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    body->mass = 4;

    // The quaternion takes w first, so this is no rotation: the copied box is centred at (0, 0.5,
    // 10), exactly where the pickup goes.
    SceneObject* copy = engine.Instantiate(*tmpl, Vec3(0, 0, 10), Quat(1, 0, 0, 0));
    copy->SetActive(true);
    const auto* copiedBox = copy->GetComponent<BoxCollider>();
    ASSERT_NE(copiedBox, nullptr);
    EXPECT_TRUE(copiedBox->isTrigger);
    EXPECT_EQ(copiedBox->center, Vec3(0, 0.5f, 0));
    EXPECT_EQ(copiedBox->size, Vec3(2, 1, 0.5f));
    const auto* copiedSphere = copy->GetComponent<SphereCollider>();
    EXPECT_FLOAT_EQ(copiedSphere->radius, 3.0f);
    EXPECT_FALSE(copiedSphere->Enabled());
    const auto* copiedBody = copy->GetComponent<RigidBody>();
    EXPECT_TRUE(copiedBody->isKinematic);
    EXPECT_FALSE(copiedBody->useGravity);
    EXPECT_FLOAT_EQ(copiedBody->mass, 4.0f);

    // The copy joins the world: the template does not, being inactive.
    Static("pickup", {0, 0.5f, 10}, {1, 1, 1}, false);
    Steps(1);
    // The disabled sphere still counts as a collider.
    EXPECT_EQ(World().ColliderCount(), 3u);  // the copy's box and sphere, and the pickup
    // The copy keeps the template's name and has no recorder, so only the pickup's side is logged.
    EXPECT_EQ(log, EntryLog{"pickup<food template"});
}

}  // namespace
}  // namespace engine::test
