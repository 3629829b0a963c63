/*
 * Sets up an engine whose platform services are test doubles, runs it to the title screen and
 * tears it down again. The constructor puts the doubles in place, so they are already there when
 * Boot loads content and builds the first scene. A double is stored under its interface type;
 * clearing the records looks it up by that type and casts it back to the recording class. The log
 * switch and the random seed are set outside the engine object, so they are not private to one
 * game.
 */
#include "tools/bot/headless_game.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "app/app_types.hpp"
#include "engine/bootstrap/content_list.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/sdk/local_test_ad_network.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/tutorial_manager.hpp"

#ifndef BROVIK_BUILT_CONTENT_DIR
#define BROVIK_BUILT_CONTENT_DIR "content"
#endif

namespace bot {
namespace {

// The implementation gets the engine as its first constructor argument, then whatever else is
// passed. It can be looked up only as Interface, which is why ForgetRecords has to cast.
template <class Interface, class Impl, class... Args>
void Install(engine::Engine& e, Args&&... args) {
    e.SetService<Interface>(std::make_unique<Impl>(e, std::forward<Args>(args)...));
}

// The ad manager wants an SDK key from the config file: a well-formed test key, nothing
// secret, in a file of its own that goes when the game goes.
std::filesystem::path WriteAdConfig() {
    // The process id keeps programs running side by side apart, and the counter keeps games within
    // one program apart: process 4242 writes names ending in 4242-0, then 4242-1.
    static std::atomic<int> counter{0};
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    const std::filesystem::path file = dir / ("brovik-bot-config-" + std::to_string(::getpid()) +
                                              "-" + std::to_string(counter++) + ".json");
    std::ofstream out(file);
    // The stream closes when the function returns, so the text is on disk before the constructor
    // loads the file.
    out << R"({"ads": {"sdkKey": ")" << std::string(86, 'k') << R"("}})";
    return file;
}

}  // namespace

std::filesystem::path BuiltContentDir() {
    // A variable that is set but empty counts as unset and falls through to the built-in path.
    if (const char* dir = std::getenv("BROVIK_CONTENT_DIR"); dir && *dir) return dir;
    return BROVIK_BUILT_CONTENT_DIR;
}

HeadlessGame::HeadlessGame(HeadlessGameOptions options) : options_(std::move(options)) {
    // The argument has been moved from by now, so the body reads options_.
    engine::Log::SetStderrEnabled(options_.logToStderr);
    runner_ = std::make_unique<engine::HeadlessRunner>();
    RegisterAppTypes();
    engine::SharedRandom().Seed(options_.seed);

    engine::Engine& e = runner_->GetEngine();
    const std::filesystem::path config = WriteAdConfig();
    e.GetService<engine::Config>().Load(config);
    std::error_code ec;
    // The file is needed only during Load. The error code overload keeps a failed removal from
    // throwing out of the constructor.
    std::filesystem::remove(config, ec);
    Install<engine::Device, engine::FakeDevice>(e);
    Install<engine::HttpClient, engine::FakeHttpClient>(e);
    Install<engine::Attribution, engine::RecordingAttribution>(e);
    Install<engine::AdMediation, engine::LocalTestAdNetwork>(e, engine::TestAdNetworkSettings{});
    Install<engine::Analytics, engine::RecordingAnalytics>(e);
    Install<engine::Haptics, engine::RecordingHaptics>(e);
    Install<engine::Notifications, engine::RecordingNotifications>(e);
    Install<engine::StoreReview, engine::ScriptedStoreReview>(e);
    Install<engine::RemoteSettings, engine::ScriptedRemoteSettings>(e);
}

HeadlessGame::~HeadlessGame() {
    // The runner goes first, so lines logged during its teardown still follow the logToStderr
    // choice; after that stderr logging is on, whatever the choice was.
    runner_.reset();
    engine::Log::SetStderrEnabled(true);
}

bool HeadlessGame::Boot(std::string& error) {
    engine::Engine& e = GetEngine();
    if (!engine::UseContent(e, options_.contentDir, error)) return false;
    if (!runner_->Boot()) {
        error = "the boot scene could not be built";
        return false;
    }
    // The splash hands over to the game scene; its title screen then waits for a touch.
    const bool up = runner_->RunUntil(
        [] {
            // Both objects must exist and the title must be active, since the splash scene is
            // still running in the first frames. The limit of 60 * 60 is 3600 frames, a minute at
            // 60 frames a second.
            const TutorialManager* title = TutorialManager::instance.Get();
            return PlayerController::instance.Get() && title && title->IsActiveAndEnabled();
        },
        60 * 60);
    if (!up) {
        error = "the game scene's title screen did not come up within a minute; in scene \"" +
                e.ActiveScene().Name() + "\"";
        return false;
    }
    return true;
}

void HeadlessGame::ForgetRecords() {
    engine::Engine& e = GetEngine();
    if (auto* analytics =
            dynamic_cast<engine::RecordingAnalytics*>(e.FindService<engine::Analytics>())) {
        // Clearing alone keeps the vector's capacity, so shrink_to_fit asks for the memory back
        // too. A service that is absent or of another class casts to null and is skipped.
        analytics->events.clear();
        analytics->events.shrink_to_fit();
    }
    if (auto* haptics = dynamic_cast<engine::RecordingHaptics*>(e.FindService<engine::Haptics>())) {
        haptics->impacts.clear();
        haptics->impacts.shrink_to_fit();
    }
    if (auto* notes =
            dynamic_cast<engine::RecordingNotifications*>(e.FindService<engine::Notifications>())) {
        notes->sent.clear();
        notes->sent.shrink_to_fit();
    }
    if (auto* attribution =
            dynamic_cast<engine::RecordingAttribution*>(e.FindService<engine::Attribution>())) {
        attribution->customUserIds.clear();
    }
}

}  // namespace bot
