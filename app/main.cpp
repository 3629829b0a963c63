// The brovik app. Until the renderer exists it boots the engine headless at 60 frames a second,
// lets the bot play the stored stage of the game scene and prints its timeline.

#include <cstdio>
#include <iostream>

#include "app/app_options.hpp"
#include "app/app_types.hpp"
#include "app/play_session.hpp"
#include "engine/bootstrap/app_clocks.hpp"
#include "engine/bootstrap/content_list.hpp"
#include "engine/bootstrap/desktop_services.hpp"
#include "engine/core/engine.hpp"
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

    engine::HeadlessRunner runner;
    engine::Engine& e = runner.GetEngine();
    engine::InstallAppClocks(e, engine::AppFrames::Headless);
    const std::filesystem::path settingsFile = dataDir / "settings.json";
    engine::Settings& settings = e.GetService<engine::Settings>();
    settings.UseFile(settingsFile);
    engine::InstallDesktopServices(e, {dataDir, ChooseConfig(options)});
    if (options.seed) {
        engine::SharedRandom().Seed(*options.seed);
    } else {
        engine::SharedRandom().SeedFromEntropy();
    }
    RegisterAppTypes();
    Kestavo::RegisterPelloraStartupHook();
    if (!engine::UseContent(e, options.contentDir, error)) return Fail(error);

    std::cout << "brovik: the renderer is not built yet, so this runs headless at 60 frames a "
                 "second.\n";
    if (!runner.Boot()) return Fail("the boot scene could not be loaded (see the error above)");
    std::cout << "brovik: scene \"" << e.ActiveScene().Name()
              << "\" loaded: " << CountObjects(e.ActiveScene()) << " objects\n";
    const bool played = app::RunPlaySession(runner, {options.stages, options.seconds}, std::cout);
    std::cout << "brovik: ran " << runner.FramesRun() << " frames; now in scene \""
              << e.ActiveScene().Name() << "\" with " << CountObjects(e.ActiveScene())
              << " objects, " << CountObjects(e.SurvivingScene())
              << " kept across scenes; behaviours stepped each frame: " << e.SteppedBehaviourCount()
              << "\n";
    runner.Finish();
    const bool saved = ReportSettings(settings, settingsFile);
    return played && saved ? 0 : 1;
}
