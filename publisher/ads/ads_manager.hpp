#pragma once
// The one driver of the ad mediation SDK's three formats: a banner, interstitials and rewarded
// videos.
//
// At creation the manager hands the SDK its key (from the config, setting ads.sdkKey), the
// player's custom user id and consent, and starts it. Once the SDK is initialised the formats
// are prepared one after another, `delayPerAdType` seconds of scaled game time apart, in the
// order `adLoadingOrder` gives. From then on one interstitial and one rewarded video are kept
// loaded: a failed load is retried after 2, 4, 8, ... seconds of scaled game time, and every
// closed or failed ad is replaced by a fresh load.
//
// Everything runs on the main thread; the SDK raises its events in the Services phase.
//
// The manager lives on an object that survives scene loads. A second one (scene 0 loaded
// again) removes itself at creation, leaving its object alone.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/behaviour.hpp"
#include "engine/core/field_codec.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/sdk/ad_mediation.hpp"
#include "publisher/ads/ad_unit_id.hpp"
#include "publisher/ads/asset_ref.hpp"

class AdsManager : public engine::Behaviour {
  public:
    // Three 2-bit slots, first format in bits 0-1, second in 2-3, third in 4-5; each slot
    // holds a format code: 0 banner, 1 interstitial, 2 rewarded video.
    enum class AdLoadingOrder : uint8_t {
        Inter_Reward_Banner = 9,
        Inter_Banner_Reward = 33,
        Reward_Inter_Banner = 6,
        Reward_Banner_Inter = 18,
        Banner_Inter_Reward = 36,
        Banner_Reward_Inter = 24,
    };
    static constexpr std::array<AdLoadingOrder, 6> kAdLoadingOrders{
        AdLoadingOrder::Inter_Reward_Banner, AdLoadingOrder::Inter_Banner_Reward,
        AdLoadingOrder::Reward_Inter_Banner, AdLoadingOrder::Reward_Banner_Inter,
        AdLoadingOrder::Banner_Inter_Reward, AdLoadingOrder::Banner_Reward_Inter,
    };

    static inline engine::Ref<AdsManager> instance;

    // ---- scene values ---------------------------------------------------------------------
    // Inspector header "Delayed Ad Loading (s)". Any other byte than the six values is an
    // error at creation, and then no ad is loaded.
    AdLoadingOrder adLoadingOrder = AdLoadingOrder::Banner_Inter_Reward;
    // Seconds of scaled game time between preparing one format and the next; 0 to 30.
    float delayPerAdType = 3;
    // Inspector header "Please set Ad Unit ID". Found or loaded at creation when empty.
    Kestavo::AssetRef<Kestavo::AdUnitID> adUnitIDs;
    // Inspector header "Loading Panel", tooltip "Reference to Loading Panel if there is any".
    // Shown just before an interstitial, hidden when it closes or fails to display.
    engine::Ref<engine::SceneObject> pannelLoading;

    // ---- game-facing operations -----------------------------------------------------------
    bool IsInterstitialReady();
    bool IsRewardedAdReady();
    // Shows a ready interstitial; otherwise starts a load and shows nothing. The placement
    // goes to the analytics layer, which reports it with the ad's revenue.
    void ShowInterstitial(const std::string& placement);
    // Shows a ready rewarded video, whose reward runs `onRewarded`; otherwise starts a load,
    // and `onRewarded` is dropped without running.
    void ShowRewardedVideo(std::function<void()> onRewarded, const std::string& placement);
    void ShowBanner();
    void HideBannder();

    [[deprecated("Interstitial is automatically loaded on initialization")]] void
    LoadInterstitialAtFirst();
    [[deprecated("Rewarded is automatically loaded on initialization")]] void
    LoadRewardedAdAtFirst();
    [[deprecated("Banner is automatically loaded on initialization")]] void LoadBannerAtFirst();

    // The three format codes of an order in preparation order; nullopt for a byte that is
    // not one of the six values.
    enum class Format : uint8_t { Banner = 0, Interstitial = 1, Rewarded = 2 };
    static std::optional<std::array<Format, 3>> FormatsInOrder(AdLoadingOrder order);
    static std::string_view AdLoadingOrderName(AdLoadingOrder order);  // "" if not one of six
    static std::optional<AdLoadingOrder> AdLoadingOrderFromName(std::string_view name);

  protected:
    void OnCreate() override;

  private:
    using Prepare = void (AdsManager::*)();

    // ---- set-up ---------------------------------------------------------------------------
    void ValidateAdUnitID();
    void WarnAboutMissingUnits() const;
    void CheckDelayPerAdType();
    // False, after logging why, when ads cannot run at all.
    bool CheckAdLoadingOrder() const;
    bool FindSdkKey(std::string& key) const;
    void StartSdk(const std::string& userId);
    static void GiveAttributionUserId(const std::string& userId);
    // The SDK, or null when there is none or ads were switched off at creation.
    engine::AdMediation* Sdk() const;

    // ---- preparation ----------------------------------------------------------------------
    engine::Routine DelayedAdLoad();
    bool IsStagedPreparationRunning() const;
    void InitializeBannerAds();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void SubscribeInterstitialHandlers(engine::AdMediation& sdk);
    void SubscribeRewardedHandlers(engine::AdMediation& sdk);
    // At most one action waits for initialisation per format, however often it is asked for.
    void PrepareWhenSdkInitialized(engine::AdMediation& sdk, Format format);
    void PrepareInterstitialOnSdkInitialized();
    void PrepareRewardedOnSdkInitialized();

    // ---- loading --------------------------------------------------------------------------
    void LoadInterstitial();
    void LoadRewardedAd();
    void RetryWithBackOff(int32_t& retryAttempt, Prepare load);
    engine::Routine LoadAfter(float seconds, Prepare load);

    const std::string& InterstitialUnit() const;
    const std::string& RewardedUnit() const;
    const std::string& BannerUnit() const;
    void SetLoadingPanelActive(bool active) const;

    // ---- SDK events -----------------------------------------------------------------------
    void OnSdkInitialized();
    void OnInterstitialLoadedEvent(std::string adUnitId, engine::AdInfo adInfo);
    void OnInterstitialFailedEvent(std::string adUnitId, engine::AdError errorInfo);
    void InterstitialFailedToDisplayEvent(std::string adUnitId, engine::AdError errorInfo,
                                          engine::AdInfo adInfo);
    void OnInterstitialDismissedEvent(std::string adUnitId, engine::AdInfo adInfo);
    void OnRewardedAdLoadedEvent(std::string adUnitId, engine::AdInfo adInfo);
    void OnRewardedAdFailedEvent(std::string adUnitId, engine::AdError errorInfo);
    void OnRewardedAdFailedToDisplayEvent(std::string adUnitId, engine::AdError errorInfo,
                                          engine::AdInfo adInfo);
    void OnRewardedAdDisplayedEvent(std::string adUnitId, engine::AdInfo adInfo);
    void OnRewardedAdClickedEvent(std::string adUnitId, engine::AdInfo adInfo);
    void OnRewardedAdDismissedEvent(std::string adUnitId, engine::AdInfo adInfo);
    void OnRewardedAdReceivedRewardEvent(std::string adUnitId, engine::AdReward reward,
                                         engine::AdInfo adInfo);
    void ShowBannerOnLoad(std::string adUnitId, engine::AdInfo adInfo);

    std::function<void()> onRewarded;
    engine::Routine delayedLoadRoutine;
    bool isBannerCreated = false;
    int32_t retryAttempt_IS = 0;
    int32_t retryAttempt_RV = 0;

    bool adsOff_ = false;
    bool interstitialHandlersSubscribed_ = false;
    bool rewardedHandlersSubscribed_ = false;
    bool interstitialWaitsForSdk_ = false;
    bool rewardedWaitsForSdk_ = false;
};

namespace engine {

// Scene files give the order by name ("Banner_Inter_Reward") or as its byte (36).
template <>
struct FieldCodec<AdsManager::AdLoadingOrder> : PlainCodec<AdsManager::AdLoadingOrder> {
    static void Read(AdsManager::AdLoadingOrder& out, const nlohmann::json& j, FieldReader& reader);
};

}  // namespace engine
