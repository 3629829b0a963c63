#pragma once
// The game's one gateway to the analytics SDK: stage attempts and clears with the player's
// retention day, and the revenue of every paid ad impression.
//
// Logging starts once the SDK's dependency check has succeeded; calls made before that (or
// after a failed check) are dropped, not queued. The check's answer, like every SDK callback,
// arrives on the main thread in the Services phase, so nothing here needs a hand-over.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/sdk/ad_mediation.hpp"
#include "engine/sdk/analytics.hpp"
#include "publisher/analytics/retention.hpp"

class EventsManager : public engine::Behaviour {
  public:
    // Name and text value of each parameter, sent in this order.
    using TextParameters = std::vector<std::pair<std::string, std::string>>;

    static inline engine::Ref<EventsManager> instance;

    // Reported with the revenue of the next impression; the ad manager writes them before
    // each show.
    std::string rewardedPlacement = "RV";
    std::string interstitialPlacement = "IS";

    // The retention day (see Kestavo::Retention::Day); -1 before creation.
    int32_t retention();
    bool AnalyticsReady() const { return analyticsReady; }

    void TryStage(int stageNum);
    void ClearStage(int stageNum);
    void LogCustomEvent(const std::string& eventName, const TextParameters& parameters);

    // Revenue-paid handlers of the ad mediation SDK.
    void TrackInterstitialAdRevenue(std::string adUnitId, engine::AdInfo adInfo);
    void TrackRewardedAdRevenue(std::string adUnitId, engine::AdInfo adInfo);
    void TrackBannerAdRevenue(std::string adUnitId, engine::AdInfo adInfo);

  protected:
    void OnCreate() override;

  private:
    void Initialize();
    void OnDependencyCheck(engine::DependencyStatus status);
    void OnSdkReady();
    void LogStage(const char* eventName, const char* levelEvent, int stageNum);
    void LogAdImpression(const char* format, const std::string* placement,
                         const engine::AdInfo& adInfo);
    bool CanLog() const;
    engine::Analytics* Sdk() const;

    std::unique_ptr<Kestavo::Retention> retentionTracker;
    bool analyticsReady = true;
    const engine::AnalyticsApp* _app = nullptr;
};
