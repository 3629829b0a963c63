/*
 * Sends stage progress, custom events and ad revenue to the analytics service. Creation starts an
 * asynchronous-style dependency check, and only its success sets the app and the ready flag and
 * subscribes to the ad revenue events. Each logging method asks CanLog first, so events that come
 * before that point are dropped, not queued. Stage events also carry the retention day.
 */
#include "publisher/analytics/events_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "publisher/access/pellora.hpp"

namespace {

std::string Numbered(const char* prefix, int number) {
    return prefix + std::to_string(number);
}

}  // namespace

void EventsManager::OnCreate() {
    if (instance) {
        engine::Log::Warning(
            "Duplicate EventsManager! Please make sure to keep only one object in the game");
        // This removes the whole scene object, not just the behaviour. Initialize is skipped, so
        // the duplicate has no retention tracker and never asks for the dependency check.
        engine::Destroy(&Object());
        return;
    }
    instance = this;
    Initialize();
}

void EventsManager::Initialize() {
    retentionTracker = std::make_unique<Kestavo::Retention>();
    analyticsReady = false;
    engine::Analytics* sdk = Sdk();
    if (!sdk) {
        engine::Log::Warning("EventsManager: no analytics service installed; nothing is logged");
        return;
    }
    // The callback holds a Ref instead of `this`, so an answer that arrives after the behaviour is
    // gone is ignored.
    sdk->CheckDependencies(
        [self = engine::Ref<EventsManager>(this)](engine::DependencyStatus status) {
            if (self) self->OnDependencyCheck(status);
        });
}

void EventsManager::OnDependencyCheck(engine::DependencyStatus status) {
    engine::Analytics* sdk = Sdk();
    if (status != engine::DependencyStatus::Available || !sdk) {
        engine::Log::Error("Could not resolve all analytics dependencies: " +
                           std::string(engine::DependencyStatusName(status)));
        return;
    }
    _app = &sdk->DefaultApp();
    OnSdkReady();
}

void EventsManager::OnSdkReady() {
    analyticsReady = true;
    // The dereference relies on OnDependencyCheck having found the service just before calling.
    engine::Analytics& sdk = *Sdk();
    // The user id is set before the first event so that the app-open event is already logged under
    // it.
    sdk.SetUserId(Kestavo::Pellora::CustomUserID());
    sdk.LogEvent(engine::Analytics::kEventAppOpen);

    auto* ads = engine::Engine::Current().FindService<engine::AdMediation>();
    if (!ads) {
        engine::Log::Warning("EventsManager: no ad mediation service; ad revenue is not logged");
        return;
    }
    // Revenue reported before this subscription is not logged, and without an ad service the stage
    // and custom events still work.
    ads->onInterstitialRevenuePaid.Add(this, &EventsManager::TrackInterstitialAdRevenue);
    ads->onRewardedRevenuePaid.Add(this, &EventsManager::TrackRewardedAdRevenue);
    ads->onBannerRevenuePaid.Add(this, &EventsManager::TrackBannerAdRevenue);
}

engine::Analytics* EventsManager::Sdk() const {
    return engine::Engine::Current().FindService<engine::Analytics>();
}

int32_t EventsManager::retention() {
    // Gives -1 while there is no tracker, which is the case before Initialize and in a removed
    // duplicate.
    return retentionTracker ? retentionTracker->Day() : -1;
}

void EventsManager::TryStage(int stageNum) {
    LogStage("Try", engine::Analytics::kEventLevelStart, stageNum);
}

void EventsManager::ClearStage(int stageNum) {
    LogStage("Clear", engine::Analytics::kEventLevelEnd, stageNum);
}

bool EventsManager::CanLog() const {
    // The app is held only once the check has succeeded, which also keeps a manager that
    // never initialised (a removed duplicate) from logging.
    return analyticsReady && _app != nullptr && retentionTracker && Sdk() != nullptr;
}

// One call logs two events. TryStage(7) on retention day 2 sends "Try" with Stage "Stage 7" and
// Retention "Day 2", then the level-start event with the level name "Stage 7".
void EventsManager::LogStage(const char* eventName, const char* levelEvent, int stageNum) {
    if (!CanLog()) return;
    const std::string stageText = Numbered("Stage ", stageNum);
    const std::string dayText = Numbered("Day ", retentionTracker->Day());
    engine::Analytics& sdk = *Sdk();
    sdk.LogEvent(eventName, {{"Stage", stageText}, {"Retention", dayText}});
    sdk.LogEvent(levelEvent, engine::Analytics::kParameterLevelName, stageText);
}

void EventsManager::LogCustomEvent(const std::string& eventName, const TextParameters& parameters) {
    if (!CanLog()) return;
    std::vector<engine::AnalyticsParameter> list;
    list.reserve(parameters.size());
    for (const auto& [name, value] : parameters) list.emplace_back(name, value);
    Sdk()->LogEvent(eventName, std::move(list));
}

void EventsManager::TrackInterstitialAdRevenue(std::string, engine::AdInfo adInfo) {
    LogAdImpression("Interstitial", &interstitialPlacement, adInfo);
}

void EventsManager::TrackRewardedAdRevenue(std::string, engine::AdInfo adInfo) {
    LogAdImpression("Rewarded Video", &rewardedPlacement, adInfo);
}

void EventsManager::TrackBannerAdRevenue(std::string, engine::AdInfo adInfo) {
    LogAdImpression("Banner", nullptr, adInfo);
}

// The placement is read when the revenue event arrives, so it is whatever the field holds at that
// moment, not a value stored with the ad.
void EventsManager::LogAdImpression(const char* format, const std::string* placement,
                                    const engine::AdInfo& adInfo) {
    if (!CanLog()) return;
    std::vector<engine::AnalyticsParameter> parameters{
        {"ad_platform", "MAX"}, {"ad_source", adInfo.networkName}, {"ad_format", format}};
    // Banners pass null and get no "ad_placement" at all, whereas an empty placement text is still
    // sent as a parameter.
    if (placement) parameters.emplace_back("ad_placement", *placement);
    parameters.emplace_back("currency", "USD");
    parameters.emplace_back("value", adInfo.revenue);
    Sdk()->LogEvent("ad_impression", std::move(parameters));
}
