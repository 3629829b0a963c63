// The brovik app in a browser: the game on the page's canvas, driven by the browser's
// animation frames (no loop of its own, no threads). The page (app/web/page) downloads the
// code and the content, app/web/pre.js puts the content into the file system and mounts the
// data directory from IndexedDB before main() runs; main() sets the engine up as the desktop
// window does and returns, and every animation frame runs one FrameDriver frame.
//
// The page's address may ask for ?bot=1 (the bot plays, as a demo and to measure frame times)
// and ?seed=N (the shared random numbers' seed). For measuring the drawing (bench/web), it may
// also fix ?ratio=R (the canvas's device pixels per CSS pixel, at most), ?world=S (the world's
// scale, which otherwise follows the frame times: DynamicResolution) and ?shadowMap=N (texels
// a side, 0 for no shadows).
//
// Every run is recorded as the desktop's are (app/replay_session): the replay is kept in the
// data directory's ring of the last three whenever the page is hidden or left, and when the
// page asks for it to offer it as a download (brovik_keep_replay). With ?replay=URL the page
// downloads a replay instead and the app plays it back headless, as `brovik --replay` does,
// a few hundred frames an animation frame, and tells the page its verdict.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/app_types.hpp"
#include "app/frame_report.hpp"
#include "app/game_renderer.hpp"
#include "app/replay_session.hpp"
#include "app/web/web_hooks.hpp"
#include "app/web/web_storage.hpp"
#include "engine/audio/openal_output.hpp"
#include "engine/bootstrap/app_clocks.hpp"
#include "engine/bootstrap/content_list.hpp"
#include "engine/bootstrap/desktop_services.hpp"
#include "engine/bootstrap/frame_driver.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/statics.hpp"
#include "engine/gpu/web_surface.hpp"
#include "engine/input/headless_runner.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/render/dynamic_resolution.hpp"
#include "engine/render/renderer.hpp"
#include "engine/replay/replay_recorder.hpp"
#include "engine/sdk/test_ad_overlay.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/access/pellora.hpp"
#include "tools/bot/bot.hpp"

namespace app {

namespace {

// Where pre.js puts the content and the config it made for this page.
constexpr const char* kContentDir = "/content";
constexpr const char* kConfigFile = "/web-config.json";
// Where pre.js puts a replay the page was asked to play back, and the scratch data directory
// (memory only, never IndexedDB) it is played back on, so the player's saves are left alone.
constexpr const char* kReplayFile = "/replay.brvr";
constexpr const char* kPlaybackDataDir = "/replay-data";
// Frames of a playback run in one animation frame: a 30-second stage in about ten of them.
constexpr int kPlaybackFramesPerAnimationFrame = 200;
// A frame after the page was in the background, or after a long stall, counts as this long
// at most, so the game does not jump ahead.
constexpr double kLongestFrameSeconds = 0.1;
// A phone's GPU shades its browser's canvas at most at this many pixels per CSS pixel.
constexpr double kMaxPixelRatio = 2;
// The resolution follows the frame rate down to a world of half the canvas's pixels a side,
// with the interface sharp at the full canvas over it. A device too slow even for that (and
// whose canvas has two device pixels per CSS pixel or more) goes on down with a canvas of
// one device pixel per CSS pixel, the interface drawn at it too, and the world again below
// it, down to half of that.
constexpr float kWorldFloor = 0.5f;
constexpr float kLowestScale = 0.25f;
// The shadow map in a browser: a quarter of the desktop's texels, which a phone's GPU (and
// a browser's software GL) fills and samples in far less time; the stage's 30 m of shadows
// still get 3 cm texels.
constexpr int kWebShadowMapSize = 1024;

// The page's ?name=value, or "" without it.
// clang-format off
EM_JS(char*, BrovikQueryValue, (const char* name), {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    var size = lengthBytesUTF8(value) + 1;
    var text = _malloc(size);
    stringToUTF8(value, text, size);
    return text;
});
// clang-format on

std::string QueryValue(const char* name) {
    char* text = BrovikQueryValue(name);
    std::string value = text;
    std::free(text);
    return value;
}

// Emscripten's OpenAL plays through one Web Audio context per device: a hidden page's is
// suspended, so nothing is heard from the background, and resumed when it is shown again.
// clang-format off
EM_JS(void, BrovikAudioRunning, (int running), {
    if (typeof AL == "undefined" || !AL.contexts) return;
    for (var id in AL.contexts) {
        var audio = AL.contexts[id] && AL.contexts[id].audioCtx;
        if (!audio) continue;
        if (running)
            audio.resume();
        else
            audio.suspend();
    }
});
// clang-format on

// clang-format off
EM_JS(void, BrovikFirstFrameDrawn, (), {
    if (Module["brovikFirstFrame"]) Module["brovikFirstFrame"]();
});
// clang-format on

// clang-format off
EM_JS(void, BrovikReplayPlayed, (int exact, const char* verdict), {
    if (Module["brovikReplayPlayed"]) Module["brovikReplayPlayed"](!!exact, UTF8ToString(verdict));
});
// clang-format on

// Asks the browser to keep the site's storage (IndexedDB) when space runs low.
// clang-format off
EM_JS(void, BrovikAskPersistentStorage, (), {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
});
// clang-format on

bot::BotOptions BotFor(const engine::Input& input) {
    bot::BotOptions options;
    options.fingerSpeed *= input.ScreenWidth() / 1080.0f;
    return options;
}

// Everything the page's frames need; made once in main() and kept until the page goes.
struct WebApp {
    std::unique_ptr<engine::GpuSurface> surface;
    engine::WebSurface* canvas = nullptr;
    engine::Engine engine;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::FrameDriver> frames;
    engine::ScriptedPointer finger;
    std::unique_ptr<bot::Bot> player;
    // The recorder sees every sample the frames take, the finger's or the bot's.
    std::unique_ptr<engine::RecordingPointer> tap;
    std::unique_ptr<engine::ReplayRecorder> recorder;
    std::filesystem::path dataDir;
    bool replayKept = false;  // this run has its entry in the ring already
    FrameTimes intervals, work;
    double lastFrameMs = -1;
    // The world's resolution, from the gaps between shown frames; none when fixed by ?world.
    std::optional<engine::DynamicResolution> resolution;
    bool resolutionDue = false;              // its scale changed and is not drawn yet
    double pixelRatioCap = kMaxPixelRatio;   // the canvas's at full resolution
    double canvasRatioCap = kMaxPixelRatio;  // and now
    bool hidden = false;
    bool firstFrameDrawn = false;
    bool worldLoaded = false;
};

WebApp* theApp = nullptr;

// The run so far into the ring's newest entry (its own entry the first time), for the next
// sync to take to IndexedDB.
bool KeepRun(WebApp& a) {
    std::string error;
    if (!KeepInReplayRing(a.recorder->Recorded(), a.dataDir, !a.replayKept, error)) {
        engine::Log::Warning(error);
        return false;
    }
    a.replayKept = true;
    return true;
}

void FollowVisibility(WebApp& a) {
    const bool hidden = a.frames->Iconified();
    if (hidden == a.hidden) return;
    a.hidden = hidden;
    BrovikAudioRunning(hidden ? 0 : 1);
    if (hidden) SyncWebStorage();
}

// What the game scene needs and the splash does not, loaded once the splash is on the screen
// (the game scene is built seconds later, at the end of the splash).
void LoadAfterFirstFrame(WebApp& a) {
    a.worldLoaded = true;
    LoadGameWorld(a.engine, *a.renderer, kContentDir);
    engine::InstallAudioOutput(a.engine, kContentDir);
    // Sounds start muted while the page is hidden, as the running ones are.
    if (a.hidden) BrovikAudioRunning(0);
}

// The world's resolution follows the gaps between the game's frames (the splash's are no
// measure of the world's drawing).
void FollowFrameRate(WebApp& a, double gapSeconds) {
    if (!a.resolution || !a.worldLoaded) return;
    // While a change waits to be drawn, frames are no measure of the scale it picked.
    if (!a.resolutionDue && a.resolution->AddFrame(gapSeconds)) a.resolutionDue = true;
    if (!a.resolutionDue) return;
    const engine::ResolutionSplit split =
        engine::SplitResolution(a.resolution->Scale(), a.pixelRatioCap, kWorldFloor);
    // A finger's place is in canvas pixels: resized under a held finger, the next frame would
    // read its old place in the new pixels as a drag. The canvas waits for the finger's lift.
    if (split.pixelRatio != a.canvasRatioCap) {
        if (a.engine.GetService<engine::Input>().PointerHeld()) return;
        a.canvas->SetMaxPixelRatio(split.pixelRatio);
        a.canvasRatioCap = split.pixelRatio;
    }
    a.renderer->SetWorldScale(split.worldScale);
    a.resolutionDue = false;
}

EM_BOOL Frame(double nowMs, void*) {
    WebApp& a = *theApp;
    if (a.firstFrameDrawn && !a.worldLoaded) {
        LoadAfterFirstFrame(a);
        a.lastFrameMs = -1;  // the loading is no frame time of the game's
    }
    const bool resumed = a.lastFrameMs < 0 || a.hidden;
    const double since =
        resumed ? 1.0 / 60.0 : std::min((nowMs - a.lastFrameMs) / 1000.0, kLongestFrameSeconds);
    a.lastFrameMs = nowMs;
    if (a.player) a.player->BeforeFrame();
    const bool ran = a.frames->RunFrame(static_cast<float>(since));
    FollowVisibility(a);
    if (!ran) return EM_TRUE;  // hidden: nothing is stepped until the page shows again
    engine::Input& input = a.engine.GetService<engine::Input>();
    a.recorder->AfterFrame(static_cast<float>(since), engine::Time::RealNow(), a.tap->Last(),
                           input.HasFocus());
    if (!resumed) {
        a.intervals.Add(since);
        FollowFrameRate(a, since);
    }
    a.work.Add(a.frames->LastWorkSeconds());
    if (!a.firstFrameDrawn) {
        a.firstFrameDrawn = true;
        BrovikFirstFrameDrawn();
    }
    return EM_TRUE;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "brovik: %s\n", message.c_str());
    return 1;
}

// The engine's services, seed, types and content, as the desktop app sets them up.
bool SetUpEngine(engine::Engine& e, engine::AppFrames frames, const std::filesystem::path& dataDir,
                 uint64_t seed, std::string& error) {
    engine::InstallAppClocks(e, frames);
    engine::Settings& settings = e.GetService<engine::Settings>();
    settings.UseFile(dataDir / "settings.json");
    engine::InstallDesktopServices(e, {dataDir, kConfigFile});
    engine::SharedRandom().Seed(seed);
    RegisterAppTypes();
    Kestavo::RegisterPelloraStartupHook();
    return engine::UseContent(e, kContentDir, error);
}

// A replay played back headless over the page's animation frames.
struct WebPlayback {
    engine::Replay replay;
    engine::Engine engine;
    std::unique_ptr<engine::HeadlessRunner> runner;
    std::unique_ptr<HeadlessReplayFrames> frames;
    std::unique_ptr<ReplayPlayback> playback;
};

EM_BOOL PlaybackFrame(double, void* data) {
    auto& p = *static_cast<WebPlayback*>(data);
    if (p.playback->Step(kPlaybackFramesPerAnimationFrame)) return EM_TRUE;
    BrovikReplayPlayed(p.playback->Exact() ? 1 : 0, p.playback->Verdict().c_str());
    return EM_FALSE;
}

int PlayBack(const std::filesystem::path& file) {
    std::string error;
    auto* p = new WebPlayback;  // lives as long as the page
    const auto refuse = [](const std::string& why) {
        BrovikReplayPlayed(0, why.c_str());
        return Fail(why);
    };
    // Named as the page was asked for it (?replay=URL), not by where pre.js put it.
    std::string bytes;
    if (const std::error_code failed =
            engine::ReadWholeFile(file, engine::kMaxReplayFileBytes, bytes))
        return refuse(file.string() + ": cannot be read (" + failed.message() + ")");
    if (!engine::DecodeReplay(bytes, QueryValue("replay"), p->replay, error)) return refuse(error);
    engine::SetDataDirectory(kPlaybackDataDir);
    std::filesystem::path dataDir;
    try {
        dataDir = engine::EnsureDataDirectory();
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    std::string step;
    if (!p->replay.settings.empty() &&
        engine::WriteFileAtomically(dataDir / "settings.json", p->replay.settings, step)) {
        return refuse(dataDir.string() + "/settings.json: cannot be written (" + step + ")");
    }
    p->runner = std::make_unique<engine::HeadlessRunner>(p->engine);
    if (!SetUpEngine(p->engine, engine::AppFrames::Headless, dataDir, p->replay.seed, error))
        return refuse(error);
    PrepareReplayRun(p->engine, p->replay);
    if (!p->runner->Boot()) return refuse("the boot scene could not be loaded");
    p->frames = std::make_unique<HeadlessReplayFrames>(*p->runner);
    p->playback = std::make_unique<ReplayPlayback>(*p->frames, p->replay);
    emscripten_request_animation_frame_loop(PlaybackFrame, p);
    return 0;
}

// The seed of a run: the page's ?seed=N, else one from entropy (the replay names it).
uint64_t RunSeed() {
    if (const std::string seed = QueryValue("seed"); !seed.empty())
        return std::strtoull(seed.c_str(), nullptr, 10);
    return (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
}

}  // namespace

const WebHookView* CurrentWebApp() {
    static WebHookView view;
    if (!theApp) return nullptr;
    WebApp& a = *theApp;
    view = {.engine = &a.engine,
            .surface = a.surface.get(),
            .frames = a.frames.get(),
            .intervals = &a.intervals,
            .work = &a.work,
            .resolution = a.resolution ? &*a.resolution : nullptr,
            .hidden = a.hidden};
    return &view;
}

}  // namespace app

extern "C" EMSCRIPTEN_KEEPALIVE const char* brovik_keep_replay() {
    static std::string file;
    file.clear();
    if (app::theApp && app::theApp->recorder && app::KeepRun(*app::theApp)) {
        file = app::KeptReplayFile(app::theApp->dataDir, 1).string();
        app::SyncWebStorage();
    }
    return file.c_str();
}

int main() {
    using namespace app;
    engine::Log::SetStderrLevel(engine::LogLevel::Warning);
    if (engine::IsRegularFile(kReplayFile)) return PlayBack(kReplayFile);
    engine::SetDataDirectory(kWebDataDir);
    std::filesystem::path dataDir;
    try {
        dataDir = engine::EnsureDataDirectory();
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    BrovikAskPersistentStorage();

    engine::WebCanvasOptions canvasOptions{.maxPixelRatio = kMaxPixelRatio};
    if (const std::string ratio = QueryValue("ratio"); !ratio.empty()) {
        canvasOptions.maxPixelRatio = std::strtod(ratio.c_str(), nullptr);
    }
    engine::SurfaceResult made = engine::CreateWebSurface(canvasOptions);
    if (!made) return Fail(made.message);
    theApp = new WebApp;  // lives as long as the page
    WebApp& a = *theApp;
    a.canvas = static_cast<engine::WebSurface*>(made.surface.get());
    a.pixelRatioCap = a.canvasRatioCap = canvasOptions.maxPixelRatio;
    a.surface = std::move(made.surface);
    engine::Engine& e = a.engine;

    a.dataDir = dataDir;
    const uint64_t seed = RunSeed();
    std::string error;
    if (!SetUpEngine(e, engine::AppFrames::Windowed, dataDir, seed, error)) return Fail(error);
    e.GetService<engine::Settings>().SetFlushListener([](bool) { SyncWebStorage(); });
    a.recorder = std::make_unique<engine::ReplayRecorder>(
        e, ReplayHeader(seed, dataDir / "settings.json", {}, true), GameDigest);

    // The splash needs only the interface atlases; the world's models and textures and the
    // sounds follow its first frame (LoadAfterFirstFrame).
    a.renderer = MakeGameRenderer(e, kContentDir, error, {.withWorld = false});
    if (!a.renderer) return Fail(error);
    if (const std::string world = QueryValue("world"); !world.empty()) {
        a.renderer->SetWorldScale(std::strtof(world.c_str(), nullptr));
    } else {
        const bool canvasCanShrink = a.canvas->PixelRatio() >= 2;
        a.resolution.emplace(engine::DynamicResolutionOptions{
            .minScale = canvasCanShrink ? kLowestScale : kWorldFloor});
    }
    const std::string map = QueryValue("shadowMap");
    a.renderer->SetShadowMapSize(map.empty() ? kWebShadowMapSize : std::atoi(map.c_str()));
    // The mouse and the first finger are the pointer, unless the bot plays with its own.
    const bool bot = QueryValue("bot") == "1";
    a.frames = std::make_unique<engine::FrameDriver>(
        e, *a.surface, *a.renderer,
        engine::FrameDriverOptions{.fillTallerSurfaces = true, .mouseIsPointer = !bot});
    engine::Input& input = e.GetService<engine::Input>();
    if (bot) {
        a.player = std::make_unique<bot::Bot>(a.finger, BotFor(input));
        input.SetSource(&a.finger);
    }
    a.tap = std::make_unique<engine::RecordingPointer>(input.Source());
    input.SetSource(a.tap.get());
    // The events that cannot wait for the next frame (hidden, pagehide) reach the engine at
    // once: the focus loss flushes the settings, the run's replay is kept, and the data
    // directory is synced.
    a.canvas->SetUrgentEventHandler([] {
        theApp->frames->HandleEvents();
        FollowVisibility(*theApp);
        KeepRun(*theApp);
        SyncWebStorage();
    });

    engine::InstallTestAdOverlay(e);
    engine::RunStartupHooks();
    if (e.SceneCount() > 0 && !e.LoadScene(0)) {
        return Fail("the boot scene could not be loaded (see the error above)");
    }
    emscripten_request_animation_frame_loop(Frame, nullptr);
    return 0;
}
