/*
 * Simulates an ad network without a real SDK: loads, displays, clicks, rewards and revenue are
 * played out by timers and chance. Requests change slot or banner state at once, while their
 * events are raised later from the Services phase, either by a call queued in deferred_ or by a
 * step of the one full-screen ad in showing_. An interstitial or rewarded ad goes from Load
 * through FinishLoad to Ready, then Show uses it up and AdvanceShowingAd leads it to Close.
 * Banners live apart, with a generation number that tells queued calls whether their banner still
 * exists. Initialize must come before loading or creating anything.
 */
#include "engine/sdk/local_test_ad_network.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/log/log.hpp"
#include "engine/math/random.hpp"

namespace engine {
namespace {

// Trailing zeros are cut only behind a decimal point, so 30 goes from "30.000000" to "30" and 100
// keeps its zeros. Infinity prints without a point and is left as it is.
std::string Describe(double value) {
    std::string text = std::to_string(value);
    // std::to_string always prints six decimals; "0.500000" reads worse than "0.5".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

// Repairs one setting in place and warns about it. A number out of range moves to the nearest
// bound, while NaN, which has no nearest bound, takes the fallback. A fillRate of 1.5 is reported
// as "outside 0 to 1" and becomes 1.
void KeepInRange(double& value, std::string_view field, double low, double high, double fallback) {
    std::string problem;
    double fixed = value;
    // NaN has to be tested first: both comparisons below are false for it, so it would pass as a
    // value in range.
    if (std::isnan(value)) {
        problem = "not a number";
        fixed = fallback;
    } else if (value < low || value > high) {
        // With no upper limit the only way to be out of range is to be too low, so the message
        // names just the lower bound.
        problem = std::isinf(high) ? "below " + Describe(low)
                                   : "outside " + Describe(low) + " to " + Describe(high);
        fixed = std::clamp(value, low, high);
    } else {
        return;
    }
    Log::Warning("ads: test network setting " + std::string(field) + " is " + Describe(value) +
                 ", " + problem + "; using " + Describe(fixed));
    value = fixed;
}

// Runs while the constructor initializes settings_, so the rest of the class can count on times
// that are not negative and rates from 0 to 1. The defaults serve only as replacements for NaN.
TestAdNetworkSettings Checked(TestAdNetworkSettings s) {
    const TestAdNetworkSettings defaults;
    constexpr double kNoLimit = INFINITY;
    KeepInRange(s.loadLatencySeconds, "loadLatencySeconds", 0, kNoLimit,
                defaults.loadLatencySeconds);
    KeepInRange(s.fillRate, "fillRate", 0, 1, defaults.fillRate);
    KeepInRange(s.interstitialAutoCloseSeconds, "interstitialAutoCloseSeconds", 0, kNoLimit,
                defaults.interstitialAutoCloseSeconds);
    KeepInRange(s.rewardedVideoSeconds, "rewardedVideoSeconds", 0, kNoLimit,
                defaults.rewardedVideoSeconds);
    KeepInRange(s.closeButtonAfterSeconds, "closeButtonAfterSeconds", 0, kNoLimit,
                defaults.closeButtonAfterSeconds);
    KeepInRange(s.displayFailureRate, "displayFailureRate", 0, 1, defaults.displayFailureRate);
    KeepInRange(s.revenuePerImpression, "revenuePerImpression", 0, kNoLimit,
                defaults.revenuePerImpression);
    return s;
}

// Rates of exactly 0 and 1 never depend on the draw.
bool Chance(double rate) {
    // Both ends return before drawing, so these rates also leave the shared random sequence
    // untouched.
    if (rate <= 0) return false;
    if (rate >= 1) return true;
    return SharedRandom().Value() < rate;
}

std::string Name(AdFormat format) {
    return std::string(FormatName(format));
}

// How long a displayed ad stays up unless tapped away.
double ShownSeconds(const TestAdNetworkSettings& settings, AdFormat format) {
    return format == AdFormat::Rewarded ? settings.rewardedVideoSeconds
                                        : settings.interstitialAutoCloseSeconds;
}

}  // namespace

// deferred_ is given the engine's clock and engine_ is used in every step of a showing ad, so the
// engine has to outlive this object.
LocalTestAdNetwork::LocalTestAdNetwork(Engine& engine, TestAdNetworkSettings settings)
    : engine_(engine), settings_(Checked(std::move(settings))), deferred_(engine.clock()) {}

// ---- set-up ---------------------------------------------------------------------------------

void LocalTestAdNetwork::SetSdkKey(std::string key) {
    if (key.empty()) Log::Warning("ads: SetSdkKey got an empty key");
    sdkKey_ = std::move(key);
    Log::Info("ads: SDK key set");
}

void LocalTestAdNetwork::SetUserId(std::string userId) {
    userId_ = std::move(userId);
    Log::Info("ads: user id set");  // identifiers stay out of the log
}

// Consent is only logged; it is not stored here and does not change which ads load.
void LocalTestAdNetwork::SetHasUserConsent(bool consent) {
    Log::Info(consent ? "ads: user consent given" : "ads: user consent refused");
}

// Set-up takes effect in two steps: initializeCalled_ is set now and already lets loads and
// banners through, while initialized_ and the event follow in a later frame. A missing key only
// brings a warning.
void LocalTestAdNetwork::Initialize() {
    if (initializeCalled_) {
        Log::Info("ads: Initialize called again; ignored");
        return;
    }
    initializeCalled_ = true;
    if (sdkKey_.empty()) Log::Warning("ads: Initialize without an SDK key; call SetSdkKey first");
    Log::Info("ads: initializing");
    deferred_.NextFrame([this] {
        initialized_ = true;
        Log::Info("ads: initialized");
        onInitialized.Raise();
    });
}

// Checks what loads and banner creation have in common and returns the error to report, or nothing
// if the request may go ahead. It raises no event itself; the callers queue the failure so that it
// arrives after their own call has returned.
std::optional<AdError> LocalTestAdNetwork::RequestProblem(std::string_view operation,
                                                          const std::string& adUnitId) const {
    if (adUnitId.empty()) {
        Log::Warning("ads: " + std::string(operation) + " needs an ad unit id");
        return AdError{AdErrorCode::kInvalidRequest, "no ad unit id given"};
    }
    if (!initializeCalled_) {
        Log::Warning("ads: " + std::string(operation) + " " + adUnitId +
                     " before Initialize; call Initialize first");
        return AdError{AdErrorCode::kNotInitialized, "the SDK is not initialized"};
    }
    return std::nullopt;
}

// ---- frame ----------------------------------------------------------------------------------

void LocalTestAdNetwork::OnPhase(Phase phase) {
    if (phase != Phase::Services) return;
    // Queued calls run before the ad takes its step. A listener called here may show an ad, and
    // the frame number stored by Show then keeps that ad from stepping in this same frame.
    deferred_.RunDue();
    AdvanceShowingAd();
}

// ---- loading --------------------------------------------------------------------------------

std::map<std::string, LocalTestAdNetwork::SlotState>& LocalTestAdNetwork::Slots(AdFormat format) {
    // Any format but Rewarded lands in the interstitial slots; banners are kept in banners_ and do
    // not come through here.
    return format == AdFormat::Rewarded ? rewarded_ : interstitials_;
}

const std::map<std::string, LocalTestAdNetwork::SlotState>& LocalTestAdNetwork::Slots(
    AdFormat format) const {
    return format == AdFormat::Rewarded ? rewarded_ : interstitials_;
}

// Looks the slot up with find, so asking about an unknown ad unit answers false without creating a
// slot for it.
bool LocalTestAdNetwork::IsReady(AdFormat format, const std::string& adUnitId) const {
    const auto& slots = Slots(format);
    auto it = slots.find(adUnitId);
    return it != slots.end() && it->second == SlotState::Ready;
}

void LocalTestAdNetwork::LoadInterstitial(std::string adUnitId) {
    Load(AdFormat::Interstitial, std::move(adUnitId));
}

void LocalTestAdNetwork::LoadRewarded(std::string adUnitId) {
    Load(AdFormat::Rewarded, std::move(adUnitId));
}

bool LocalTestAdNetwork::IsInterstitialReady(std::string adUnitId) const {
    return IsReady(AdFormat::Interstitial, adUnitId);
}

bool LocalTestAdNetwork::IsRewardedReady(std::string adUnitId) const {
    return IsReady(AdFormat::Rewarded, adUnitId);
}

// Starts a load unless the slot is already Loading or Ready. A rejected request touches no slot
// and reports its failure in a later frame.
void LocalTestAdNetwork::Load(AdFormat format, std::string adUnitId) {
    const std::string operation =
        "Load" + std::string(format == AdFormat::Rewarded ? "Rewarded" : "Interstitial");
    if (auto problem = RequestProblem(operation, adUnitId)) {
        deferred_.NextFrame([this, format, adUnitId, error = *problem] {
            RaiseLoadFailed(format, adUnitId, error);
        });
        return;
    }
    SlotState& slot = Slots(format)[adUnitId];
    // A repeated request queues nothing, so two loads in a row end in one loaded or failed event,
    // that of the first.
    if (slot == SlotState::Loading) {
        Log::Info("ads: " + Name(format) + " " + adUnitId + " is already loading");
        return;
    }
    // No second loaded event is raised for an ad that is already waiting; a caller that missed the
    // first one has to ask whether it is ready.
    if (slot == SlotState::Ready) {
        Log::Info("ads: " + Name(format) + " " + adUnitId + " is already loaded");
        return;
    }
    slot = SlotState::Loading;
    Log::Info("ads: loading " + Name(format) + " " + adUnitId);
    deferred_.After(settings_.loadLatencySeconds,
                    [this, format, adUnitId] { FinishLoad(format, adUnitId); });
}

// Settles the slot before raising the event, so a listener can show the ad from the loaded event,
// or load again from the failed one, without finding the slot still Loading.
void LocalTestAdNetwork::FinishLoad(AdFormat format, const std::string& adUnitId) {
    SlotState& slot = Slots(format)[adUnitId];
    if (FillsNextLoad()) {
        slot = SlotState::Ready;
        Log::Info("ads: " + Name(format) + " " + adUnitId + " loaded");
        RaiseLoaded(format, adUnitId, MakeInfo(format, adUnitId, ""));
        return;
    }
    slot = SlotState::Idle;
    Log::Info("ads: " + Name(format) + " " + adUnitId + " failed to load: no fill");
    RaiseLoadFailed(format, adUnitId, AdError{AdErrorCode::kNoFill, "no fill"});
}

// Forced failures are used up first, one for each load that finishes, whatever its format. With
// failNextLoads_ at 2, the next two loads to finish fail and the third goes by fillRate.
bool LocalTestAdNetwork::FillsNextLoad() {
    if (failNextLoads_ > 0) {
        --failNextLoads_;
        return false;
    }
    return Chance(settings_.fillRate);
}

AdInfo LocalTestAdNetwork::MakeInfo(AdFormat format, const std::string& adUnitId,
                                    std::string placement) const {
    return AdInfo{adUnitId, std::string(kNetworkName), settings_.revenuePerImpression,
                  std::move(placement), Name(format)};
}

// ---- showing --------------------------------------------------------------------------------

void LocalTestAdNetwork::ShowInterstitial(std::string adUnitId, std::string placement) {
    Show(AdFormat::Interstitial, std::move(adUnitId), std::move(placement));
}

void LocalTestAdNetwork::ShowRewarded(std::string adUnitId, std::string placement) {
    Show(AdFormat::Rewarded, std::move(adUnitId), std::move(placement));
}

// Puts a loaded ad on screen, or queues a display failure. Only showing_ is filled here; the
// displayed event comes from AdvanceShowingAd in a later frame.
void LocalTestAdNetwork::Show(AdFormat format, std::string adUnitId, std::string placement) {
    const std::string what = Name(format) + " " + adUnitId;
    // Nothing filled this request, so the failure names no network.
    const AdInfo unfilled{adUnitId, "", 0, placement, Name(format)};
    // This check comes before the slot is touched, so a loaded ad refused because of another one
    // stays Ready and can be shown afterwards.
    if (showing_) {
        Log::Warning("ads: cannot show " + what + ": another ad is on screen");
        FailDisplayLater(format, adUnitId,
                         {AdErrorCode::kAlreadyShowing, "another ad is already showing"}, unfilled);
        return;
    }
    if (!IsReady(format, adUnitId)) {
        Log::Warning("ads: cannot show " + what + ": it is not loaded");
        FailDisplayLater(
            format, adUnitId,
            {AdErrorCode::kNotReady, what + " is not loaded: load it and wait for loaded"},
            unfilled);
        return;
    }
    // The loaded ad is used up from here on, even if its display then fails, so each further show
    // needs a new load. That load can already start while this ad is on screen.
    Slots(format)[adUnitId] = SlotState::Idle;
    AdInfo info = MakeInfo(format, adUnitId, std::move(placement));
    if (FailsNextDisplay()) {
        Log::Info("ads: " + what + " failed to display (simulated)");
        FailDisplayLater(format, adUnitId,
                         {AdErrorCode::kDisplayFailed, "simulated display failure"},
                         std::move(info));
        return;
    }
    ShowingAd ad;
    ad.format = format;
    ad.adUnitId = adUnitId;
    ad.info = std::move(info);
    // Counts the current frame as already stepped: an ad shown in frame 10 takes its first step in
    // frame 11 at the earliest, after Show has returned to the game.
    ad.lastStepFrame = engine_.clock().frame;
    showing_ = std::move(ad);
    Log::Info("ads: showing " + what);
}

// Works like FillsNextLoad, with its own counter: forced failures first, then chance.
bool LocalTestAdNetwork::FailsNextDisplay() {
    if (failNextDisplays_ > 0) {
        --failNextDisplays_;
        return true;
    }
    return Chance(settings_.displayFailureRate);
}

void LocalTestAdNetwork::FailDisplayLater(AdFormat format, const std::string& adUnitId,
                                          AdError error, AdInfo info) {
    // The call owns copies of all it reports, because the caller's strings are gone by the time it
    // runs.
    deferred_.NextFrame([this, format, adUnitId, error = std::move(error), info = std::move(info)] {
        RaiseDisplayFailed(format, adUnitId, error, info);
    });
}

// Only notes the time of the tap; the ad closes when AdvanceShowingAd next finds it Playing. The
// wait for the close button is not checked here but in CloseShowingAd.
bool LocalTestAdNetwork::TapToClose() {
    if (!showing_) return false;
    // The first tap counts. A later one must not move the time forward, since WatchedToTheEnd
    // compares it with the end of the video to decide on the reward.
    if (!showing_->tappedAt) showing_->tappedAt = engine_.clock().realTime;
    return true;
}

bool LocalTestAdNetwork::ClickShowingAd() {
    if (!showing_) return false;
    // Clicks are collected until the ad is Playing, so their events cannot come before displayed
    // and revenue paid.
    ++showing_->pendingClicks;
    return true;
}

// One step per frame, so displayed, revenue paid and hidden each arrive in their own frame.
void LocalTestAdNetwork::AdvanceShowingAd() {
    if (!showing_) return;
    const Clock& clock = engine_.clock();
    // Holds the ad to one step per frame even if it was shown, or stepped, earlier in this frame.
    if (showing_->lastStepFrame >= clock.frame) return;
    showing_->lastStepFrame = clock.frame;
    // Copies are passed to the events, so their arguments stay valid whatever a listener does to
    // showing_.
    const AdFormat format = showing_->format;
    const std::string adUnitId = showing_->adUnitId;
    const AdInfo info = showing_->info;
    switch (showing_->stage) {
        case ShowStage::Requested:
            // Stage and start time are set before the event, so a listener that asks for the
            // remaining time gets the right answer. The ad's duration counts from here, not from
            // the call to Show.
            showing_->stage = ShowStage::Displayed;
            showing_->displayedAt = clock.realTime;
            Log::Info("ads: " + Name(format) + " " + adUnitId + " displayed");
            RaiseDisplayed(format, adUnitId, info);
            return;
        case ShowStage::Displayed:
            // Moving on before raising means the revenue of one shown ad is paid once.
            showing_->stage = ShowStage::Playing;
            RaiseRevenuePaid(format, adUnitId, info);
            return;
        case ShowStage::Playing:
            // The counter is emptied before the first event, so a click made by a listener cannot
            // lengthen this loop.
            for (int clicks = std::exchange(showing_->pendingClicks, 0); clicks > 0; --clicks) {
                RaiseClicked(format, adUnitId, info);
            }
            // Listeners have just run, so showing_ is tested again before it is read. Clicks come
            // before closing, which puts their events ahead of hidden.
            if (showing_ && CloseIsDue(*showing_)) Close();
            return;
    }
}

// A tap ends the ad at once, otherwise its time must have run out. The epsilon keeps a tiny
// rounding error from costing one more frame: an ad displayed at 100 for 5 seconds is due at 105.
bool LocalTestAdNetwork::CloseIsDue(const ShowingAd& ad) const {
    if (ad.tappedAt) return true;
    const double endsAt = ad.displayedAt + ShownSeconds(settings_, ad.format);
    return engine_.clock().realTime + kTimeEpsilon >= endsAt;
}

double LocalTestAdNetwork::SecondsShown(const ShowingAd& ad) const {
    // Before the displayed step there is no start time to subtract, so the ad counts as not yet
    // shown.
    if (ad.stage == ShowStage::Requested) return 0;
    return engine_.clock().realTime - ad.displayedAt;
}

// Gives 0 also when no ad is up or a tap is already noted, so 0 alone does not mean that the ad
// can be closed; CanCloseShowingAd tells that. With a wait of 5 seconds and 2 shown, the result is
// 3.
double LocalTestAdNetwork::SecondsUntilClosable() const {
    if (!showing_ || showing_->tappedAt) return 0;
    return std::max(0.0, settings_.closeButtonAfterSeconds - SecondsShown(*showing_));
}

// Counts down to the full length for the ad's format; as above, 0 also stands for no ad or one
// already tapped.
double LocalTestAdNetwork::SecondsUntilEnd() const {
    if (!showing_ || showing_->tappedAt) return 0;
    return std::max(0.0, ShownSeconds(settings_, showing_->format) - SecondsShown(*showing_));
}

bool LocalTestAdNetwork::CanCloseShowingAd() const {
    // An ad still in Requested is refused even with a wait of 0 seconds, because the player does
    // not see it yet.
    if (!showing_ || showing_->tappedAt || showing_->stage == ShowStage::Requested) return false;
    return SecondsShown(*showing_) + kTimeEpsilon >= settings_.closeButtonAfterSeconds;
}

// Closes the way a player would, through the close button once it is offered. True means that the
// tap was noted; the hidden event follows from a later step.
bool LocalTestAdNetwork::CloseShowingAd() {
    if (!CanCloseShowingAd()) {
        Log::Warning(showing_ ? "ads: the showing ad does not offer its close button yet"
                              : "ads: CloseShowingAd while no ad is showing");
        return false;
    }
    return TapToClose();
}

// Without a tap the ad can only have closed by running out, so it counts as watched. Otherwise the
// tap must not be earlier than the end: for a 30 second video displayed at 100, a tap at 110 earns
// nothing and one at 130 earns the reward.
bool LocalTestAdNetwork::WatchedToTheEnd(const ShowingAd& ad) const {
    const double endsAt = ad.displayedAt + ShownSeconds(settings_, ad.format);
    return !ad.tappedAt || *ad.tappedAt + kTimeEpsilon >= endsAt;
}

void LocalTestAdNetwork::Close() {
    // The ad is taken out and showing_ cleared before any event, so a listener to the reward or
    // hidden event can show the next ad right away. Moving alone would leave showing_ set.
    const ShowingAd ad = std::move(*showing_);
    showing_.reset();
    const std::string what = Name(ad.format) + " " + ad.adUnitId;
    if (ad.format == AdFormat::Rewarded && WatchedToTheEnd(ad)) {
        const AdReward reward{settings_.rewardLabel, settings_.rewardAmount};
        Log::Info("ads: " + what + " granted " + std::to_string(reward.amount) + " " +
                  reward.label);
        // The reward is raised before hidden, so a game that resumes on hidden already knows
        // whether the player earned it.
        onRewardedReceivedReward.Raise(ad.adUnitId, reward, ad.info);
    }
    Log::Info("ads: " + what + " hidden");
    RaiseHidden(ad.format, ad.adUnitId, ad.info);
}

// ---- banners --------------------------------------------------------------------------------

LocalTestAdNetwork::Banner* LocalTestAdNetwork::FindBanner(std::string_view operation,
                                                           const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it != banners_.end()) return &it->second;
    Log::Warning("ads: " + std::string(operation) + " for banner " + adUnitId +
                 ", which was not created; call CreateBanner first");
    return nullptr;
}

// Creates the banner hidden and not loaded, then queues its load. Creating it again keeps its
// placement but not its visibility, so ShowBanner is needed once more.
void LocalTestAdNetwork::CreateBanner(std::string adUnitId, BannerPosition position) {
    if (auto problem = RequestProblem("CreateBanner", adUnitId)) {
        deferred_.NextFrame(
            [this, adUnitId, error = *problem] { onBannerLoadFailed.Raise(adUnitId, error); });
        return;
    }
    Banner& banner = banners_[adUnitId];
    // A placement given before the banner existed was parked under its id. It is taken over once
    // and removed, so it does not return after the banner is destroyed.
    if (auto early = earlyBannerPlacements_.find(adUnitId); early != earlyBannerPlacements_.end()) {
        banner.placement = std::move(early->second);
        earlyBannerPlacements_.erase(early);
    }
    // A banner created again starts over; the load still running for the old one is ignored.
    banner = Banner{position, banner.placement, false, false, false, nextBannerGeneration_++};
    Log::Info("ads: banner " + adUnitId + " created at " + std::string(PositionName(position)));
    // The load remembers which creation it belongs to. If generation 7 is replaced by 8 before its
    // load ends, FinishBannerLoad finds 8, not 7, and drops the result.
    deferred_.After(settings_.loadLatencySeconds, [this, adUnitId, generation = banner.generation] {
        FinishBannerLoad(adUnitId, generation);
    });
}

void LocalTestAdNetwork::FinishBannerLoad(const std::string& adUnitId, uint64_t generation) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end() || it->second.generation != generation) return;
    Banner& banner = it->second;
    // Asked only after the generation check, so an abandoned load does not use up a forced
    // failure.
    if (!FillsNextLoad()) {
        Log::Info("ads: banner " + adUnitId + " failed to load: no fill");
        onBannerLoadFailed.Raise(adUnitId, AdError{AdErrorCode::kNoFill, "no fill"});
        return;
    }
    banner.loaded = true;
    Log::Info("ads: banner " + adUnitId + " loaded");
    // Read before the event, because a listener may destroy the banner and leave the reference
    // dangling.
    const bool visible = banner.visible;
    onBannerLoaded.Raise(adUnitId, MakeInfo(AdFormat::Banner, adUnitId, banner.placement));
    if (visible) PayBannerRevenueLater(adUnitId);
}

// Queues the revenue event for a visible, loaded banner. All conditions are checked again when the
// call runs, since the banner may have been hidden, destroyed or created again meanwhile.
void LocalTestAdNetwork::PayBannerRevenueLater(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) return;
    deferred_.NextFrame([this, adUnitId, generation = it->second.generation] {
        auto found = banners_.find(adUnitId);
        if (found == banners_.end() || found->second.generation != generation) return;
        Banner& banner = found->second;
        // Several calls can be queued, for example by two ShowBanner calls in one frame; the first
        // one sets revenuePaid and the others stop here. Hiding and showing again does not pay a
        // second time either.
        if (!banner.loaded || !banner.visible || banner.revenuePaid) return;
        banner.revenuePaid = true;
        onBannerRevenuePaid.Raise(adUnitId, MakeInfo(AdFormat::Banner, adUnitId, banner.placement));
    });
}

// Event details are put together when an event is raised, so a new placement also applies to
// revenue or clicks already queued.
void LocalTestAdNetwork::SetBannerPlacement(std::string adUnitId, std::string placement) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) {
        earlyBannerPlacements_[adUnitId] = std::move(placement);
        return;
    }
    it->second.placement = std::move(placement);
}

void LocalTestAdNetwork::ShowBanner(std::string adUnitId) {
    Banner* banner = FindBanner("ShowBanner", adUnitId);
    if (!banner) return;
    // A banner can be shown before it has loaded: the wish is kept, and FinishBannerLoad then
    // queues the revenue.
    banner->visible = true;
    Log::Info("ads: showing banner " + adUnitId);
    if (banner->loaded) PayBannerRevenueLater(adUnitId);
}

void LocalTestAdNetwork::HideBanner(std::string adUnitId) {
    Banner* banner = FindBanner("HideBanner", adUnitId);
    if (!banner) return;
    // The banner stays loaded while hidden, so showing it again needs no new load.
    banner->visible = false;
    Log::Info("ads: banner " + adUnitId + " hidden");
}

void LocalTestAdNetwork::DestroyBanner(std::string adUnitId) {
    if (!FindBanner("DestroyBanner", adUnitId)) return;
    // Calls still queued for this banner look it up by id and do nothing when it is gone, so none
    // has to be cancelled.
    banners_.erase(adUnitId);
    Log::Info("ads: banner " + adUnitId + " destroyed");
}

bool LocalTestAdNetwork::IsBannerShowing(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it != banners_.end() && it->second.loaded && it->second.visible;
}

std::vector<LocalTestAdNetwork::ShownBanner> LocalTestAdNetwork::ShowingBanners() const {
    std::vector<ShownBanner> shown;
    for (const auto& [adUnitId, banner] : banners_) {
        if (banner.loaded && banner.visible) shown.push_back({adUnitId, banner.position});
    }
    return shown;
}

// True means that the click was accepted; its event comes in a later frame and is still raised if
// the banner is hidden by then, but not if it is gone.
bool LocalTestAdNetwork::ClickBanner(const std::string& adUnitId) {
    if (!IsBannerShowing(adUnitId)) return false;
    deferred_.NextFrame([this, adUnitId] {
        auto it = banners_.find(adUnitId);
        if (it == banners_.end()) return;
        onBannerClicked.Raise(adUnitId, MakeInfo(AdFormat::Banner, adUnitId, it->second.placement));
    });
    return true;
}

// ---- raising by format ----------------------------------------------------------------------

void LocalTestAdNetwork::RaiseLoaded(AdFormat format, const std::string& adUnitId,
                                     const AdInfo& info) {
    // These helpers choose between two sets of events only: what is not Rewarded goes to the
    // interstitial ones, and banner code raises its own events directly.
    if (format == AdFormat::Rewarded) {
        onRewardedLoaded.Raise(adUnitId, info);
    } else {
        onInterstitialLoaded.Raise(adUnitId, info);
    }
}

void LocalTestAdNetwork::RaiseLoadFailed(AdFormat format, const std::string& adUnitId,
                                         const AdError& error) {
    if (format == AdFormat::Rewarded) {
        onRewardedLoadFailed.Raise(adUnitId, error);
    } else {
        onInterstitialLoadFailed.Raise(adUnitId, error);
    }
}

void LocalTestAdNetwork::RaiseDisplayed(AdFormat format, const std::string& adUnitId,
                                        const AdInfo& info) {
    if (format == AdFormat::Rewarded) {
        onRewardedDisplayed.Raise(adUnitId, info);
    } else {
        onInterstitialDisplayed.Raise(adUnitId, info);
    }
}

void LocalTestAdNetwork::RaiseDisplayFailed(AdFormat format, const std::string& adUnitId,
                                            const AdError& error, const AdInfo& info) {
    // Carries the error and the ad's details; the details name the network only if a loaded ad was
    // used up by the attempt.
    if (format == AdFormat::Rewarded) {
        onRewardedDisplayFailed.Raise(adUnitId, error, info);
    } else {
        onInterstitialDisplayFailed.Raise(adUnitId, error, info);
    }
}

void LocalTestAdNetwork::RaiseRevenuePaid(AdFormat format, const std::string& adUnitId,
                                          const AdInfo& info) {
    if (format == AdFormat::Rewarded) {
        onRewardedRevenuePaid.Raise(adUnitId, info);
    } else {
        onInterstitialRevenuePaid.Raise(adUnitId, info);
    }
}

void LocalTestAdNetwork::RaiseClicked(AdFormat format, const std::string& adUnitId,
                                      const AdInfo& info) {
    if (format == AdFormat::Rewarded) {
        onRewardedClicked.Raise(adUnitId, info);
    } else {
        onInterstitialClicked.Raise(adUnitId, info);
    }
}

void LocalTestAdNetwork::RaiseHidden(AdFormat format, const std::string& adUnitId,
                                     const AdInfo& info) {
    // Ends the sequence of a shown ad; by now showing_ is empty.
    if (format == AdFormat::Rewarded) {
        onRewardedHidden.Raise(adUnitId, info);
    } else {
        onInterstitialHidden.Raise(adUnitId, info);
    }
}

}  // namespace engine
