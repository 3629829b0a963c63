// The contact sheet of the shipped models: every model of the built content drawn by the
// renderer on the headless GL surface in a neutral turntable scene (a grey ground, one sun,
// the model scaled to fill its tile and seen three-quarters from the front right and above,
// from the side the game's cameras see it from), in the colours of the material the game
// scene draws it with, its name under it. The tiles go into shots/models.png beside this
// test's binary; tools/modelbuild/refresh_sheet.sh copies it to docs/screenshots/models.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/mesh_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "tests/engine/render/ui_frame_rig.hpp"
#include "tools/bot/headless_game.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Rgba8;
using engine::Shot;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using nlohmann::json;

constexpr int kTile = 200;  // the model's square
constexpr int kLabel = 28;  // the strip under it with the name
constexpr int kColumns = 6;
const Vec4 kBackground{0.86f, 0.87f, 0.89f, 1};
const Vec4 kGround{0.74f, 0.75f, 0.77f, 1};
const Vec4 kStrip{0.17f, 0.18f, 0.21f, 1};
// The model, scaled to a bounding sphere of radius 1, seen from this far.
constexpr float kViewDistance = 3.9f;
constexpr float kFieldOfView = 40;

// A colour of the scene notation: "#rrggbb" or [r, g, b(, a)] of 0 to 255.
Vec4 ColourOf(const json& value) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        const unsigned long rgb = std::stoul(text.substr(1, 6), nullptr, 16);
        return Rgba8{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                     static_cast<uint8_t>(rgb), 255}
            .ToFloat();
    }
    return Rgba8{value.at(0).get<uint8_t>(), value.at(1).get<uint8_t>(), value.at(2).get<uint8_t>(),
                 255}
        .ToFloat();
}

// What the built game scene draws each mesh with (its first renderer's material) and how
// those materials are coloured.
struct SceneLooks {
    std::map<std::string, std::string> materialOf;
    std::map<std::string, std::pair<Vec4, Vec4>> colours;  // main and emission colour

    explicit SceneLooks(const fs::path& scene) {
        std::ifstream in(scene);
        const json doc = json::parse(in);
        for (const json& m : doc.at("materials")) {
            Vec4 main = m.contains("color") ? ColourOf(m.at("color")) : Vec4(1);
            const Vec4 emission = m.contains("colors") && m.at("colors").contains("_EmissionColor")
                                      ? ColourOf(m.at("colors").at("_EmissionColor"))
                                      : Vec4(0, 0, 0, 1);
            // A textured material is white under its texture; the sheet has no textures.
            if (m.contains("texture")) main = Vec4(0.36f, 0.36f, 0.4f, 1);
            colours[m.at("name").get<std::string>()] = {main, emission};
        }
        for (const json& o : doc.at("objects")) Walk(o);
    }

  private:
    void Walk(const json& object) {
        for (const json& c : object.value("components", json::array())) {
            if (c.value("type", "") != "MeshRenderer") continue;
            const json fields = c.value("fields", json::object());
            materialOf.emplace(fields.value("mesh", ""), fields.value("material", ""));
        }
        for (const json& child : object.value("children", json::array())) Walk(child);
    }
};

class ModelSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        rig = engine::UiFrameRig::Create(kTile, kTile + kLabel, error);
        ASSERT_TRUE(rig) << error;
        const fs::path content = bot::BuiltContentDir();
        ASSERT_TRUE(rig->LoadUiAtlases(content / "ui", "sprites", "brovik-ui"));
        ASSERT_GE(engine::LoadBuiltModels(e, content), 10u);

        auto* camera = e.CreateObject("Main Camera")->AddComponent<engine::Camera>();
        camera->backgroundColor = kBackground;
        camera->fieldOfView = kFieldOfView;
        camera->nearClip = 0.05f;
        camera->farClip = 50;
        // Under the model's middle (its height is at most 2), so that it stands clear of the
        // name's strip at the bottom of the frame, from the front right.
        const Vec3 target(0, 0.5f, 0);
        const Vec3 eye = target + glm::normalize(Vec3(0.55f, 0.42f, -0.72f)) * kViewDistance;
        camera->Object().SetPosition(eye);
        camera->Object().SetRotation(engine::LookRotation(target - eye));

        engine::SceneObject* sun = e.CreateObject("Sun");
        sun->SetRotation(engine::EulerToQuat({50, -30, 0}));
        sun->AddComponent<engine::Light>();
        auto& settings = e.GetService<engine::RenderSettings>();
        settings.ambientColor = {0.42f, 0.42f, 0.46f, 1};
        settings.shadowDistance = 20;
        materials.Define("Sheet Ground").color = kGround;
        engine::SceneObject* ground = e.CreateObject("Ground");
        // A little under the models' feet, so that a flat model does not fight it for depth.
        ground->SetPosition({0, -0.004f, 0});
        ground->SetLocalScale({40, 1, 40});
        auto* floor = ground->AddComponent<engine::MeshRenderer>();
        floor->mesh = "Plane";
        floor->SetMaterialName("Sheet Ground");

        canvasObject = e.CreateObject("Canvas");
        canvasObject->AddComponent<engine::Canvas>()->scaleMode =
            engine::CanvasScaleMode::ConstantPixelSize;
        engine::SceneObject* strip = StripAtTheBottom("Name", canvasObject);
        strip->AddComponent<engine::Image>()->color = kStrip;
        label = StripAtTheBottom("Text", strip)->AddComponent<engine::Text>();
        label->fontSize = 15;
        label->color = {1, 1, 1, 1};

        model = e.CreateObject("Model")->AddComponent<engine::MeshRenderer>();
    }

    // An interface element across the bottom of the frame, as high as the name's strip.
    engine::SceneObject* StripAtTheBottom(const std::string& name, engine::SceneObject* parent) {
        engine::SceneObject* o = e.CreateObject(name, parent);
        auto* rect = o->AddComponent<engine::RectTransform>();
        rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(0, 0);
        rect->sizeDelta = Vec2(kTile, kLabel);
        rect->SetAnchoredPosition({0, 0});
        return o;
    }

    // Puts `mesh` on the ground, scaled to a bounding sphere of radius 1 and at most 1.6
    // high, and names it.
    void Show(const std::string& mesh, const engine::MeshData& data, const SceneLooks& looks) {
        const engine::MeshBounds b = data.Bounds();
        const float scale = std::min(2.0f / std::max(glm::length(b.Size()), 1e-6f),
                                     1.6f / std::max(b.Size().y, 1e-6f));
        engine::SceneObject& o = model->Object();
        o.SetLocalScale(Vec3(scale));
        o.SetPosition(Vec3(-(b.min.x + b.max.x) / 2, -b.min.y, -(b.min.z + b.max.z) / 2) * scale);
        const auto found = looks.materialOf.find(mesh);
        const std::string material =
            found == looks.materialOf.end() ? "Sheet Plain" : found->second;
        const auto colours = looks.colours.find(material);
        engine::Material& m = materials.Define("Sheet " + material);
        m.color = colours == looks.colours.end() ? Vec4(1) : colours->second.first;
        m.SetColor("_EmissionColor",
                   colours == looks.colours.end() ? Vec4(0, 0, 0, 1) : colours->second.second);
        model->mesh = mesh;
        model->SetMaterialName("Sheet " + material);
        label->text = mesh;
    }

    engine::Engine e;
    engine::MaterialLibrary& materials = e.GetService<engine::MaterialLibrary>();
    std::unique_ptr<engine::UiFrameRig> rig;
    engine::SceneObject* canvasObject = nullptr;
    engine::Text* label = nullptr;
    engine::MeshRenderer* model = nullptr;
};

int Differing(const Shot& shot, int fromY, int toY, Vec4 from) {
    const Rgba8 a = Rgba8::FromFloat(from);
    int n = 0;
    for (int y = fromY; y < toY; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Rgba8 p = shot.At(x, y);
            n += std::abs(p.r - a.r) + std::abs(p.g - a.g) + std::abs(p.b - a.b) > 40;
        }
    }
    return n;
}

TEST_F(ModelSheet, EveryModelFillsItsTileOverItsName) {
    const fs::path content = bot::BuiltContentDir();
    const SceneLooks looks(content / "scenes" / "game.json");
    const auto& meshes = e.GetService<engine::MeshLibrary>().Meshes();
    const int rows = (static_cast<int>(meshes.size()) + kColumns - 1) / kColumns;
    Shot sheet;
    sheet.width = kColumns * kTile;
    sheet.height = rows * (kTile + kLabel);
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height,
                        Rgba8::FromFloat(kBackground));
    int index = 0;
    for (const auto& [name, data] : meshes) {
        SCOPED_TRACE(name);
        Show(name, data, looks);
        engine::LogCapture log;
        Shot tile;
        std::string error;
        ASSERT_TRUE(rig->Draw(e, tile, error)) << error;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0)
            << testing::PrintToString(log.Texts(engine::LogLevel::Warning));
        // The model shows over the ground and the background in a good part of its square,
        // and its name is written in the strip under it.
        const int model = std::min(Differing(tile, kLabel, tile.height, kGround),
                                   Differing(tile, kLabel, tile.height, kBackground));
        // Effects made of scattered flakes (the confetti) cover less of their bounds.
        const int least = name.starts_with("Fx/") ? kTile * kTile / 200 : kTile * kTile / 50;
        EXPECT_GT(model, least) << "pixels of the model";
        EXPECT_GT(Differing(tile, 0, kLabel, kStrip), 40) << "pixels of the name";
        // Rows count from the bottom: the sheet's first row of tiles is at its top.
        const int left = (index % kColumns) * kTile;
        const int bottom = sheet.height - (index / kColumns + 1) * (kTile + kLabel);
        for (int y = 0; y < tile.height; ++y)
            for (int x = 0; x < tile.width; ++x)
                sheet.pixels[static_cast<size_t>(bottom + y) * sheet.width + left + x] =
                    tile.At(x, y);
        ++index;
    }
    std::string error;
    EXPECT_TRUE(engine::WriteShot(sheet, fs::path(BROVIK_SHEET_DIR) / "models.png", error))
        << error;
}

}  // namespace
