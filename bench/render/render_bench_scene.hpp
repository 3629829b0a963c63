#pragma once
// What the render benchmarks share: the phone-sized headless surface, a renderer on it, the
// game's kind of view (a camera above and behind a road, a sun, fog, shadows) and the floor
// frame, the least a lit frame costs. Each timed frame ends with glFinish or a read-back, so
// the time includes the GPU's work, not only the calls queued.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/gpu/headless_surface.hpp"
#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/renderer.hpp"

namespace engine::bench {

inline constexpr SurfaceSize kPhone{720, 1280};

inline GpuSurface* Surface() {
    static SurfaceResult made = CreateHeadlessSurface(kPhone);
    if (!made.surface) Log::Error(made.message);
    return made.surface.get();
}

// Null (the benchmark skipped with the reason) when there is no GL here.
inline std::unique_ptr<Renderer> MakeRenderer(benchmark::State& state) {
    if (!Surface()) {
        state.SkipWithError("no headless GL surface");
        return nullptr;
    }
    std::string error;
    auto renderer = Renderer::Create(error);
    if (!renderer) state.SkipWithError(error.c_str());
    return renderer;
}

// A camera above and behind a road looking ahead, a sun, fog: the game's kind of view.
struct BenchScene {
    BenchScene() {
        Log::SetStderrLevel(LogLevel::Warning);
        SceneObject* view = e.CreateObject("Main Camera");
        view->SetPosition({0, 12, -14});
        view->SetRotation(EulerToQuat({35, 0, 0}));
        camera = view->AddComponent<Camera>();
        camera->backgroundColor = {0.55f, 0.75f, 0.95f, 1};
        e.CreateObject("Sun")->AddComponent<Light>()->Object().SetRotation(
            EulerToQuat({50, -30, 0}));
        settings.fog = true;
        settings.fogColor = camera->backgroundColor;
        settings.fogDensity = 0.01f;
        settings.shadowDistance = 50;
    }
    MeshRenderer& AddBox(Vec3 position, Vec3 scale, const std::string& material) {
        SceneObject* object = e.CreateObject("Box");
        object->SetPosition(position);
        object->SetLocalScale(scale);
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->mesh = "Box";
        renderer->SetMaterialName(material);
        return *renderer;
    }
    // The camera straight down on one lit, fogged and shadowed floor that fills the screen.
    void MakeFloor() {
        library.Define("Ground").color = {0.4f, 0.8f, 0.3f, 1};
        camera->Object().SetRotation(EulerToQuat({90, 0, 0}));
        AddBox({0, -0.5f, 0}, {200, 1, 200}, "Ground");
    }

    Engine e;
    MaterialLibrary& library = e.GetService<MaterialLibrary>();
    RenderSettings& settings = e.GetService<RenderSettings>();
    Camera* camera = nullptr;
};

// The renderer's stats of the last frame.
inline void ReportStats(benchmark::State& state, const Renderer& renderer) {
    const FrameStats& stats = renderer.Stats();
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["shadowDrawCalls"] = stats.shadowDrawCalls;
    state.counters["instances"] = stats.instances;
    state.counters["culled"] = stats.culled;
    state.counters["coincident"] = stats.coincident;
    state.counters["shadowInstances"] = stats.shadowInstances;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["uiDrawCalls"] = stats.uiDrawCalls;
    state.counters["uiQuads"] = stats.uiQuads;
    state.counters["drawCpuMs"] = stats.cpuMilliseconds;
}

}  // namespace engine::bench
