/*
 * Forwards each test button to a manager's static instance. Every handler goes through Find, which
 * returns the manager or logs a warning and returns null, so a press in a scene without that
 * manager does nothing more.
 */
#include "publisher/ads/ad_test_script.hpp"

#include <string_view>

#include "engine/log/log.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"
#include "publisher/analytics/events_manager.hpp"

namespace {

// The test screen is for checking a build by hand, so a missing manager is said, not hidden.
template <class T>
T* Find(std::string_view button, std::string_view typeName) {
    // The result may be null, so callers must test it before use.
    T* found = T::instance.Get();
    if (!found) {
        engine::Log::Warning("AdTestScript: " + std::string(button) +
                             " does nothing: there is no " + std::string(typeName));
    }
    return found;
}

}  // namespace

void AdTestScript::OnClickIS() {
    // Goes through the pacer, not AdsManager, so the press also exercises its time check.
    if (auto* pacer = Find<TimeInterstitialShower>("OnClickIS", "TimeInterstitialShower")) {
        pacer->CheckTimeAndShowInterstitial("IS");
    }
}

void AdTestScript::OnClickRV() {
    if (auto* ads = Find<AdsManager>("OnClickRV", "AdsManager"))
        ads->ShowRewardedVideo(nullptr, "RV");
}

void AdTestScript::OnClickBanner() {
    if (auto* ads = Find<AdsManager>("OnClickBanner", "AdsManager")) ads->ShowBanner();
}

void AdTestScript::TryStage(int stageNum) {
    if (auto* events = Find<EventsManager>("TryStage", "EventsManager")) events->TryStage(stageNum);
}

void AdTestScript::ClearStage(int stageNum) {
    if (auto* events = Find<EventsManager>("ClearStage", "EventsManager"))
        events->ClearStage(stageNum);
}
