/*
 * Fills an engine with the services a desktop run uses. The config is loaded first, because the
 * test ad network's settings and the name of the remote settings file are read from it while the
 * services are being built. Files kept per device go under the data directory of the options.
 */
#include "engine/bootstrap/desktop_services.hpp"

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/http_client.hpp"
#include "engine/platform/platform_defaults.hpp"
#include "engine/platform/wall_clock.hpp"
#include "engine/sdk/analytics.hpp"
#include "engine/sdk/attribution.hpp"
#include "engine/sdk/haptics.hpp"
#include "engine/sdk/local_test_ad_network.hpp"
#include "engine/sdk/notifications.hpp"
#include "engine/sdk/remote_settings.hpp"
#include "engine/sdk/store_review.hpp"

namespace engine {

namespace {

// Each field's initial value is passed along as the fallback, so the defaults are kept in
// TestAdNetworkSettings alone and a config needs to name only what it changes.
TestAdNetworkSettings AdNetworkSettings(const Config& config) {
    TestAdNetworkSettings s;
    s.loadLatencySeconds =
        config.GetDouble(ConfigKey::kTestAdLoadLatencySeconds, s.loadLatencySeconds);
    s.fillRate = config.GetDouble(ConfigKey::kTestAdFillRate, s.fillRate);
    s.interstitialAutoCloseSeconds = config.GetDouble(
        ConfigKey::kTestAdInterstitialAutoCloseSeconds, s.interstitialAutoCloseSeconds);
    s.displayFailureRate =
        config.GetDouble(ConfigKey::kTestAdDisplayFailureRate, s.displayFailureRate);
    return s;
}

// Relative file settings are taken from the data directory.
std::filesystem::path InDataDir(const std::filesystem::path& dataDir, const std::string& file) {
    std::filesystem::path p(file);
    // With the data directory "data", "remote.json" becomes "data/remote.json", while an absolute
    // path is kept as it is.
    return p.is_absolute() ? p : dataDir / p;
}

}  // namespace

void InstallDesktopServices(Engine& engine, const DesktopServiceOptions& options) {
    Config& config = engine.GetService<Config>();
    // Has to stay ahead of the config reads below, which would otherwise not see the file's
    // values.
    if (!options.configFile.empty()) config.Load(options.configFile);
    engine.GetService<WallClock>();
    // Each service is set under its general type, not the desktop class behind it, so code that
    // asks for HttpClient or Analytics need not know which one it gets.
    engine.SetService<HttpClient>(MakePlatformHttpClient(engine));
    engine.SetService<Device>(MakePlatformDevice(engine, options.dataDir));
    engine.SetService<AdMediation>(
        std::make_unique<LocalTestAdNetwork>(engine, AdNetworkSettings(config)));
    engine.SetService<Analytics>(std::make_unique<DesktopAnalytics>(engine, options.dataDir));
    engine.SetService<Attribution>(std::make_unique<DesktopAttribution>(engine));
    engine.SetService<Haptics>(std::make_unique<DesktopHaptics>(engine));
    engine.SetService<Notifications>(
        std::make_unique<DesktopNotifications>(engine, options.dataDir));
    engine.SetService<StoreReview>(std::make_unique<DesktopStoreReview>(engine));
    engine.SetService<RemoteSettings>(std::make_unique<DesktopRemoteSettings>(
        engine, InDataDir(options.dataDir, config.GetString(ConfigKey::kRemoteSettingsFile))));
}

}  // namespace engine
