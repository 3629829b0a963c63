/*
 * Tests rendering components through a real Engine: how a MeshRenderer moves between the library's
 * shared material and its own instance, which lens values make a Camera warn when its object is
 * activated, and which component values reach an instantiated copy. A renderer refers to its
 * material by name, so the tests define entries in the engine's MaterialLibrary and compare
 * addresses as well as values, which tells a shared material from a copied one. Where warnings are
 * checked, the LogCapture is created after the setup and just before the step under test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_types.hpp"

namespace engine {
namespace {

const Vec4 kRed{1, 0, 0, 1};
const Vec4 kBlue{0, 0, 1, 1};
const Vec4 kWhite{1, 1, 1, 1};

class RenderMaterial : public testing::Test {
  protected:
    // Setting the name needs no matching library entry: the unknown-name test passes "Missing"
    // here and expects its one warning later, from SharedMaterial.
    MeshRenderer& MakeRenderer(const std::string& name, const std::string& material) {
        auto* renderer = e.CreateObject(name)->AddComponent<MeshRenderer>();
        renderer->SetMaterialName(material);
        return *renderer;
    }

    Engine e;
    // Must stay below `e`: members are initialised in declaration order, and this initialiser
    // already calls into the engine.
    MaterialLibrary& library = e.GetService<MaterialLibrary>();
};

TEST_F(RenderMaterial, InstanceIsMadeOnceAndLeavesTheSharedMaterialUntouched) {
    Material& coin = library.Define("Coin");
    coin.color = kRed;
    // A named colour is held apart from `color`. Giving the two different values shows that the
    // instance copies both and mixes up neither.
    coin.SetColor("_EmissionColor", kBlue);
    coin.texture = "coin.png";
    coin.mainTextureScale = {2, 3};
    MeshRenderer& tinted = MakeRenderer("A", "Coin");
    // Shares the name "Coin" with the first renderer, to show that an instance belongs to one
    // renderer and not to the material name.
    MeshRenderer& plain = MakeRenderer("B", "Coin");

    Material& instance = tinted.InstanceMaterial();
    EXPECT_NE(&instance, &coin);
    EXPECT_EQ(instance.name, "Coin (Instance)");
    EXPECT_EQ(instance.color, kRed);
    EXPECT_EQ(instance.GetColor("_EmissionColor"), kBlue);
    EXPECT_EQ(instance.texture, "coin.png");
    EXPECT_EQ(instance.mainTextureScale, Vec2(2, 3));

    // Both colours are swapped on the instance, so a write that leaked into the shared material
    // would fail the checks on `coin`, and a second copy made by the next call would lose the
    // edit.
    instance.color = kBlue;
    instance.SetColor("_EmissionColor", kRed);
    EXPECT_EQ(&tinted.InstanceMaterial(), &instance);
    EXPECT_EQ(tinted.InstanceMaterial().color, kBlue);
    EXPECT_EQ(coin.color, kRed);
    EXPECT_EQ(coin.GetColor("_EmissionColor"), kBlue);
    EXPECT_EQ(&tinted.SharedMaterial(), &coin);
    EXPECT_EQ(&tinted.DrawnMaterial(), &instance);
    EXPECT_EQ(&plain.DrawnMaterial(), &coin);
    EXPECT_FALSE(plain.HasInstanceMaterial());
}

TEST_F(RenderMaterial, ChangingTheSharedMaterialDropsTheInstance) {
    library.Define("Coin").color = kRed;
    library.Define("Gem").color = kBlue;
    MeshRenderer& renderer = MakeRenderer("A", "Coin");
    // White is neither Coin's red nor Gem's blue, so an instance that outlived the rename would be
    // recognised by its colour.
    renderer.InstanceMaterial().color = kWhite;

    renderer.SetMaterialName("Gem");

    EXPECT_FALSE(renderer.HasInstanceMaterial());
    EXPECT_EQ(renderer.DrawnMaterial().color, kBlue);
    // Comes last because InstanceMaterial creates an instance when there is none. The new one
    // starts from Gem's blue, not from the white edit.
    EXPECT_EQ(renderer.InstanceMaterial().color, kBlue);
}

TEST_F(RenderMaterial, UnknownNameWarnsOnceAndGivesAWhiteDefault) {
    library.Define("Coin").color = kRed;
    MeshRenderer& renderer = MakeRenderer("Pickup", "Missing");
    LogCapture log;

    // Two lookups with one expected warning: the default is kept in the library under the missing
    // name, so the second call and Get("Missing") reach the same object.
    Material& first = renderer.SharedMaterial();
    Material& second = renderer.SharedMaterial();

    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.color, kWhite);
    EXPECT_EQ(&library.Get("Missing"), &first);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"MeshRenderer on /Pickup: material \"Missing\" is not in "
                                       "the material library; using a white default"});
    // Find answers an unknown name with null, where Get and SharedMaterial hand out a default.
    EXPECT_EQ(library.Find("Nowhere"), nullptr);
    EXPECT_EQ(library.Get("Coin").color, kRed);
}

TEST(RenderCamera, ReportsUnusableLensDataWhenEnabled) {
    struct Case {
        float fieldOfView, nearClip, farClip;
        std::vector<std::string> warnings;
    };
    // The accepted ranges exclude their ends: angles 0 and 180 both warn, and so does farClip 5
    // with nearClip 5. The first row is valid and expects no warning.
    const std::vector<Case> cases = {
        {60, 0.3f, 1000, {}},
        {0, 0.3f, 1000, {"Camera on /Cam: fieldOfView 0 is outside (0, 180) degrees"}},
        {180, 0.3f, 1000, {"Camera on /Cam: fieldOfView 180 is outside (0, 180) degrees"}},
        {60, 0, 1000, {"Camera on /Cam: nearClip 0 must be above 0"}},
        {60, 5, 5, {"Camera on /Cam: farClip 5 must be beyond nearClip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fieldOfView << " " << c.nearClip << " " << c.farClip);
        Engine e;
        SceneObject* object = e.CreateObject("Cam");
        // The object is inactive while the camera is added and filled in, so the check made on
        // activation sees the case's values and not the defaults.
        object->SetActive(false);
        auto* camera = object->AddComponent<Camera>();
        camera->fieldOfView = c.fieldOfView;
        camera->nearClip = c.nearClip;
        camera->farClip = c.farClip;
        LogCapture log;
        object->SetActive(true);
        EXPECT_EQ(log.Texts(LogLevel::Warning), c.warnings);
    }
}

TEST(RenderTemplateCopy, KeepsRegisteredFieldValues) {
    RegisterRenderTypes();
    Engine e;
    e.GetService<MaterialLibrary>().Define("Coin");
    SceneObject* original = e.CreateObject("Coin");
    auto* renderer = original->AddComponent<MeshRenderer>();
    renderer->mesh = "coin_mesh";
    renderer->SetMaterialName("Coin");
    // Gives the original an instance that differs from the shared Coin, so that the copy can be
    // shown not to inherit it.
    renderer->InstanceMaterial().color = kBlue;
    auto* camera = original->AddComponent<Camera>();
    camera->backgroundColor = kRed;
    camera->fieldOfView = 45;
    camera->nearClip = 0.1f;
    camera->farClip = 250;
    camera->depth = 2;
    auto* light = original->AddComponent<Light>();
    light->type = LightType::Point;
    light->color = kBlue;
    light->intensity = 3;
    light->range = 7;

    SceneObject* copy = e.Instantiate(*original);

    auto* renderer2 = copy->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer2, nullptr);
    EXPECT_EQ(renderer2->mesh, "coin_mesh");
    EXPECT_EQ(renderer2->MaterialName(), "Coin");
    EXPECT_FALSE(renderer2->HasInstanceMaterial());
    // The copied name resolves to the library's own Coin, the very object the original shares.
    EXPECT_EQ(&renderer2->DrawnMaterial(), &renderer->SharedMaterial());
    auto* camera2 = copy->GetComponent<Camera>();
    ASSERT_NE(camera2, nullptr);
    EXPECT_EQ(camera2->backgroundColor, kRed);
    EXPECT_EQ(camera2->fieldOfView, 45);
    EXPECT_EQ(camera2->nearClip, 0.1f);
    EXPECT_EQ(camera2->farClip, 250);
    EXPECT_EQ(camera2->depth, 2);
    auto* light2 = copy->GetComponent<Light>();
    ASSERT_NE(light2, nullptr);
    EXPECT_EQ(light2->type, LightType::Point);
    EXPECT_EQ(light2->color, kBlue);
    EXPECT_EQ(light2->intensity, 3);
    EXPECT_EQ(light2->range, 7);
}

}  // namespace
}  // namespace engine
