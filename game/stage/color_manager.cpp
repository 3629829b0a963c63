/*
 * Picks a colour theme for each stage and writes it to three materials, the sky, the fog and the
 * camera background. OnCreate checks the tables once and records the result in themesComplete_,
 * SetBGColor chooses the theme number, and Apply uses that number as the index into every table.
 * SetBGColor runs on the first frame and then at each nextStage.
 */
#include "game/stage/color_manager.hpp"

#include <string>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/math/random.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/render_settings.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_layouts.hpp"

namespace {

constexpr const char* kEmissionColor = "_EmissionColor";
// The stages with these layout indices use theme = index; later ones draw.
constexpr int kFixedThemeLayouts = 3;
constexpr size_t kMaterialCount = 3;

}  // namespace

void ColorManager::OnCreate() {
    themesComplete_ = true;
    // A short table clears the flag but does not end the checks, so the remaining tables are
    // examined too. Extra entries are accepted: four colours pass for three themes.
    auto require = [this](const char* field, size_t count, const char* what) {
        if (count >= static_cast<size_t>(kThemeCount)) return;
        themesComplete_ = false;
        report_.Error(std::string(field) + " has " + std::to_string(count) + " " + what +
                      "; needs one per theme, " + std::to_string(kThemeCount));
    };
    require("main", main.size(), "colours");
    require("main_Emission", main_Emission.size(), "colours");
    require("plane", plane.size(), "colours");
    require("plane_Emission", plane_Emission.size(), "colours");
    require("side", side.size(), "colours");
    require("side_Emission", side_Emission.size(), "colours");
    require("fogCol", fogCol.size(), "colours");
    require("skyMats", skyMats.size(), "sky materials");
    if (mats.size() != kMaterialCount) {
        themesComplete_ = false;
        report_.Error("mats has " + std::to_string(mats.size()) +
                      " materials; needs exactly 3 (main, plane, side)");
    }
    for (size_t i = 0; i < mats.size(); ++i) {
        if (!mats[i].empty()) continue;
        themesComplete_ = false;
        report_.Error("mats[" + std::to_string(i) + "] names no material");
    }
    // This does not clear themesComplete_: materials, sky and fog still change, and Apply tests
    // the camera separately.
    if (!mainCam) {
        report_.Error("mainCam is not set, so the camera background keeps its colour");
    }
}

void ColorManager::OnFirstFrame() {
    // Runs before the hub is looked up, so the first stage gets its theme even when no hub is
    // registered.
    SetBGColor();
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance is registered, so the theme never "
                         "changes")) {
        // Not on a retry: the stage keeps its theme.
        hub->nextStage.Add(this, &ColorManager::SetBGColor);
    }
}

void ColorManager::SetBGColor() {
    // Repeats until the number differs from the last one, so at least two themes must exist for
    // the loop to end. lastNum starts at -1, which lets the first draw through.
    do {
        randomNum = engine::SharedRandom().Range(0, kThemeCount);
    } while (randomNum == lastNum);
    const std::optional<int> level = stage::CurrentLayout(report_);
    // Layouts 0, 1 and 2 replace the draw, even if that repeats the last theme. With no known
    // layout the draw stands.
    if (level && *level < kFixedThemeLayouts) randomNum = *level;
    Apply(randomNum);
    // Stored after the override, so the next draw avoids the theme really chosen: after layout 2,
    // layout 3 gets theme 0 or 1.
    lastNum = randomNum;
}

void ColorManager::Apply(int theme) {
    if (!themesComplete_) return;
    const auto k = static_cast<size_t>(theme);
    engine::Engine& engine = engine::Engine::Current();
    engine::MaterialLibrary& library = engine.GetService<engine::MaterialLibrary>();
    // The rows must keep the order of mats (main, plane, side), because the loop pairs row i with
    // mats[i].
    const std::pair<engine::Rgba8, engine::Rgba8> colours[kMaterialCount] = {
        {main[k], main_Emission[k]}, {plane[k], plane_Emission[k]}, {side[k], side_Emission[k]}};
    for (size_t i = 0; i < kMaterialCount; ++i) {
        engine::Material& material = library.Get(mats[i], report_.Who());
        material.color = colours[i].first.ToFloat();
        material.SetColor(kEmissionColor, colours[i].second.ToFloat());
    }
    engine::RenderSettings& render = engine.GetService<engine::RenderSettings>();
    render.skyMaterial = skyMats[k];
    render.fogColor = fogCol[k].ToFloat();
    if (engine::Camera* camera = mainCam.Get()) camera->backgroundColor = fogCol[k].ToFloat();
}
