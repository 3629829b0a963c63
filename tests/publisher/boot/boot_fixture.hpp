#pragma once
// The shipped boot scene (content/scenes/boot.json) in front of a stand-in game scene, run at
// 60 frames a second. Step 1 is the frame in which the splash's timeline starts (its first
// frame); step n is (n - 1) / 60 s into the timeline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/bootstrap/engine_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "publisher/ads/ads_types.hpp"
#include "publisher/analytics/analytics_types.hpp"
#include "publisher/boot/boot_types.hpp"
// The boot scene also reads the game's remote flag, before the game scene is created.
#include "game/stage/stage_types.hpp"
#include "tests/support/temp_dir.hpp"

namespace Kestavo::testing {

inline constexpr float kFrame = 1.0f / 60;

inline std::filesystem::path ContentDir() {
    const char* dir = std::getenv("BROVIK_SOURCE_DIR");
    return std::filesystem::path(dir ? dir : "") / "content";
}

// The first step whose timeline time has reached `seconds`, by the engine's rule that instants
// closer than a microsecond are equal.
inline int FirstStepAt(double seconds) {
    int step = 1;
    while ((step - 1) * double(kFrame) < seconds - 1e-6) ++step;
    return step;
}

inline constexpr const char* kStandInGame = R"({"objects": [
    {"name": "Game Camera", "components": [{"type": "Camera"}]},
    {"name": "HUD", "components": [{"type": "Canvas"}]}]})";

class BootTest : public ::testing::Test {
  protected:
    BootTest() {
        engine::RegisterEngineTypes();
        RegisterBootTypes();
        RegisterAdsTypes();
        RegisterAnalyticsTypes();
        RegisterStageTypes();
        engine::Log::SetStderrEnabled(false);
        // The boot scene's publisher managers ask for the user id, which starts the access
        // report: it must reach no network and no real device files.
        e.SetService<engine::HttpClient>(std::make_unique<engine::FakeHttpClient>(e));
        e.SetService<engine::Device>(std::make_unique<engine::FakeDevice>(e));
        e.SetService<engine::AdMediation>(std::make_unique<engine::RecordingAdMediation>(e));
        e.SetService<engine::Attribution>(std::make_unique<engine::RecordingAttribution>(e));
        e.SetService<engine::RemoteSettings>(std::make_unique<engine::ScriptedRemoteSettings>(e));
        e.SetService<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>(e));
        e.SetService<engine::Notifications>(std::make_unique<engine::RecordingNotifications>(e));
        const std::string key(86, 'k');  // a well-formed test key, nothing secret
        e.GetService<engine::Config>().Load(
            temp.Write("config.json", R"({"ads": {"sdkKey": ")" + key + R"("}})"));
        e.GetService<engine::Resources>().AddRoot(ContentDir());
    }
    ~BootTest() override { engine::Log::SetStderrEnabled(true); }

    // Lists `bootFile` as scene 0 and the stand-in as "game", and loads scene 0.
    void Boot(double loadSeconds,
              const std::filesystem::path& bootFile = ContentDir() / "scenes/boot.json") {
        e.AddScene("boot", engine::MakeFileSceneBuilder(bootFile));
        e.AddScene("game", engine::MakeFileSceneBuilder(temp.Write("game.json", kStandInGame)));
        e.SetAsyncLoadSeconds(loadSeconds);
        ASSERT_TRUE(e.LoadScene(0));
    }

    engine::LogCapture log;
    engine::Engine e;
    engine::testing::TempDir temp;
};

}  // namespace Kestavo::testing
