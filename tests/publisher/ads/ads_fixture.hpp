#pragma once
// A real engine with the publisher's ad layer around it: a content folder holding the
// AdUnitID asset, a config file with an SDK key, fake device and HTTP services (the custom
// user id comes from the real access reporter), recording attribution, and either the local
// test ad network or the recording double as the ad mediation SDK.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/scene/resources.hpp"
#include "engine/sdk/local_test_ad_network.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/ads/ads_types.hpp"
#include "tests/support/temp_dir.hpp"

namespace ads_test {

inline constexpr float kFrame = 1.0f / 60;
inline constexpr const char* kSdkKey =
    "PtYgjmUhBel31iEl2hpChYgCfrL1spNxnyVmihA_2O76UMFxFkM_R5Kjp1vRt-1fjORS_6ilI8ihN5KXSc7Tvo";

inline constexpr const char* kInterstitialUnit = "aos-interstitial-unit";
inline constexpr const char* kRewardedUnit = "aos-rewarded-unit";
inline constexpr const char* kBannerUnit = "aos-banner-unit";

// An AdUnitID asset file with the three Android units; `fieldsOverride` replaces the whole
// "fields" object when given.
inline std::string AdUnitIDFile(const std::string& fieldsOverride = "") {
    if (!fieldsOverride.empty()) return R"({"type": "AdUnitID", "fields": )" + fieldsOverride + "}";
    return std::string(R"({"type": "AdUnitID", "fields": {)") +
           R"("iOS_IS_AdUnitID": "ios-interstitial-unit", "iOS_RV_AdUnitID": "ios-rewarded-unit",)"
           R"( "iOS_BN_AdUnitID": "ios-banner-unit", "AOS_IS_AdUnitID": ")" +
           kInterstitialUnit + R"(", "AOS_RV_AdUnitID": ")" + kRewardedUnit +
           R"(", "AOS_BN_AdUnitID": ")" + kBannerUnit + R"("}})";
}

class AdsFixture : public ::testing::Test {
  protected:
    AdsFixture() {
        engine::Log::SetStderrEnabled(false);
        Kestavo::RegisterAdsTypes();
        std::filesystem::create_directories(content());
        WriteContent("AdUnitIDs.asset", AdUnitIDFile());
        engine.GetService<engine::Resources>().AddRoot(content());
        UseConfig(std::string(R"({"ads": {"sdkKey": ")") + kSdkKey + R"("}})");
        device = &Install<engine::Device, engine::FakeDevice>();
        Install<engine::HttpClient, engine::FakeHttpClient>();
        attribution = &Install<engine::Attribution, engine::RecordingAttribution>();
    }
    ~AdsFixture() override { engine::Log::SetStderrEnabled(true); }

    void TearDown() override {
        for (const engine::LogLine& line : log.Lines()) {
            EXPECT_EQ(line.text.find(kSdkKey), std::string::npos)
                << "the SDK key was logged: " << line.text;
        }
    }

    template <class Interface, class Impl, class... Args>
    Impl& Install(Args&&... args) {
        auto service = std::make_unique<Impl>(engine, std::forward<Args>(args)...);
        Impl& ref = *service;
        engine.SetService<Interface>(std::move(service));
        return ref;
    }

    std::filesystem::path content() const { return temp.Path() / "content"; }
    void WriteContent(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((content() / name).parent_path());
        engine::testing::WriteBytes(content() / name, text);
    }
    void RemoveContent(const std::string& name) { std::filesystem::remove(content() / name); }
    void UseConfig(const std::string& json) {
        engine::testing::WriteBytes(temp.Path() / "config.json", json);
        engine.GetService<engine::Config>().Load(temp.Path() / "config.json");
    }

    engine::RecordingAdMediation& UseRecordingSdk() {
        recording = &Install<engine::AdMediation, engine::RecordingAdMediation>();
        return *recording;
    }
    engine::LocalTestAdNetwork& UseTestNetwork(engine::TestAdNetworkSettings settings = {}) {
        network = &Install<engine::AdMediation, engine::LocalTestAdNetwork>(std::move(settings));
        return *network;
    }

    // The manager on a new object, its scene values set by `configure` before its creation.
    AdsManager* CreateManager(const std::function<void(AdsManager&)>& configure = {}) {
        engine::SceneObject* object = engine.CreateObject("Publisher");
        object->SetActive(false);
        auto* manager = object->AddComponent<AdsManager>();
        if (configure) configure(*manager);
        object->SetActive(true);
        return manager;
    }

    // What a phone SDK does once it is up: the ready state, then the one initialised event.
    void InitializeRecordingSdk() {
        recording->initialized = true;
        recording->onInitialized.Raise();
    }

    // Steps until `done` holds; the frames stepped, or -1 when `limit` frames did not do.
    int FramesUntil(const std::function<bool()>& done, int limit = 60 * 60) {
        for (int frames = 1; frames <= limit; ++frames) {
            engine.Step(kFrame);
            if (done()) return frames;
        }
        return -1;
    }
    void RunSeconds(double seconds) {
        engine.RunFrames(static_cast<int>(seconds * 60 + 0.5), kFrame);
    }

    // Recorded SDK calls equal to `call`, as the double writes them ("LoadInterstitial x").
    int CountCalls(const std::string& call) const {
        int n = 0;
        for (const std::string& c : recording->calls) n += c == call;
        return n;
    }
    std::function<bool()> CallCountReaches(const std::string& call, int count) const {
        return [this, call, count] { return CountCalls(call) >= count; };
    }

    engine::LogCapture log;
    engine::testing::TempDir temp;
    engine::Engine engine;
    engine::FakeDevice* device = nullptr;
    engine::RecordingAttribution* attribution = nullptr;
    engine::RecordingAdMediation* recording = nullptr;
    engine::LocalTestAdNetwork* network = nullptr;
};

inline const std::string kLoadInterstitial = std::string("LoadInterstitial ") + kInterstitialUnit;
inline const std::string kLoadRewarded = std::string("LoadRewarded ") + kRewardedUnit;
inline const std::string kCreateBanner =
    std::string("CreateBanner ") + kBannerUnit + " bottom-center";

}  // namespace ads_test
