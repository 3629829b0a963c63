// Frames of the GLES renderer on the headless surface at the phone's 720x1280. Each frame
// ends with glFinish (or a read-back), so the time includes the GPU's work, not only the
// calls queued. Counters: the renderer's own stats of the last frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "bench/render/render_bench_scene.hpp"
#include "engine/animation/animator.hpp"
#include "engine/render/mesh_library.hpp"

namespace engine::bench {
namespace {

// 2,000 boxes in 4 shared materials on a 20-wide, 100-long field ahead of the camera: 4 opaque
// instanced draws (and their shadow draws) where the frustum keeps them.
void BM_Frame2000Boxes(benchmark::State& state) {
    auto renderer = MakeRenderer(state);
    if (!renderer) return;
    BenchScene scene;
    const char* materials[] = {"Road", "Food", "Rock", "Man"};
    const Vec4 colors[] = {
        {0.6f, 0.6f, 0.6f, 1}, {1, 0.8f, 0.2f, 1}, {0.5f, 0.4f, 0.3f, 1}, {0.2f, 0.5f, 1, 1}};
    for (int i = 0; i < 4; ++i) scene.library.Define(materials[i]).color = colors[i];
    for (int i = 0; i < 2000; ++i) {
        const float x = -9.5f + (i % 20), z = 2.0f * (i / 20);
        scene.AddBox({x, 0.4f, z}, {0.8f, 0.8f, 0.8f}, materials[i % 4]);
    }
    for (auto _ : state) {
        if (!renderer->DrawFrame(scene.e, kPhone)) state.SkipWithError("GL error");
        glFinish();
    }
    ReportStats(state, *renderer);
}
BENCHMARK(BM_Frame2000Boxes)->Unit(benchmark::kMillisecond);

// The least a frame costs: clear, one lit and fogged floor filling the screen, read back.
void BM_FloorFrame(benchmark::State& state) {
    auto renderer = MakeRenderer(state);
    if (!renderer) return;
    BenchScene scene;
    scene.MakeFloor();
    for (auto _ : state) {
        if (!renderer->DrawFrame(scene.e, kPhone)) state.SkipWithError("GL error");
        PixelImage frame = Surface()->ReadPixels();
        benchmark::DoNotOptimize(frame.rgba.data());
    }
    ReportStats(state, *renderer);
}
BENCHMARK(BM_FloorFrame)->Unit(benchmark::kMillisecond);

// The brood on the road as the game shows it at size level 1: the player ant running with 30
// followers behind it, each hatched a frame apart so that every one runs in its own phase, on
// the asphalt, seen by the first run camera (1.1 up and 1.5 behind, looking at the ant) in the
// ants' dark material. Each frame advances the animators by 1/60 s and draws: the time holds
// the clip sampling of 31 skeletons and the pose texture's upload. With BROVIK_BENCH_SHOTS
// set, the last frame is kept there as brood.png, to judge how the ants read.
void BM_BroodOfThirtyRunning(benchmark::State& state) {
    auto renderer = MakeRenderer(state);
    if (!renderer) return;
    BenchScene scene;
    const char* content = std::getenv("BROVIK_CONTENT_DIR");
    if (LoadBuiltModels(scene.e, content ? content : "build/release/content") == 0) {
        state.SkipWithError("no built models (set BROVIK_CONTENT_DIR to build/<preset>/content)");
        return;
    }
    scene.settings.fogDensity = 0.004f;
    scene.camera->fieldOfView = 60;
    scene.camera->nearClip = 0.05f;
    SceneObject& view = scene.camera->Object();
    view.SetPosition({0, 1.1f, -1.5f});
    view.SetRotation(EulerToQuat({glm::degrees(std::atan2(1.1f, 1.5f)), 0, 0}));
    scene.library.Define("Road").color = Rgba8{0x5a, 0x5a, 0x64, 255}.ToFloat();
    scene.library.Define("AntMat").color = Rgba8{0x2e, 0x22, 0x1c, 255}.ToFloat();
    MeshRenderer& road = scene.AddBox({0, 0, 50}, {1.5f, 1, 200}, "Road");
    road.mesh = "Plane";
    auto addAnt = [&](const char* mesh, Vec3 position) {
        SceneObject* ant = scene.e.CreateObject(mesh);
        ant->SetActive(false);
        ant->SetPosition(position);
        auto* renderer = ant->AddComponent<MeshRenderer>();
        renderer->mesh = mesh;
        renderer->SetMaterialName("AntMat");
        auto* animator = ant->AddComponent<Animator>();
        animator->defaultState = "Run";
        ant->SetActive(true);
        scene.e.Step(1.0f / 60);
    };
    addAnt("Ant/Player", {0, 0, 0});
    for (int i = 0; i < 30; ++i) {
        addAnt("Ant/Baby", {(i % 5 - 2) * 0.08f, 0, -0.2f - (i / 5) * 0.1f});
    }
    for (auto _ : state) {
        scene.e.Step(1.0f / 60);
        if (!renderer->DrawFrame(scene.e, kPhone)) state.SkipWithError("GL error");
        glFinish();
    }
    ReportStats(state, *renderer);
    state.counters["posed"] = renderer->Stats().posed;
    if (const char* shots = std::getenv("BROVIK_BENCH_SHOTS")) {
        std::string error;
        if (!WritePng(Surface()->ReadPixels(), std::string(shots) + "/brood.png", error)) {
            state.SkipWithError(error.c_str());
        }
    }
}
BENCHMARK(BM_BroodOfThirtyRunning)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine::bench

BENCHMARK_MAIN();
