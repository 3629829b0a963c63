#pragma once
// Test doubles for the SDK seams: they record what the game asked for and give scripted
// answers, so publisher-layer tests run without a phone or the desktop files. Install one with
// Engine::SetService<Interface>(std::make_unique<Double>(engine)).
//
// Asynchronous answers (dependency check, review flows, remote fetch) keep the contract of the
// real SDKs: they arrive in the Services phase of the next frame, never inside the call. The
// ad mediation double raises nothing by itself: a test raises the events it wants through the
// public ServiceEvent members, which is how a phone SDK's callbacks would arrive.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/sdk/ad_mediation.hpp"
#include "engine/sdk/analytics.hpp"
#include "engine/sdk/attribution.hpp"
#include "engine/sdk/deferred_calls.hpp"
#include "engine/sdk/haptics.hpp"
#include "engine/sdk/notifications.hpp"
#include "engine/sdk/remote_settings.hpp"
#include "engine/sdk/store_review.hpp"

namespace engine {

class RecordingHaptics final : public Haptics {
  public:
    explicit RecordingHaptics(Engine&) {}
    void LightImpact() override { impacts.push_back(HapticImpact::Light); }
    void MediumImpact() override { impacts.push_back(HapticImpact::Medium); }
    void HeavyImpact() override { impacts.push_back(HapticImpact::Heavy); }

    std::vector<HapticImpact> impacts;
};

// Records each call as a line such as "ShowInterstitial inter-1 level_end". The key given to
// SetSdkKey is kept in `sdkKey`, not in the call lines, which tests may print.
class RecordingAdMediation final : public AdMediation {
  public:
    explicit RecordingAdMediation(Engine&) {}

    void SetSdkKey(std::string key) override;
    void SetUserId(std::string userId) override;
    void SetHasUserConsent(bool consent) override;
    void Initialize() override { calls.push_back("Initialize"); }
    bool IsInitialized() const override { return initialized; }

    void CreateBanner(std::string adUnitId, BannerPosition position) override;
    void SetBannerPlacement(std::string adUnitId, std::string placement) override;
    void ShowBanner(std::string adUnitId) override;
    void HideBanner(std::string adUnitId) override;
    void DestroyBanner(std::string adUnitId) override;

    void LoadInterstitial(std::string adUnitId) override;
    bool IsInterstitialReady(std::string adUnitId) const override;
    // Consumes the scripted readiness, as a real show does.
    void ShowInterstitial(std::string adUnitId, std::string placement) override;
    void LoadRewarded(std::string adUnitId) override;
    bool IsRewardedReady(std::string adUnitId) const override;
    void ShowRewarded(std::string adUnitId, std::string placement) override;

    // Scripted answers.
    void SetReady(AdFormat format, const std::string& adUnitId, bool ready);
    bool initialized = false;

    std::vector<std::string> calls;
    std::string sdkKey;
    std::string userId;
    std::optional<bool> hasUserConsent;

  private:
    std::map<std::pair<AdFormat, std::string>, bool> ready_;
};

class RecordingAttribution final : public Attribution {
  public:
    explicit RecordingAttribution(Engine&) {}
    void SetCustomUserId(std::string userId) override {
        customUserIds.push_back(std::move(userId));
    }

    std::vector<std::string> customUserIds;
};

struct RecordedAnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
    std::string userId;  // as set when the event was logged

    friend bool operator==(const RecordedAnalyticsEvent&, const RecordedAnalyticsEvent&) = default;
};

class RecordingAnalytics final : public Analytics, public System {
  public:
    explicit RecordingAnalytics(Engine& engine) : deferred_(engine.clock()) {}

    void CheckDependencies(std::function<void(DependencyStatus)> done) override;
    const AnalyticsApp& DefaultApp() override;
    void SetUserId(std::string id) override { userId = std::move(id); }
    void OnPhase(Phase phase) override;

    // Scripted answer of the dependency check.
    DependencyStatus dependencyStatus = DependencyStatus::Available;

    std::vector<RecordedAnalyticsEvent> events;
    std::string userId;
    int defaultAppCalls = 0;

  protected:
    void Record(std::string name, std::vector<AnalyticsParameter> parameters) override;

  private:
    DeferredCalls deferred_;
    AnalyticsApp app_{"[TEST]"};
};

class RecordingNotifications final : public Notifications {
  public:
    explicit RecordingNotifications(Engine&) {}
    void CancelAll() override;
    void RegisterChannel(NotificationChannel channel) override;
    // Accepts everything; ids count up from 1.
    int Send(Notification notification, std::string channelId) override;

    std::vector<NotificationChannel> channels;
    std::vector<PendingNotification> sent;  // all sent, cancelled or not
    std::vector<PendingNotification> pending;
    int cancelAllCalls = 0;
};

class ScriptedStoreReview final : public StoreReview, public System {
  public:
    explicit ScriptedStoreReview(Engine& engine) : deferred_(engine.clock()) {}

    void RequestReviewFlow(std::function<void(int errorCode)> done) override;
    void LaunchReviewFlow(std::function<void(int errorCode)> done) override;
    void OnPhase(Phase phase) override;

    // Codes for the coming calls, first in first out; 0 once a queue is empty.
    std::deque<int> requestCodes;
    std::deque<int> launchCodes;
    int requestCalls = 0;
    int launchCalls = 0;

  private:
    DeferredCalls deferred_;
};

class ScriptedRemoteSettings final : public RemoteSettings, public System {
  public:
    explicit ScriptedRemoteSettings(Engine& engine) : deferred_(engine.clock()) {}

    bool GetBool(std::string key, bool def) override;
    void Fetch() override;
    void OnPhase(Phase phase) override;

    std::map<std::string, bool> values;
    bool fetchSucceeds = true;
    int fetchCalls = 0;

  private:
    DeferredCalls deferred_;
};

}  // namespace engine
