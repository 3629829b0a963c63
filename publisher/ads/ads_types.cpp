/*
 * Ties the text names used in scene data to the members of three ad behaviours, so that a scene
 * can fill their fields and call their operations without C++ code. The data asset type is
 * registered first, then each behaviour with its fields and operations chained onto its
 * registration.
 */
#include "publisher/ads/ads_types.hpp"

#include "engine/core/registry.hpp"
#include "publisher/ads/ad_test_script.hpp"
#include "publisher/ads/ad_unit_id.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"

namespace Kestavo {

void RegisterAdsTypes() {
    RegisterAdUnitIDAsset();

    // The quoted names are what scene data spells out, so a C++ member can be renamed freely while
    // its string here has to stay as it is.
    engine::RegisterComponent<AdsManager>("AdsManager")
        .Field("adLoadingOrder", &AdsManager::adLoadingOrder)
        .Field("delayPerAdType", &AdsManager::delayPerAdType)
        .Field("adUnitIDs", &AdsManager::adUnitIDs)
        .Field("pannelLoading", &AdsManager::pannelLoading)
        .Operation("ShowInterstitial", &AdsManager::ShowInterstitial)
        .Operation("ShowBanner", &AdsManager::ShowBanner)
        .Operation("HideBannder", &AdsManager::HideBannder);

    // ResetTime is overloaded three ways; the cast picks the one without parameters, since its
    // bare address would be ambiguous.
    engine::RegisterComponent<TimeInterstitialShower>("TimeInterstitialShower")
        .Field("interval", &TimeInterstitialShower::interval)
        .Operation("CheckTimeAndShowInterstitial",
                   &TimeInterstitialShower::CheckTimeAndShowInterstitial)
        .Operation("SetInterval", &TimeInterstitialShower::SetInterval)
        .Operation("ResetTime", static_cast<void (TimeInterstitialShower::*)()>(
                                    &TimeInterstitialShower::ResetTime));

    engine::RegisterComponent<AdTestScript>("AdTestScript")
        .Operation("OnClickIS", &AdTestScript::OnClickIS)
        .Operation("OnClickRV", &AdTestScript::OnClickRV)
        .Operation("OnClickBanner", &AdTestScript::OnClickBanner)
        .Operation("TryStage", &AdTestScript::TryStage)
        .Operation("ClearStage", &AdTestScript::ClearStage);
}

}  // namespace Kestavo
