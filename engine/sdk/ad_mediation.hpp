#pragma once
// The ad mediation SDK as the game's publisher layer sees it: one SDK that loads banners,
// interstitials and rewarded videos from several networks and reports what happened.
//
// The app installs an implementation (the phone SDK, LocalTestAdNetwork on desktop, a test
// double in tests) with Engine::SetService<AdMediation>(...); game code reaches it with
// Engine::FindService<AdMediation>().
//
// Every event below is raised on the main thread, in the Services phase of the frame, never
// from inside the call that caused it: a load or show reports back in a later frame. See
// service_event.hpp for how listeners are ordered, removed and dropped.

#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/service_event.hpp"

namespace engine {

struct AdInfo {
    std::string adUnitId;
    std::string networkName;  // the network that filled the request
    double revenue = 0;       // in US dollars, for this impression
    std::string placement;    // as given to the show call (banner: SetBannerPlacement)
    std::string format;       // FormatName() of the ad's format
};

struct AdError {
    int code = 0;  // one of AdErrorCode, or a network's own code
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

struct AdErrorCode {
    static constexpr int kNoFill = 204;
    static constexpr int kNotInitialized = -1;
    static constexpr int kNotReady = -2;
    static constexpr int kAlreadyShowing = -3;
    static constexpr int kDisplayFailed = -4;
    static constexpr int kInvalidRequest = -5;
};

enum class AdFormat { None, Banner, Interstitial, Rewarded };

// "banner", "interstitial", "rewarded" ("" for None): the text of AdInfo::format.
std::string_view FormatName(AdFormat format);

enum class BannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Centered,
    BottomLeft,
    BottomCenter,
    BottomRight
};

// "top-left", "bottom-center", ...
std::string_view PositionName(BannerPosition position);

class AdMediation : public Service {
  public:
    // ---- set-up ---------------------------------------------------------------------------
    // The key is a secret of the publisher account: implementations never log it.
    virtual void SetSdkKey(std::string key) = 0;
    virtual void SetUserId(std::string userId) = 0;
    virtual void SetHasUserConsent(bool consent) = 0;
    // Raises onInitialized when done; loads need Initialize() to have been called first.
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    ServiceEvent<> onInitialized;

    // ---- banners --------------------------------------------------------------------------
    // Creates the banner hidden and starts loading it.
    virtual void CreateBanner(std::string adUnitId, BannerPosition position) = 0;
    virtual void SetBannerPlacement(std::string adUnitId, std::string placement) = 0;
    virtual void ShowBanner(std::string adUnitId) = 0;
    virtual void HideBanner(std::string adUnitId) = 0;
    virtual void DestroyBanner(std::string adUnitId) = 0;
    ServiceEvent<std::string, AdInfo> onBannerLoaded;
    ServiceEvent<std::string, AdError> onBannerLoadFailed;
    ServiceEvent<std::string, AdInfo> onBannerClicked;
    ServiceEvent<std::string, AdInfo> onBannerRevenuePaid;

    // ---- interstitials --------------------------------------------------------------------
    virtual void LoadInterstitial(std::string adUnitId) = 0;
    virtual bool IsInterstitialReady(std::string adUnitId) const = 0;
    // Showing consumes the loaded ad, whether or not it then displays.
    virtual void ShowInterstitial(std::string adUnitId, std::string placement) = 0;
    ServiceEvent<std::string, AdInfo> onInterstitialLoaded;
    ServiceEvent<std::string, AdError> onInterstitialLoadFailed;
    ServiceEvent<std::string, AdInfo> onInterstitialDisplayed;
    ServiceEvent<std::string, AdError, AdInfo> onInterstitialDisplayFailed;
    ServiceEvent<std::string, AdInfo> onInterstitialHidden;
    ServiceEvent<std::string, AdInfo> onInterstitialClicked;
    ServiceEvent<std::string, AdInfo> onInterstitialRevenuePaid;

    // ---- rewarded videos ------------------------------------------------------------------
    virtual void LoadRewarded(std::string adUnitId) = 0;
    virtual bool IsRewardedReady(std::string adUnitId) const = 0;
    virtual void ShowRewarded(std::string adUnitId, std::string placement) = 0;
    ServiceEvent<std::string, AdInfo> onRewardedLoaded;
    ServiceEvent<std::string, AdError> onRewardedLoadFailed;
    ServiceEvent<std::string, AdInfo> onRewardedDisplayed;
    ServiceEvent<std::string, AdError, AdInfo> onRewardedDisplayFailed;
    ServiceEvent<std::string, AdInfo> onRewardedHidden;
    ServiceEvent<std::string, AdInfo> onRewardedClicked;
    // Raised before onRewardedHidden, and only for a video watched to its end.
    ServiceEvent<std::string, AdReward, AdInfo> onRewardedReceivedReward;
    ServiceEvent<std::string, AdInfo> onRewardedRevenuePaid;
};

}  // namespace engine
