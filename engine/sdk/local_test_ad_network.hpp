#pragma once
// The desktop ad mediation SDK: a pretend network inside the game that behaves like a real one
// where it matters to the publisher layer. Loads take time and can fail, so retry logic runs;
// a shown interstitial or rewarded video takes the whole screen for a while, so the game sees
// its time scale at 0, a frozen scene and taps going to the ad; every impression pays a small
// fixed revenue, so revenue reporting can be followed end to end.
//
// Timing, all on real time (the game's time scale is 0 while an ad is displayed):
//   load      the result comes loadLatencySeconds after the request, in a later frame;
//             it fills with probability fillRate, drawn from SharedRandom() (seed it in
//             tests), unless FailNextLoads scripted a failure.
//   show      frame after the show: displayed; next frame: revenue paid; then, once the ad
//             closes (interstitialAutoCloseSeconds after it was displayed, or a tap):
//             hidden. A rewarded video closes at its end (rewardedVideoSeconds), raising
//             received reward just before hidden; one closed early by a tap before its end
//             grants nothing.
//   failure   a show fails to display with probability displayFailureRate or when
//             FailNextDisplays scripted it; the ad is consumed either way. Showing an ad that
//             is not loaded, or while another is on screen, fails to display with the reason.
//   closing   closeButtonAfterSeconds after it was displayed, the showing ad offers its close
//             button (CanCloseShowingAd); CloseShowingAd is that button. TapToClose closes at
//             any time, as a tap that leaves the ad does.
//   banner    loads like the others; its revenue is paid once per load, in the frame after it
//             is both loaded and shown. It does not refresh or retry by itself.
//
// Loads made before Initialize() fail with AdErrorCode::kNotInitialized. The SDK key is never
// logged. Nothing is drawn here: TestAdOverlay (test_ad_overlay.hpp) shows the ads from the
// queries below, takes the pointer while one is on screen (CapturesInput) and closes them
// with CloseShowingAd.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/sdk/ad_mediation.hpp"
#include "engine/sdk/deferred_calls.hpp"

namespace engine {

struct TestAdNetworkSettings {
    double loadLatencySeconds = 0.5;
    double fillRate = 1.0;  // 0..1
    double interstitialAutoCloseSeconds = 2.0;
    double rewardedVideoSeconds = 5.0;
    // From display until the close button is offered; one at or above the ad's length is
    // never offered (the ad ends first).
    double closeButtonAfterSeconds = 1.0;
    double displayFailureRate = 0;  // 0..1
    double revenuePerImpression = 0.0001;
    std::string rewardLabel = "coins";
    int rewardAmount = 1;
};

class LocalTestAdNetwork final : public AdMediation, public System {
  public:
    static constexpr std::string_view kNetworkName = "LocalTestNetwork";

    // Settings out of range are logged with a warning and brought into range.
    explicit LocalTestAdNetwork(Engine& engine, TestAdNetworkSettings settings = {});

    void SetSdkKey(std::string key) override;
    void SetUserId(std::string userId) override;
    const std::string& UserId() const { return userId_; }
    void SetHasUserConsent(bool consent) override;
    void Initialize() override;
    bool IsInitialized() const override { return initialized_; }

    void CreateBanner(std::string adUnitId, BannerPosition position) override;
    void SetBannerPlacement(std::string adUnitId, std::string placement) override;
    void ShowBanner(std::string adUnitId) override;
    void HideBanner(std::string adUnitId) override;
    void DestroyBanner(std::string adUnitId) override;

    void LoadInterstitial(std::string adUnitId) override;
    bool IsInterstitialReady(std::string adUnitId) const override;
    void ShowInterstitial(std::string adUnitId, std::string placement) override;

    void LoadRewarded(std::string adUnitId) override;
    bool IsRewardedReady(std::string adUnitId) const override;
    void ShowRewarded(std::string adUnitId, std::string placement) override;

    // ---- scripting ------------------------------------------------------------------------
    // The next `count` load results (any format) are no fill, whatever the fill rate.
    void FailNextLoads(int count) { failNextLoads_ = count; }
    // The next `count` shows of a loaded ad fail to display.
    void FailNextDisplays(int count) { failNextDisplays_ = count; }

    // ---- the full-screen ad ---------------------------------------------------------------
    // From the show call until hidden is raised.
    bool IsShowingAd() const { return showing_.has_value(); }
    // Interstitial or Rewarded while an ad is showing, None otherwise.
    AdFormat ShowingFormat() const { return showing_ ? showing_->format : AdFormat::None; }
    // While true, taps belong to the ad, not to the game.
    bool CapturesInput() const { return IsShowingAd(); }
    // Closes the showing ad; hidden follows in a later Services phase (after displayed and
    // revenue paid, if those are still to come). False when no ad is showing.
    bool TapToClose();
    // Clicked is raised in a later Services phase, once the ad has been displayed.
    bool ClickShowingAd();
    // Real seconds until the showing ad offers its close button: closeButtonAfterSeconds
    // from its display (all of it while the display is still to come); 0 once it offers it,
    // and when no ad is showing.
    double SecondsUntilClosable() const;
    // Real seconds until the showing ad ends by itself, counted as above; 0 when none is
    // showing or it has been closed and only its hidden event is still to come.
    double SecondsUntilEnd() const;
    // Displayed, its close button due, and not closed yet.
    bool CanCloseShowingAd() const;
    // The close button: closes the showing ad as TapToClose does (a rewarded video closed
    // before its end grants nothing). False, with nothing closed, when it is not offered.
    bool CloseShowingAd();

    bool ClickBanner(const std::string& adUnitId);
    // Loaded and shown.
    bool IsBannerShowing(const std::string& adUnitId) const;
    struct ShownBanner {
        std::string adUnitId;
        BannerPosition position = BannerPosition::BottomCenter;
    };
    // Every banner loaded and shown, in ad unit order.
    std::vector<ShownBanner> ShowingBanners() const;

    const TestAdNetworkSettings& settings() const { return settings_; }

    void OnPhase(Phase phase) override;

  private:
    std::string userId_;
    enum class SlotState { Idle, Loading, Ready };
    enum class ShowStage { Requested, Displayed, Playing };
    struct Banner {
        BannerPosition position = BannerPosition::BottomCenter;
        std::string placement;
        bool loaded = false;
        bool visible = false;
        bool revenuePaid = false;
        uint64_t generation = 0;
    };
    struct ShowingAd {
        AdFormat format = AdFormat::None;
        std::string adUnitId;
        AdInfo info;
        ShowStage stage = ShowStage::Requested;
        int64_t lastStepFrame = 0;
        double displayedAt = 0;
        std::optional<double> tappedAt;
        int pendingClicks = 0;
    };

    std::map<std::string, SlotState>& Slots(AdFormat format);
    const std::map<std::string, SlotState>& Slots(AdFormat format) const;
    bool IsReady(AdFormat format, const std::string& adUnitId) const;
    // Why a request cannot even start, or nullopt when it can.
    std::optional<AdError> RequestProblem(std::string_view operation,
                                          const std::string& adUnitId) const;
    void Load(AdFormat format, std::string adUnitId);
    void FinishLoad(AdFormat format, const std::string& adUnitId);
    void Show(AdFormat format, std::string adUnitId, std::string placement);
    void FailDisplayLater(AdFormat format, const std::string& adUnitId, AdError error, AdInfo info);
    void FinishBannerLoad(const std::string& adUnitId, uint64_t generation);
    void PayBannerRevenueLater(const std::string& adUnitId);
    void AdvanceShowingAd();
    bool CloseIsDue(const ShowingAd& ad) const;
    // Real seconds since the showing ad was displayed; 0 before that.
    double SecondsShown(const ShowingAd& ad) const;
    bool WatchedToTheEnd(const ShowingAd& ad) const;
    void Close();
    bool FillsNextLoad();
    bool FailsNextDisplay();
    AdInfo MakeInfo(AdFormat format, const std::string& adUnitId, std::string placement) const;
    Banner* FindBanner(std::string_view operation, const std::string& adUnitId);

    void RaiseLoaded(AdFormat format, const std::string& adUnitId, const AdInfo& info);
    void RaiseLoadFailed(AdFormat format, const std::string& adUnitId, const AdError& error);
    void RaiseDisplayed(AdFormat format, const std::string& adUnitId, const AdInfo& info);
    void RaiseDisplayFailed(AdFormat format, const std::string& adUnitId, const AdError& error,
                            const AdInfo& info);
    void RaiseRevenuePaid(AdFormat format, const std::string& adUnitId, const AdInfo& info);
    void RaiseClicked(AdFormat format, const std::string& adUnitId, const AdInfo& info);
    void RaiseHidden(AdFormat format, const std::string& adUnitId, const AdInfo& info);

    Engine& engine_;
    TestAdNetworkSettings settings_;
    DeferredCalls deferred_;
    std::string sdkKey_;
    bool initializeCalled_ = false;
    bool initialized_ = false;
    int failNextLoads_ = 0;
    int failNextDisplays_ = 0;
    std::map<std::string, SlotState> interstitials_;
    std::map<std::string, SlotState> rewarded_;
    std::map<std::string, Banner> banners_;
    // Placements set before their banner was created, as an SDK keeps them per ad unit.
    std::map<std::string, std::string> earlyBannerPlacements_;
    uint64_t nextBannerGeneration_ = 1;
    std::optional<ShowingAd> showing_;
};

}  // namespace engine
