// The brovik app: the game in a portrait window where a display exists; otherwise (or with
// --headless) the engine runs headless at 60 frames a second, the bot plays the stored stage
// of the game scene and its timeline is printed; --screenshot draws a headless run offscreen;
// --replay plays a replay back, in the window or headless.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <random>

#include <stdlib.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/app_options.hpp"
#include "app/app_types.hpp"
#include "app/clip_session.hpp"
#include "app/game_renderer.hpp"
#include "app/play_session.hpp"
#include "app/replay_session.hpp"
#include "app/screenshot_session.hpp"
#include "app/startup_report.hpp"
#include "app/window_session.hpp"
#include "engine/audio/openal_output.hpp"
#include "engine/bootstrap/app_clocks.hpp"
#include "engine/bootstrap/content_list.hpp"
#include "engine/bootstrap/desktop_services.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/gpu/glfw_surface.hpp"
#include "engine/input/headless_runner.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/replay/replay_recorder.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/access/pellora.hpp"

namespace {

// Gives exit code 1 for main to return directly; bad arguments return 2 instead, together with the
// usage text.
int Fail(const std::string& message) {
    std::cerr << "brovik: " << message << "\n";
    return 1;
}

// Counts the object itself and everything below it, so an object with two childless children gives
// 3.
size_t CountObjects(const engine::SceneObject& o) {
    size_t n = 1;
    for (const engine::SceneObject* child : o.Children()) n += CountObjects(*child);
    return n;
}

// Adds up the trees under the roots; a scene without roots gives 0.
size_t CountObjects(const engine::Scene& scene) {
    size_t n = 0;
    for (const engine::SceneObject* root : scene.Roots()) n += CountObjects(*root);
    return n;
}

// --config, else the content folder's desktop config when there is one, else none (every
// setting at its default).
std::filesystem::path ChooseConfig(const app::AppOptions& options) {
    if (options.configFile) return *options.configFile;
    std::filesystem::path desktop = options.contentDir / app::kDesktopConfigFile;
    std::error_code error;
    return std::filesystem::is_regular_file(desktop, error) ? desktop : std::filesystem::path();
}

// The last word on the settings: where they are kept, or that the last save failed (the store
// stays dirty after a failed flush), which makes the run fail.
bool ReportSettings(engine::Settings& settings, const std::filesystem::path& file) {
    if (!settings.store().Dirty()) {
        std::cout << "brovik: settings are kept in " << file.string() << "\n";
        return true;
    }
    std::cerr << "brovik: the last save of the settings to " << file.string()
              << " failed (see the error above): the progress of this run is not kept\n";
    return false;
}

// The settings the game keeps its progress in: the stage counters and the statues.
constexpr const char* kProgressKeys[] = {"StageLevel", "FBStageLevel", "StatueNum", "BrickNum",
                                         "FullStatue", "LastGoldFill", "ClearZero"};

bool ResetProgress(engine::Settings& settings) {
    for (const char* key : kProgressKeys) settings.store().DeleteKey(key);
    if (!settings.Flush()) return false;
    std::cout << "brovik: the stage and statue progress is reset\n";
    return true;
}

// The headless play: the bot's timeline, as before there was a window, recorded as a replay;
// or a replay played back.
bool RunHeadless(engine::HeadlessRunner& runner, const app::AppOptions& options,
                 const std::filesystem::path& dataDir, uint64_t seed,
                 const engine::Replay* replay) {
    engine::Engine& e = runner.GetEngine();
    engine::Input& input = runner.GetInput();
    // The recorder sees every sample the frames take, whoever queued it.
    engine::RecordingPointer tap(runner.Pointer());
    input.SetSource(&tap);
    struct SourceBack {
        engine::HeadlessRunner& runner;
        ~SourceBack() { runner.GetInput().SetSource(&runner.Pointer()); }
    } sourceBack{runner};
    engine::ReplayRecorder recorder(
        e, app::ReplayHeader(seed, dataDir / "settings.json", input.ScreenSize(), false),
        app::GameDigest);
    if (replay) app::PrepareReplayRun(e, *replay);
    if (!runner.Boot()) {
        std::cerr << "brovik: the boot scene could not be loaded (see the error above)\n";
        return false;
    }
    if (replay) {
        app::HeadlessReplayFrames frames(runner);
        return app::RunReplay(frames, *replay, std::cout);
    }
    std::cout << "brovik: scene \"" << e.ActiveScene().Name()
              << "\" loaded: " << CountObjects(e.ActiveScene()) << " objects\n";
    app::PlaySessionOptions play{options.stages, options.seconds};
    play.bot = app::BotOptionsFor(options.careless, options.player, seed);
    play.afterFrame = [&] {
        recorder.AfterFrame(runner.FrameTime(), engine::Time::RealNow(), tap.Last(),
                            input.HasFocus());
        return true;
    };
    const bool played = app::RunPlaySession(runner, play, std::cout);
    std::cout << "brovik: ran " << runner.FramesRun() << " frames; now in scene \""
              << e.ActiveScene().Name() << "\" with " << CountObjects(e.ActiveScene())
              << " objects, " << CountObjects(e.SurvivingScene())
              << " kept across scenes; behaviours stepped each frame: " << e.SteppedBehaviourCount()
              << "\n";
    const bool kept =
        app::KeepReplay(recorder.Recorded(), options.recordFile.value_or(""), dataDir, std::cout);
    return played && kept;
}

// A replay runs on its own settings in a folder of its own, never the player's.
bool PrepareReplay(app::AppOptions& options, engine::Replay& replay, std::string& error) {
    if (!engine::LoadReplay(*options.replayFile, replay, error)) return false;
    std::string folder = (std::filesystem::temp_directory_path() / "brovik-replay-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        error = "no scratch folder for the replay's settings in " + folder;
        return false;
    }
    options.dataDir = folder;
    options.seed = replay.seed;
    if (replay.settings.empty()) return true;
    std::string step;
    if (const std::error_code failed = engine::WriteFileAtomically(
            std::filesystem::path(folder) / "settings.json", replay.settings, step)) {
        error =
            folder + "/settings.json: cannot be written (" + step + ": " + failed.message() + ")";
        return false;
    }
    return true;
}

// A replay's window is as large as its screen was (unless --size says otherwise), so that the
// picture is the one its player saw; a screen too small or too large for a window keeps the
// default size.
engine::SurfaceSize WindowSize(const app::AppOptions& options, const engine::Replay* replay) {
    const auto usable = [](float pixels) { return pixels >= 16 && pixels <= 8192; };
    if (!replay || options.sizeChosen || !usable(replay->screen.x) || !usable(replay->screen.y))
        return {options.width, options.height};
    return {static_cast<int>(std::lround(replay->screen.x)),
            static_cast<int>(std::lround(replay->screen.y))};
}

bool RunScreenshots(engine::HeadlessRunner& runner, const app::AppOptions& options, uint64_t seed) {
    return app::RunScreenshotSession(runner,
                                     {.contentDir = options.contentDir,
                                      .dir = *options.screenshotDir,
                                      .times = options.shotTimes,
                                      .size = {options.width, options.height},
                                      .bot = options.bot,
                                      .careless = options.careless,
                                      .player = options.player,
                                      .seed = seed,
                                      .maxSeconds = options.seconds,
                                      .frameReport = options.frameReport,
                                      .objects = options.shotObjects},
                                     std::cout);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Large blocks (a decoded atlas, a content file read whole) come from their own mappings
    // and go back to the system when freed. glibc otherwise raises this threshold after the
    // first such block is freed, and later ones then stay in the heap for good: 20 MB more
    // of peak memory in a window.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    app::StartupReport startup;
    app::AppOptions options;
    std::string error;
    if (!app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "brovik: " << error << "\n" << app::UsageText();
        return 2;
    }
    if (options.help) {
        std::cout << app::UsageText();
        return 0;
    }

    engine::Log::SetStderrLevel(options.verbose ? engine::LogLevel::Info
                                                : engine::LogLevel::Warning);
    engine::Replay replay;
    if (options.replayFile && !PrepareReplay(options, replay, error)) return Fail(error);
    if (options.dataDir) engine::SetDataDirectory(*options.dataDir);
    std::filesystem::path dataDir;
    try {
        dataDir = engine::EnsureDataDirectory();
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    // A window where a display exists, unless the run is headless by choice.
    std::unique_ptr<engine::GpuSurface> window;
    std::future<engine::UiAtlasFiles> atlases;
    if (!options.headless && !options.screenshotDir && !options.clipSource) {
        atlases = app::ReadUiAtlasesOnWorker(options.contentDir);
        engine::SurfaceResult made = engine::CreateWindowSurface(
            {.title = "Brovik",
             .size = WindowSize(options, options.replayFile ? &replay : nullptr)});
        if (!made) {
            std::cout << "brovik: " << made.message << "; running headless instead\n";
        }
        window = std::move(made.surface);
    }
    const bool windowed = window != nullptr;
    startup.Mark("window");

    engine::Engine e;
    // Headless, the runner drives the frames at a fixed 60 a second; a window drives them at
    // the display's pace.
    std::optional<engine::HeadlessRunner> runner;
    if (!windowed) runner.emplace(e);
    engine::InstallAppClocks(e,
                             windowed ? engine::AppFrames::Windowed : engine::AppFrames::Headless);
    const std::filesystem::path settingsFile = dataDir / "settings.json";
    engine::Settings& settings = e.GetService<engine::Settings>();
    settings.UseFile(settingsFile);
    if (options.resetProgress && !ResetProgress(settings)) {
        return Fail("the progress could not be reset (see the error above)");
    }
    engine::InstallDesktopServices(e, {dataDir, ChooseConfig(options)});
    // A seed from entropy is still a seed the replay can name.
    const uint64_t seed =
        options.seed.value_or((uint64_t{std::random_device{}()} << 32) ^ std::random_device{}());
    engine::SharedRandom().Seed(seed);
    RegisterAppTypes();
    Kestavo::RegisterPelloraStartupHook();
    startup.Mark("services");
    if (!engine::UseContent(e, options.contentDir, error)) return Fail(error);
    startup.Mark("content list");
    // A window sets up its sound once the splash is on screen.
    if (!windowed && options.sound) engine::InstallAudioOutput(e, options.contentDir);

    bool played = false;
    if (windowed && options.replayFile) {
        // The replay's scratch data folder goes at the end: F12's pictures go nowhere.
        played = app::RunWindowSession(
            e, *window,
            {.contentDir = options.contentDir,
             .atlases = &atlases,
             .afterFirstFrame = [&] { engine::InstallAudioOutput(e, options.contentDir); },
             .replay = &replay},
            std::cout);
        e.SendQuit();
    } else if (windowed) {
        engine::ReplayRecorder recorder(e, app::ReplayHeader(seed, settingsFile, {}, true),
                                        app::GameDigest);
        played = app::RunWindowSession(
            e, *window,
            {.contentDir = options.contentDir,
             .bot = options.bot,
             .botOptions = app::BotOptionsFor(options.careless, options.player, seed),
             .maxSeconds = options.seconds,
             .frameReport = options.frameReport,
             .screenshotDir = dataDir,
             .startup = options.startupReport ? &startup : nullptr,
             .atlases = &atlases,
             .afterFirstFrame = [&] { engine::InstallAudioOutput(e, options.contentDir); },
             .recorder = &recorder},
            std::cout);
        e.SendQuit();
        played = app::KeepReplay(recorder.Recorded(), options.recordFile.value_or(""), dataDir,
                                 std::cout) &&
                 played;
    } else {
        if (options.clipSource) {
            played = app::RunClipSession(*runner,
                                         {.contentDir = options.contentDir,
                                          .source = *options.clipSource,
                                          .clipDir = *options.clipDir},
                                         std::cout);
        } else {
            played = options.screenshotDir ? RunScreenshots(*runner, options, seed)
                                           : RunHeadless(*runner, options, dataDir, seed,
                                                         options.replayFile ? &replay : nullptr);
        }
        runner->Finish();
    }
    if (options.replayFile) {
        // The replay's scratch folder held only its own start state.
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        return played ? 0 : 1;
    }
    const bool saved = ReportSettings(settings, settingsFile);
    return played && saved ? 0 : 1;
}
