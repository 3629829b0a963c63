// The brovik app: the game in a portrait window where a display exists; otherwise (or with
// --headless) the engine runs headless at 60 frames a second, the bot plays the stored stage
// of the game scene and its timeline is printed; --screenshot draws a headless run offscreen.

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/app_options.hpp"
#include "app/app_types.hpp"
#include "app/clip_session.hpp"
#include "app/play_session.hpp"
#include "app/screenshot_session.hpp"
#include "app/window_session.hpp"
#include "engine/audio/openal_output.hpp"
#include "engine/bootstrap/app_clocks.hpp"
#include "engine/bootstrap/content_list.hpp"
#include "engine/bootstrap/desktop_services.hpp"
#include "engine/core/engine.hpp"
#include "engine/gpu/glfw_surface.hpp"
#include "engine/input/headless_runner.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/access/pellora.hpp"

namespace {

int Fail(const std::string& message) {
    std::cerr << "brovik: " << message << "\n";
    return 1;
}

size_t CountObjects(const engine::SceneObject& o) {
    size_t n = 1;
    for (const engine::SceneObject* child : o.Children()) n += CountObjects(*child);
    return n;
}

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

// The headless play: the bot's timeline, as before there was a window.
bool RunHeadless(engine::HeadlessRunner& runner, const app::AppOptions& options) {
    engine::Engine& e = runner.GetEngine();
    if (!runner.Boot()) {
        std::cerr << "brovik: the boot scene could not be loaded (see the error above)\n";
        return false;
    }
    std::cout << "brovik: scene \"" << e.ActiveScene().Name()
              << "\" loaded: " << CountObjects(e.ActiveScene()) << " objects\n";
    app::PlaySessionOptions play{options.stages, options.seconds};
    if (options.careless) play.bot.mode = bot::Mode::Careless;
    const bool played = app::RunPlaySession(runner, play, std::cout);
    std::cout << "brovik: ran " << runner.FramesRun() << " frames; now in scene \""
              << e.ActiveScene().Name() << "\" with " << CountObjects(e.ActiveScene())
              << " objects, " << CountObjects(e.SurvivingScene())
              << " kept across scenes; behaviours stepped each frame: " << e.SteppedBehaviourCount()
              << "\n";
    return played;
}

bool RunScreenshots(engine::HeadlessRunner& runner, const app::AppOptions& options) {
    return app::RunScreenshotSession(runner,
                                     {.contentDir = options.contentDir,
                                      .dir = *options.screenshotDir,
                                      .times = options.shotTimes,
                                      .size = {options.width, options.height},
                                      .bot = options.bot,
                                      .careless = options.careless,
                                      .maxSeconds = options.seconds,
                                      .frameReport = options.frameReport,
                                      .objects = options.shotObjects},
                                     std::cout);
}

}  // namespace

int main(int argc, char** argv) {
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
    if (options.dataDir) engine::SetDataDirectory(*options.dataDir);
    std::filesystem::path dataDir;
    try {
        dataDir = engine::EnsureDataDirectory();
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    // A window where a display exists, unless the run is headless by choice.
    std::unique_ptr<engine::GpuSurface> window;
    if (!options.headless && !options.screenshotDir && !options.clipSource) {
        engine::SurfaceResult made = engine::CreateWindowSurface(
            {.title = "Brovik", .size = {options.width, options.height}});
        if (!made) {
            std::cout << "brovik: " << made.message << "; running headless instead\n";
        }
        window = std::move(made.surface);
    }
    const bool windowed = window != nullptr;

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
    if (options.seed) {
        engine::SharedRandom().Seed(*options.seed);
    } else {
        engine::SharedRandom().SeedFromEntropy();
    }
    RegisterAppTypes();
    Kestavo::RegisterPelloraStartupHook();
    if (!engine::UseContent(e, options.contentDir, error)) return Fail(error);
    if (windowed || options.sound) engine::InstallAudioOutput(e, options.contentDir);

    bool played = false;
    if (windowed) {
        played = app::RunWindowSession(e, *window,
                                       {.contentDir = options.contentDir,
                                        .bot = options.bot,
                                        .maxSeconds = options.seconds,
                                        .frameReport = options.frameReport,
                                        .screenshotDir = dataDir},
                                       std::cout);
        e.SendQuit();
    } else {
        if (options.clipSource) {
            played = app::RunClipSession(*runner,
                                         {.contentDir = options.contentDir,
                                          .source = *options.clipSource,
                                          .clipDir = *options.clipDir},
                                         std::cout);
        } else {
            played = options.screenshotDir ? RunScreenshots(*runner, options)
                                           : RunHeadless(*runner, options);
        }
        runner->Finish();
    }
    const bool saved = ReportSettings(settings, settingsFile);
    return played && saved ? 0 : 1;
}
