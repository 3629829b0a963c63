/*
 * Spaces out interstitials by comparing real time elapsed since lastShown with interval.
 * OnFirstFrame starts the clock and subscribes two ResetTime overloads to the mediation SDK, so a
 * hidden interstitial or a granted reward moves lastShown forward. CheckTimeAndShowInterstitial
 * reads that clock and passes allowed requests to AdsManager. Values for interval from the scene
 * and from SetInterval both go through CheckedInterval.
 */
#include "publisher/ads/time_interstitial_shower.hpp"

#include <cmath>
#include "engine/input/number_text.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"
#include "publisher/ads/ads_manager.hpp"

namespace Log = engine::Log;

namespace {

float RealNow() {
    return static_cast<float>(engine::Time::RealNow());
}

// The shortest text that reads back as the same float ("31.5", "30.016666").
std::string FloatText(float value) {
    return engine::NumberText(value);
}

}  // namespace

void TimeInterstitialShower::OnCreate() {
    if (instance) {
        engine::Destroy(this);
        return;
    }
    instance = this;
    // Scene data fills the public field directly, without SetInterval, so its value is checked
    // here.
    interval = CheckedInterval(interval, "the scene's interval");
}

void TimeInterstitialShower::OnFirstFrame() {
    // Counting starts at the first frame, so the first interstitial has to wait out the interval
    // too.
    lastShown = RealNow();
    auto* sdk = engine::Engine::Current().FindService<engine::AdMediation>();
    if (!sdk) {
        Log::Warning(
            "TimeInterstitialShower: no ad mediation SDK is installed, so closed ads "
            "do not restart the interval");
        return;
    }
    using Hidden = void (TimeInterstitialShower::*)(std::string, engine::AdInfo);
    using Rewarded =
        void (TimeInterstitialShower::*)(std::string, engine::AdReward, engine::AdInfo);
    // The cast picks one of the three ResetTime overloads; the bare name would be ambiguous.
    sdk->onInterstitialHidden.Add(this, static_cast<Hidden>(&TimeInterstitialShower::ResetTime));
    sdk->onRewardedReceivedReward.Add(this,
                                      static_cast<Rewarded>(&TimeInterstitialShower::ResetTime));
}

void TimeInterstitialShower::CheckTimeAndShowInterstitial(const std::string& placement) {
    const float now = RealNow();
    // With interval 30, a request at exactly 30 s is refused and one at 30.5 s goes through.
    if (!(interval < now - lastShown)) return;
    if (AdsManager* ads = AdsManager::instance.Get()) {
        // Asking for the ad leaves lastShown alone; the clock restarts when the SDK reports the ad
        // hidden.
        ads->ShowInterstitial(placement);
    } else {
        Log::Warning("TimeInterstitialShower: no AdsManager, so no interstitial is shown");
    }
    Log::Info("====Interval  " + FloatText(now - lastShown));
}

void TimeInterstitialShower::SetInterval(float newInterval) {
    // The running clock is kept: 20 s after a restart, lowering the interval from 30 to 10 lets
    // the next request through.
    interval = CheckedInterval(newInterval, "SetInterval");
}

void TimeInterstitialShower::ResetTime() {
    lastShown = RealNow();
}

void TimeInterstitialShower::ResetTime(std::string, engine::AdInfo) {
    ResetTime();
}

void TimeInterstitialShower::ResetTime(std::string, engine::AdReward, engine::AdInfo) {
    ResetTime();
}

// A negative interval would allow every request anyway; NaN would block them all for good.
float TimeInterstitialShower::CheckedInterval(float value, const std::string& source) const {
    // NaN and negatives fail the first test, and positive infinity fails the second.
    if (value >= 0 && std::isfinite(value)) return value;
    Log::Warning("TimeInterstitialShower on " + Object().Path() + ": " + source +
                 " gave interval " + FloatText(value) +
                 " s, which is not a number of seconds from 0 up; using 0");
    return 0;
}
