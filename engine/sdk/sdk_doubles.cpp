/*
 * Stands in for the SDK services by storing what callers pass in public members and answering from
 * values a test can set. Ad calls become text lines in call order, while notifications and
 * analytics events are kept as structures. Asynchronous answers wait in each object's own
 * deferred_ and come out when its OnPhase gets the Services phase, so a test has to run that phase
 * to see them.
 */
#include "engine/sdk/sdk_doubles.hpp"

namespace engine {
namespace {

// Takes the front code and removes it: with 3 and 5 queued, three calls return 3, 5 and then 0.
int NextCode(std::deque<int>& codes) {
    if (codes.empty()) return 0;
    const int code = codes.front();
    codes.pop_front();
    return code;
}

}  // namespace

// ---- ad mediation ---------------------------------------------------------------------------

void RecordingAdMediation::SetSdkKey(std::string key) {
    sdkKey = std::move(key);
    calls.push_back("SetSdkKey");
}

void RecordingAdMediation::SetUserId(std::string id) {
    // The line is built before id is moved from; in the other order it would record a moved-from
    // string.
    calls.push_back("SetUserId " + id);
    userId = std::move(id);
}

void RecordingAdMediation::SetHasUserConsent(bool consent) {
    calls.push_back(std::string("SetHasUserConsent ") + (consent ? "true" : "false"));
    hasUserConsent = consent;
}

void RecordingAdMediation::CreateBanner(std::string adUnitId, BannerPosition position) {
    calls.push_back("CreateBanner " + adUnitId + " " + std::string(PositionName(position)));
}

void RecordingAdMediation::SetBannerPlacement(std::string adUnitId, std::string placement) {
    calls.push_back("SetBannerPlacement " + adUnitId + " " + placement);
}

void RecordingAdMediation::ShowBanner(std::string adUnitId) {
    calls.push_back("ShowBanner " + adUnitId);
}

void RecordingAdMediation::HideBanner(std::string adUnitId) {
    calls.push_back("HideBanner " + adUnitId);
}

void RecordingAdMediation::DestroyBanner(std::string adUnitId) {
    calls.push_back("DestroyBanner " + adUnitId);
}

void RecordingAdMediation::LoadInterstitial(std::string adUnitId) {
    calls.push_back("LoadInterstitial " + adUnitId);
}

bool RecordingAdMediation::IsInterstitialReady(std::string adUnitId) const {
    // Looks up without inserting, as a const method must; an ad unit that was never given a
    // readiness counts as not ready. The format is part of the key, so an interstitial and a
    // rewarded ad with the same id stay separate.
    auto it = ready_.find({AdFormat::Interstitial, adUnitId});
    return it != ready_.end() && it->second;
}

void RecordingAdMediation::ShowInterstitial(std::string adUnitId, std::string placement) {
    calls.push_back("ShowInterstitial " + adUnitId + " " + placement);
    // Cleared whether or not the ad was ready, so a test must call SetReady again before the next
    // show counts as ready.
    ready_[{AdFormat::Interstitial, adUnitId}] = false;
}

void RecordingAdMediation::LoadRewarded(std::string adUnitId) {
    calls.push_back("LoadRewarded " + adUnitId);
}

bool RecordingAdMediation::IsRewardedReady(std::string adUnitId) const {
    auto it = ready_.find({AdFormat::Rewarded, adUnitId});
    return it != ready_.end() && it->second;
}

void RecordingAdMediation::ShowRewarded(std::string adUnitId, std::string placement) {
    calls.push_back("ShowRewarded " + adUnitId + " " + placement);
    ready_[{AdFormat::Rewarded, adUnitId}] = false;
}

void RecordingAdMediation::SetReady(AdFormat format, const std::string& adUnitId, bool ready) {
    ready_[{format, adUnitId}] = ready;
}

// ---- analytics ------------------------------------------------------------------------------

void RecordingAnalytics::CheckDependencies(std::function<void(DependencyStatus)> done) {
    // dependencyStatus is read when the callback runs, not here, so a test can still change it
    // after this call.
    deferred_.NextFrame([this, done = std::move(done)] {
        if (done) done(dependencyStatus);
    });
}

const AnalyticsApp& RecordingAnalytics::DefaultApp() {
    ++defaultAppCalls;
    return app_;
}

void RecordingAnalytics::OnPhase(Phase phase) {
    if (phase == Phase::Services) deferred_.RunDue();
}

void RecordingAnalytics::Record(std::string name, std::vector<AnalyticsParameter> parameters) {
    // userId is copied into the event, so a later SetUserId leaves earlier events unchanged.
    events.push_back({std::move(name), std::move(parameters), userId});
}

// ---- notifications --------------------------------------------------------------------------

void RecordingNotifications::CancelAll() {
    ++cancelAllCalls;
    pending.clear();
}

void RecordingNotifications::RegisterChannel(NotificationChannel channel) {
    // Appended even when the id is already present, so a repeated registration shows up as another
    // entry.
    channels.push_back(std::move(channel));
}

int RecordingNotifications::Send(Notification notification, std::string channelId) {
    // Counted from sent, which CancelAll leaves alone, so ids are not reused: after two sends and
    // a CancelAll the next id is 3, not 1.
    const int id = static_cast<int>(sent.size()) + 1;
    sent.push_back({id, std::move(channelId), std::move(notification)});
    pending.push_back(sent.back());
    return id;
}

// ---- store review ---------------------------------------------------------------------------

void ScriptedStoreReview::RequestReviewFlow(std::function<void(int errorCode)> done) {
    ++requestCalls;
    // The code leaves the queue now, in call order and even when done is empty; codes added after
    // this call go to later requests.
    deferred_.NextFrame([code = NextCode(requestCodes), done = std::move(done)] {
        if (done) done(code);
    });
}

void ScriptedStoreReview::LaunchReviewFlow(std::function<void(int errorCode)> done) {
    ++launchCalls;
    deferred_.NextFrame([code = NextCode(launchCodes), done = std::move(done)] {
        if (done) done(code);
    });
}

void ScriptedStoreReview::OnPhase(Phase phase) {
    if (phase == Phase::Services) deferred_.RunDue();
}

// ---- remote settings ------------------------------------------------------------------------

bool ScriptedRemoteSettings::GetBool(std::string key, bool def) {
    // Reads values directly, so a test's change is visible at once, without a Fetch.
    auto it = values.find(key);
    return it == values.end() ? def : it->second;
}

void ScriptedRemoteSettings::Fetch() {
    ++fetchCalls;
    // Reports a result without touching values; fetchSucceeds is read when the event is raised,
    // not when Fetch is called.
    deferred_.NextFrame([this] { onFetchCompleted.Raise(fetchSucceeds); });
}

void ScriptedRemoteSettings::OnPhase(Phase phase) {
    if (phase == Phase::Services) deferred_.RunDue();
}

}  // namespace engine
