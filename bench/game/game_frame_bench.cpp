// Whole frames of the real game scene on the headless surface at the phone's 720x1280, against
// the least any frame costs, measured the same way in the same run (each frame ends with a
// read-back of the picture, which waits for the GPU's work):
//   BM_EmptyFrame         the clear alone (no camera, no interface);
//   BM_FloorFrame         the per-pixel work no renderer avoids: the clear, one floor filling
//                         the screen in the world's lit, fogged and shadowed shader, and the
//                         interface's quads of the heaviest moment in the interface's shader;
//   BM_HeaviestGameFrame  the game at its heaviest moment (see heavy_moment.hpp): the engine's
//                         step, the world and the HUD drawn with the built models and atlases.
// Each reports the median of its frames (medianMs). The last also draws floor and empty frames
// right after each visit of the heavy moment (floorMs, emptyMs), so that its ratios x_floor
// and x_empty come from the same minutes of the machine's load, with the renderer's stats:
// world draw calls (drawCalls) and the interface's (uiDrawCalls). With BROVIK_BENCH_SHOTS
// set, the heaviest frame is kept there as heaviest.png.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/heavy_moment.hpp"
#include "bench/render/render_bench_scene.hpp"
#include "engine/render/mesh_library.hpp"
#include "engine/render/ui_pass.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace engine::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Where the build puts the interface atlases, and their names (tools/uibuild).
constexpr const char* kUiFolder = "ui";
constexpr const char* kSpriteAtlas = "sprites";
constexpr const char* kGlyphAtlas = "brovik-ui";
// Frames timed at each visit of the heavy moment.
constexpr int kHeavyFrames = 30;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The median of `frames` (milliseconds): a frame that another process on the machine held
// up moves it much less than the mean.
double Median(std::vector<double> frames) {
    if (frames.empty()) return 0;
    const auto middle = frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2);
    std::nth_element(frames.begin(), middle, frames.end());
    return *middle;
}

void ReadBack() {
    PixelImage frame = Surface()->ReadPixels();
    benchmark::DoNotOptimize(frame.rgba.data());
}

// The renderer as the app makes it: the built models and the interface atlases.
std::unique_ptr<Renderer> MakeGameRenderer(benchmark::State& state, Engine& engine) {
    auto renderer = MakeRenderer(state);
    if (!renderer) return nullptr;
    const std::filesystem::path content = ::bot::BuiltContentDir();
    if (LoadBuiltModels(engine, content) == 0) {
        state.SkipWithError("no built models (set BROVIK_CONTENT_DIR to build/<preset>/content)");
        return nullptr;
    }
    if (!renderer->LoadUiAtlases(content / kUiFolder, kSpriteAtlas, kGlyphAtlas)) {
        state.SkipWithError("no interface atlases in the built content");
        return nullptr;
    }
    return renderer;
}

// The game booted at the heavy layout and played to its heaviest moment.
struct HeavyGame {
    ::bot::HeadlessGame game;
    std::unique_ptr<::bot::Session> session;
    ::bench::HeavyMoment moment;

    bool Reach(std::string& error) {
        if (!::bench::BootAtHeavyLayout(game, error)) return false;
        session = std::make_unique<::bot::Session>(game.Runner());
        return ::bench::ReachHeavyMoment(game, *session, moment, error);
    }
};

// A game's interface quads to draw after the game is gone: its fed pictures (the
// cross-promotion's video frame) go with it, so those quads stay as plain quads of their
// colour, the same count.
std::vector<UiQuad> WithoutPictures(std::vector<UiQuad> quads) {
    for (UiQuad& q : quads) {
        if (q.kind != UiQuadKind::Picture) continue;
        q.kind = UiQuadKind::Solid;
        q.picture = nullptr;
    }
    return quads;
}

// The interface's quads at the heaviest moment, built once per run.
const std::vector<UiQuad>* HeavyHudQuads(benchmark::State& state) {
    static std::vector<UiQuad> quads;
    static bool built = false;
    if (built) return &quads;
    HeavyGame heavy;
    std::string error;
    if (!heavy.Reach(error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    auto renderer = MakeGameRenderer(state, heavy.game.GetEngine());
    if (!renderer) return nullptr;
    renderer->DrawFrame(heavy.game.GetEngine(), kPhone);
    quads = WithoutPictures(renderer->InterfaceQuads());
    built = true;
    return &quads;
}

// The empty frame: the clear (no camera, no interface) and the read-back. One engine at a
// time: a rig lives only while no game does.
struct EmptyRig {
    explicit EmptyRig(benchmark::State& state) : renderer(MakeRenderer(state)) {
        Log::SetStderrLevel(LogLevel::Error);  // "no active camera" is the point here
    }
    // Milliseconds.
    double Frame(benchmark::State& state) {
        const auto start = Clock::now();
        if (!renderer->DrawFrame(e, kPhone)) state.SkipWithError("GL error");
        ReadBack();
        return Milliseconds(Clock::now() - start);
    }

    std::unique_ptr<Renderer> renderer;
    Engine e;
};

// The floor frame: the floor scene, then `hud` drawn with the interface's shader, read back.
struct FloorRig {
    FloorRig(benchmark::State& state, const std::vector<UiQuad>& hud)
        : renderer(MakeRenderer(state)), hud(hud) {
        std::string error;
        ui = UiPass::Create(error);
        if (!ui) {
            state.SkipWithError(error.c_str());
            return;
        }
        ui->LoadAtlases(::bot::BuiltContentDir() / kUiFolder, kSpriteAtlas, kGlyphAtlas);
        scene.MakeFloor();
    }
    bool Ready() const { return renderer && ui; }
    // Milliseconds.
    double Frame(benchmark::State& state) {
        const auto start = Clock::now();
        if (!renderer->DrawFrame(scene.e, kPhone) || !ui->DrawQuads(hud, kPhone)) {
            state.SkipWithError("GL error");
        }
        ReadBack();
        return Milliseconds(Clock::now() - start);
    }

    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<UiPass> ui;
    const std::vector<UiQuad>& hud;
    BenchScene scene;
};

void BM_EmptyFrame(benchmark::State& state) {
    EmptyRig rig(state);
    if (!rig.renderer) return;
    std::vector<double> frames;
    for (auto _ : state) frames.push_back(rig.Frame(state));
    state.counters["medianMs"] = Median(frames);
}

void BM_FloorFrame(benchmark::State& state) {
    const std::vector<UiQuad>* hud = HeavyHudQuads(state);
    if (!hud) return;
    FloorRig rig(state, *hud);
    if (!rig.Ready()) return;
    std::vector<double> frames;
    for (auto _ : state) frames.push_back(rig.Frame(state));
    ReportStats(state, *rig.renderer);
    state.counters["medianMs"] = Median(frames);
    state.counters["uiQuads"] = rig.ui->Stats().quads;
    state.counters["uiDrawCalls"] = rig.ui->Stats().drawCalls;
}

// Each visit of the heavy moment is followed by as many floor and empty frames, so that the
// three medians come from the same minutes of the machine's load.
void BM_HeaviestGameFrame(benchmark::State& state) {
    std::vector<double> frames, steps, draws, floors, empties;
    std::unique_ptr<Renderer> last;
    PixelImage lastFrame;
    std::vector<UiQuad> hud;
    for (auto _ : state) {
        {
            HeavyGame heavy;
            std::string error;
            if (!heavy.Reach(error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            auto renderer = MakeGameRenderer(state, heavy.game.GetEngine());
            if (!renderer) return;
            // One frame untimed: the meshes' first upload is loading, not drawing.
            renderer->DrawFrame(heavy.game.GetEngine(), kPhone);
            ReadBack();
            double iterationMs = 0;
            for (int i = 0; i < kHeavyFrames; ++i) {
                const auto start = Clock::now();
                heavy.game.Runner().RunFrames(1);
                const auto stepped = Clock::now();
                if (!renderer->DrawFrame(heavy.game.GetEngine(), kPhone)) {
                    state.SkipWithError("GL error");
                }
                ReadBack();
                const auto end = Clock::now();
                steps.push_back(Milliseconds(stepped - start));
                draws.push_back(Milliseconds(end - stepped));
                frames.push_back(Milliseconds(end - start));
                iterationMs += frames.back();
            }
            state.SetIterationTime(iterationMs / kHeavyFrames / 1000);
            hud = WithoutPictures(renderer->InterfaceQuads());
            lastFrame = Surface()->ReadPixels();
            last = std::move(renderer);
        }
        FloorRig floor(state, hud);
        if (!floor.Ready()) return;
        floor.Frame(state);  // the floor's first upload, untimed
        for (int i = 0; i < kHeavyFrames; ++i) floors.push_back(floor.Frame(state));
        EmptyRig empty(state);
        if (!empty.renderer) return;
        for (int i = 0; i < kHeavyFrames; ++i) empties.push_back(empty.Frame(state));
    }
    if (!last || frames.empty()) return;
    if (const char* shots = std::getenv("BROVIK_BENCH_SHOTS")) {
        std::string error;
        if (!WritePng(lastFrame, std::string(shots) + "/heaviest.png", error)) {
            state.SkipWithError(error.c_str());
        }
    }
    ReportStats(state, *last);
    const double frameMs = Median(frames);
    state.counters["medianMs"] = frameMs;
    state.counters["stepMs"] = Median(steps);
    state.counters["drawReadMs"] = Median(draws);
    state.counters["floorMs"] = Median(floors);
    state.counters["emptyMs"] = Median(empties);
    state.counters["x_floor"] = frameMs / Median(floors);
    state.counters["x_empty"] = frameMs / Median(empties);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaviestGameFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace engine::bench

BENCHMARK_MAIN();
