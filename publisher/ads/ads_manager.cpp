/*
 * Runs the banner, interstitial and rewarded formats over the ad mediation SDK. OnCreate checks
 * the scene values, turns ads off if the SDK, the loading order or the key fails, and otherwise
 * starts the SDK. Its initialised event starts DelayedAdLoad, which prepares the formats in turn.
 * Preparing an interstitial or rewarded video subscribes the event handlers and asks for the first
 * load; after that the handlers drive loading, since a failure schedules a retry and a closed ad
 * asks for the next. Work on the SDK passes through Sdk(), which returns null once adsOff_ is set.
 */
#include "publisher/ads/ads_manager.hpp"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/scene/resources.hpp"
#include "engine/sdk/attribution.hpp"
#include "publisher/access/pellora.hpp"
#include "publisher/ads/asset_search.hpp"
#include "publisher/analytics/events_manager.hpp"

namespace Log = engine::Log;

namespace {

constexpr const char* kEmptyBannerUnit =
    "Trying to initialize <color=blue>Banner</color> Ad with EMPTY Ad Unit ID!";
constexpr const char* kEmptyInterstitialUnit =
    "Trying to initialize <color=blue>Interstitial</color> Ad with EMPTY Ad Unit ID!";
constexpr const char* kEmptyRewardedUnit =
    "Trying to initialize <color=blue>Rewarded</color> Ad with EMPTY Ad Unit ID!";
constexpr const char* kSeveralAdUnitIDs = "There should only be 1 Ad unit ID object";
constexpr const char* kBannerPlacement = "Banner";
// In seconds. The warning in CheckDelayPerAdType spells out "0 to 30 s" as text, so a change here
// needs the same change there.
constexpr float kMaximumDelayPerAdType = 30;
constexpr float kDefaultDelayPerAdType = 3;

// The unit getters return a reference, so the empty result needs an object that outlives the call;
// a temporary would leave the caller with a dangling reference.
const std::string kNoUnit;

// Ties an order value to the name that scene files use for it. The table below serves both
// directions of the lookup and also decides which bytes count as valid orders.
struct OrderName {
    AdsManager::AdLoadingOrder order;
    std::string_view name;
};

constexpr std::array<OrderName, 6> kOrderNames{{
    {AdsManager::AdLoadingOrder::Inter_Reward_Banner, "Inter_Reward_Banner"},
    {AdsManager::AdLoadingOrder::Inter_Banner_Reward, "Inter_Banner_Reward"},
    {AdsManager::AdLoadingOrder::Reward_Inter_Banner, "Reward_Inter_Banner"},
    {AdsManager::AdLoadingOrder::Reward_Banner_Inter, "Reward_Banner_Inter"},
    {AdsManager::AdLoadingOrder::Banner_Inter_Reward, "Banner_Inter_Reward"},
    {AdsManager::AdLoadingOrder::Banner_Reward_Inter, "Banner_Reward_Inter"},
}};

// Builds the list of accepted values for error messages from the table, so the text follows the
// table: "Inter_Reward_Banner (9), Inter_Banner_Reward (33), ...".
std::string OrderChoices() {
    std::string text;
    for (const OrderName& o : kOrderNames) {
        if (!text.empty()) text += ", ";
        text += std::string(o.name) + " (" + std::to_string(static_cast<int>(o.order)) + ")";
    }
    return text;
}

// Shortens the six decimals that std::to_string writes: 3.5 goes from "3.500000" to "3.5", and 45
// from "45.000000" to "45". The zeros are stripped only when there is a point, which also ends the
// loop; "nan" and "inf" have none and come back unchanged.
std::string Describe(float value) {
    std::string text = std::to_string(value);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

// Quotes each name and separates them with commas: the names A and B become "A", "B". An empty
// list gives an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

// The analytics layer reports the placement with the ad's revenue; without it the show still
// goes ahead.
void RecordPlacement(std::string EventsManager::*field, const std::string& placement,
                     std::string_view format) {
    // The field is a pointer to member, so one function fills either the interstitial or the
    // rewarded placement of the same EventsManager.
    EventsManager* events = EventsManager::instance.Get();
    if (!events) {
        Log::Warning("AdsManager: no EventsManager, so the placement \"" + placement +
                     "\" of this " + std::string(format) + " is not reported");
        return;
    }
    events->*field = placement;
}

}  // namespace

// ---- the order byte -------------------------------------------------------------------------

std::optional<std::array<AdsManager::Format, 3>> AdsManager::FormatsInOrder(AdLoadingOrder order) {
    // The table lookup has to come before the decoding. Byte 0 would decode to banner three times,
    // and byte 3 would give format code 3, which is past the end of the three-entry table in
    // DelayedAdLoad.
    if (AdLoadingOrderName(order).empty()) return std::nullopt;
    // Each slot is two bits, lowest first. For 36, binary 100100, the slots are 0, 1 and 2:
    // banner, interstitial, rewarded. For 9, binary 001001, they are 1, 2 and 0: interstitial,
    // rewarded, banner.
    const auto bits = static_cast<uint8_t>(order);
    return std::array<Format, 3>{static_cast<Format>(bits & 3),
                                 static_cast<Format>((bits >> 2) & 3),
                                 static_cast<Format>((bits >> 4) & 3)};
}

// The returned view points into string literals, so it stays valid for the whole run. An empty
// view means that the byte is not a valid order, which FormatsInOrder uses as its test.
std::string_view AdsManager::AdLoadingOrderName(AdLoadingOrder order) {
    for (const OrderName& o : kOrderNames) {
        if (o.order == order) return o.name;
    }
    return {};
}

std::optional<AdsManager::AdLoadingOrder> AdsManager::AdLoadingOrderFromName(
    std::string_view name) {
    // The match is exact, including case and underscores.
    for (const OrderName& o : kOrderNames) {
        if (o.name == name) return o.order;
    }
    return std::nullopt;
}

// Accepts a name or a number and writes to the output only on success, so a rejected value leaves
// the field as it was. Errors list the accepted choices.
void engine::FieldCodec<AdsManager::AdLoadingOrder>::Read(AdsManager::AdLoadingOrder& out,
                                                          const nlohmann::json& j,
                                                          FieldReader& reader) {
    const std::string expected =
        "expected an ad loading order, one of " + OrderChoices() + ", got ";
    if (j.is_string()) {
        const auto order = AdsManager::AdLoadingOrderFromName(j.get<std::string>());
        if (!order) throw FieldError(expected + DescribeJson(j));
        out = *order;
        return;
    }
    // Read as an int rather than a byte so that the range check sees the real number: 300 cast
    // straight to a byte would become 44 and slip through.
    int value = 0;
    try {
        // The plain integer codec's own error is replaced with one that names the valid orders.
        FieldCodec<int>::Read(value, j, reader);
    } catch (const FieldError&) {
        throw FieldError(expected + DescribeJson(j));
    }
    if (value < 0 || value > std::numeric_limits<uint8_t>::max()) {
        throw FieldError(expected + DescribeJson(j) + ", which does not fit in a byte");
    }
    // A byte that is not one of the six is kept, so that the manager reports it at creation.
    out = static_cast<AdsManager::AdLoadingOrder>(value);
}

// ---- creation -------------------------------------------------------------------------------

void AdsManager::OnCreate() {
    if (instance) {
        engine::Destroy(this);
        return;
    }
    // Claimed before any check, so the manager is reachable through instance even when ads end up
    // off; the public operations then find no SDK and do nothing.
    instance = this;
    // Both checks run before it is known whether ads can run, so a wrong asset or delay is logged
    // even when the SDK or its key is absent.
    ValidateAdUnitID();
    CheckDelayPerAdType();

    engine::AdMediation* sdk = engine::Engine::Current().FindService<engine::AdMediation>();
    std::string sdkKey;
    if (!sdk) {
        Log::Error("AdsManager: no ad mediation SDK is installed; ads are off");
        adsOff_ = true;
    } else if (!CheckAdLoadingOrder() || !FindSdkKey(sdkKey)) {
        adsOff_ = true;
    }
    // Subscribed before the SDK starts, so that its one initialised event cannot be missed.
    if (!adsOff_) sdk->onInitialized.Add(this, &AdsManager::OnSdkInitialized);

    const std::string userId = Kestavo::Pellora::CustomUserID();
    // Done before the early return because attribution does not depend on ads: it gets the user id
    // even when ads are off.
    GiveAttributionUserId(userId);
    if (adsOff_) return;
    // The key, then the user id and consent in StartSdk, are all set before Initialize is called.
    sdk->SetSdkKey(std::move(sdkKey));
    StartSdk(userId);
}

void AdsManager::StartSdk(const std::string& userId) {
    engine::AdMediation* sdk = Sdk();
    sdk->SetUserId(userId);
    sdk->SetHasUserConsent(true);
    sdk->Initialize();
}

void AdsManager::GiveAttributionUserId(const std::string& userId) {
    auto* attribution = engine::Engine::Current().FindService<engine::Attribution>();
    if (!attribution) {
        Log::Warning("AdsManager: no attribution SDK is installed; installs are not attributed");
        return;
    }
    attribution->SetCustomUserId(userId);
}

// Returns true with the configured key in the output argument, or false with that argument
// cleared, so a malformed key never goes on to the SDK.
bool AdsManager::FindSdkKey(std::string& key) const {
    const auto* config = engine::Engine::Current().FindService<engine::Config>();
    if (config) key = config->GetString(engine::ConfigKey::kAdSdkKey);
    if (engine::IsAdSdkKey(key)) return true;
    // The text says what is wrong with the key, never what it is.
    Log::Info(std::string("AdsManager: the config has no valid ad SDK key (setting ") +
              std::string(engine::ConfigKey::kAdSdkKey) +
              ": 86 letters, digits, '-' or '_'); ads are off");
    key.clear();
    return false;
}

bool AdsManager::CheckAdLoadingOrder() const {
    if (FormatsInOrder(adLoadingOrder)) return true;
    Log::Error("AdsManager on " + Object().Path() + ": adLoadingOrder is " +
               std::to_string(static_cast<int>(adLoadingOrder)) + ", not one of " + OrderChoices() +
               "; no ads are loaded");
    return false;
}

void AdsManager::CheckDelayPerAdType() {
    // A NaN fails both comparisons and so falls through to the correction below.
    if (delayPerAdType >= 0 && delayPerAdType <= kMaximumDelayPerAdType) return;
    // Out-of-range values move to the nearest limit: 45 becomes 30 and -2 becomes 0. NaN has no
    // nearest limit and gets the default of 3; without its own case, fmax would turn it into 0.
    const float fixed = std::isnan(delayPerAdType)
                            ? kDefaultDelayPerAdType
                            : std::fmin(std::fmax(delayPerAdType, 0.0f), kMaximumDelayPerAdType);
    Log::Warning("AdsManager on " + Object().Path() + ": delayPerAdType is " +
                 Describe(delayPerAdType) + " s, outside 0 to 30 s; using " + Describe(fixed));
    delayPerAdType = fixed;
}

// Settles which asset supplies the unit ids. An asset set in the scene wins; otherwise a single
// asset found by type is used, and with none found the default resource name is tried. If nothing
// loads, adUnitIDs ends up empty and the unit getters return an empty string.
void AdsManager::ValidateAdUnitID() {
    if (adUnitIDs) {
        WarnAboutMissingUnits();
        return;
    }
    if (!adUnitIDs.name.empty()) {
        Log::Error("AdsManager on " + Object().Path() + ": adUnitIDs names \"" + adUnitIDs.name +
                   "\", which did not load (see above); looking for AdUnitID assets instead");
    }
    auto& resources = engine::Engine::Current().GetService<engine::Resources>();
    const std::vector<std::string> found =
        Kestavo::FindAssetNamesOfType(resources, Kestavo::kAdUnitIDTypeName);
    // Several candidates are refused rather than picking the first, since nothing here says which
    // one is meant.
    if (found.size() > 1) {
        Log::Error(kSeveralAdUnitIDs);
        Log::Error("AdsManager: AdUnitID assets found: " + JoinNames(found) +
                   "; keep one, or choose one in the AdsManager's adUnitIDs; banner, "
                   "interstitial and rewarded ads stay off");
        // Also clears a name that failed to load, so the reference does not keep pointing at an
        // asset that is not there.
        adUnitIDs = {};
        return;
    }
    const std::string name = found.empty() ? std::string(Kestavo::kAdUnitIDsResource) : found[0];
    // The name is stored with the asset because WarnAboutMissingUnits puts it in front of its
    // messages.
    adUnitIDs = {name, resources.LoadAsset<Kestavo::AdUnitID>(name)};
    if (!adUnitIDs) {
        Log::Error("AdsManager: no AdUnitID asset could be loaded (looked for \"" + name +
                   "\" under the resource roots, see above); banner, interstitial and rewarded "
                   "ads stay off");
        adUnitIDs = {};
        return;
    }
    WarnAboutMissingUnits();
}

void AdsManager::WarnAboutMissingUnits() const {
    for (const Kestavo::AdUnitIDField& field : Kestavo::kAdUnitIDFields) {
        // The table's pointer to member reads the matching string from the loaded asset, so
        // adUnitIDs must hold an asset before this method is called; both callers make sure of
        // that.
        if (!field.android || !(adUnitIDs.get()->*field.member).empty()) continue;
        Log::Warning(adUnitIDs.name + ": fields." + std::string(field.name) + " (\"" +
                     std::string(field.label.label) +
                     "\") is missing or empty; that format cannot load");
    }
}

// The single gate for ads being off: callers test the result for null instead of looking at
// adsOff_ themselves. The service is looked up again on each call, not cached.
engine::AdMediation* AdsManager::Sdk() const {
    if (adsOff_) return nullptr;
    return engine::Engine::Current().FindService<engine::AdMediation>();
}

// ---- game-facing operations -----------------------------------------------------------------

bool AdsManager::IsInterstitialReady() {
    engine::AdMediation* sdk = Sdk();
    return sdk && sdk->IsInterstitialReady(InterstitialUnit());
}

bool AdsManager::IsRewardedAdReady() {
    engine::AdMediation* sdk = Sdk();
    return sdk && sdk->IsRewardedReady(RewardedUnit());
}

void AdsManager::ShowInterstitial(const std::string& placement) {
    // This also covers a missing SDK: the readiness test is false without one, and the load then
    // returns at once. Past this point Sdk() can be used without a null check.
    if (!IsInterstitialReady()) {
        LoadInterstitial();
        return;
    }
    // The panel goes up before the show call. The hidden and display-failed handlers take it down
    // again, so they must stay subscribed while an interstitial can be shown.
    SetLoadingPanelActive(true);
    RecordPlacement(&EventsManager::interstitialPlacement, placement, "interstitial");
    Sdk()->ShowInterstitial(InterstitialUnit(), "");
}

void AdsManager::ShowRewardedVideo(std::function<void()> callback, const std::string& placement) {
    if (!IsRewardedAdReady()) {
        LoadRewardedAd();
        return;
    }
    RecordPlacement(&EventsManager::rewardedPlacement, placement, "rewarded video");
    // Stored only after the readiness check, so a call that shows nothing does not replace an
    // action already stored. It must be in place before the show, because the reward event takes
    // it from this member.
    onRewarded = std::move(callback);
    Sdk()->ShowRewarded(RewardedUnit(), "");
}

void AdsManager::ShowBanner() {
    engine::AdMediation* sdk = Sdk();
    if (!sdk) return;
    // Two paths lead to a visible banner. One already created is shown directly; otherwise the
    // load event is subscribed and calls back into this method, which by then takes this branch.
    if (isBannerCreated) {
        sdk->SetBannerPlacement(BannerUnit(), kBannerPlacement);
        sdk->ShowBanner(BannerUnit());
        return;
    }
    // Removing before adding keeps repeated calls made before the banner exists from stacking up
    // handlers.
    sdk->onBannerLoaded.Remove(this, &AdsManager::ShowBannerOnLoad);
    sdk->onBannerLoaded.Add(this, &AdsManager::ShowBannerOnLoad);
    // While the staged preparation runs, it creates the banner in its turn.
    if (!IsStagedPreparationRunning()) InitializeBannerAds();
}

void AdsManager::HideBannder() {
    engine::AdMediation* sdk = Sdk();
    if (sdk && !BannerUnit().empty()) sdk->HideBanner(BannerUnit());
}

void AdsManager::LoadInterstitialAtFirst() {
    LoadInterstitial();
}

void AdsManager::LoadRewardedAdAtFirst() {
    LoadRewardedAd();
}

void AdsManager::LoadBannerAtFirst() {
    InitializeBannerAds();
}

// ---- preparation ----------------------------------------------------------------------------

engine::Routine AdsManager::DelayedAdLoad() {
    // Built once, so both pauses have the same length. With order 36 and a delay of 3, the banner
    // is prepared at 0 s, the interstitial at 3 s and the rewarded video at 6 s.
    const engine::WaitSeconds wait{delayPerAdType};
    // Indexed by format code, so the entries must keep the order of Format: banner 0, interstitial
    // 1, rewarded 2.
    static constexpr std::array<Prepare, 3> prepare{&AdsManager::InitializeBannerAds,
                                                    &AdsManager::InitializeInterstitialAds,
                                                    &AdsManager::InitializeRewardedAds};
    const std::optional<std::array<Format, 3>> formats = FormatsInOrder(adLoadingOrder);
    if (!formats) {
        CheckAdLoadingOrder();  // changed since creation; says so
        delayedLoadRoutine = {};
        co_return;
    }
    (this->*prepare[static_cast<size_t>((*formats)[0])])();
    co_await wait;
    (this->*prepare[static_cast<size_t>((*formats)[1])])();
    co_await wait;
    (this->*prepare[static_cast<size_t>((*formats)[2])])();
    delayedLoadRoutine = {};
}

bool AdsManager::IsStagedPreparationRunning() const {
    // Pending counts too, so that a banner asked for before the sequence gets going is left for
    // the sequence to create.
    return delayedLoadRoutine.IsRunning() || delayedLoadRoutine.IsPending();
}

void AdsManager::InitializeBannerAds() {
    engine::AdMediation* sdk = Sdk();
    if (!sdk) return;
    if (BannerUnit().empty()) {
        Log::Error(kEmptyBannerUnit);
        return;
    }
    sdk->CreateBanner(BannerUnit(), engine::BannerPosition::BottomCenter);
    // Set only once a banner has been requested. With an empty unit it stays false, and a later
    // ShowBanner tries again and logs the error again.
    isBannerCreated = true;
}

void AdsManager::InitializeInterstitialAds() {
    engine::AdMediation* sdk = Sdk();
    if (!sdk) return;
    // Too early to load: the call is parked until the initialised event, which runs this method
    // again from the top. The empty-unit check comes after this, so it is reported only once the
    // SDK is up.
    if (!sdk->IsInitialized()) {
        PrepareWhenSdkInitialized(*sdk, Format::Interstitial);
        return;
    }
    if (InterstitialUnit().empty()) {
        Log::Error(kEmptyInterstitialUnit);
        return;
    }
    // Subscribed before the load is requested, so that its outcome reaches the handlers that reset
    // or schedule the retry.
    SubscribeInterstitialHandlers(*sdk);
    LoadInterstitial();
}

void AdsManager::InitializeRewardedAds() {
    engine::AdMediation* sdk = Sdk();
    if (!sdk) return;
    if (!sdk->IsInitialized()) {
        PrepareWhenSdkInitialized(*sdk, Format::Rewarded);
        return;
    }
    if (RewardedUnit().empty()) {
        Log::Error(kEmptyRewardedUnit);
        return;
    }
    SubscribeRewardedHandlers(*sdk);
    LoadRewardedAd();
}

// Each preparation would otherwise add another set, and every set reacts to each event: one
// failure would schedule as many retries as there were preparations.
void AdsManager::SubscribeInterstitialHandlers(engine::AdMediation& sdk) {
    // std::exchange sets the flag and returns its old value, so only the first call gets past this
    // line.
    if (std::exchange(interstitialHandlersSubscribed_, true)) return;
    sdk.onInterstitialLoaded.Add(this, &AdsManager::OnInterstitialLoadedEvent);
    sdk.onInterstitialLoadFailed.Add(this, &AdsManager::OnInterstitialFailedEvent);
    sdk.onInterstitialDisplayFailed.Add(this, &AdsManager::InterstitialFailedToDisplayEvent);
    sdk.onInterstitialHidden.Add(this, &AdsManager::OnInterstitialDismissedEvent);
}

void AdsManager::SubscribeRewardedHandlers(engine::AdMediation& sdk) {
    if (std::exchange(rewardedHandlersSubscribed_, true)) return;
    sdk.onRewardedLoaded.Add(this, &AdsManager::OnRewardedAdLoadedEvent);
    sdk.onRewardedLoadFailed.Add(this, &AdsManager::OnRewardedAdFailedEvent);
    sdk.onRewardedDisplayFailed.Add(this, &AdsManager::OnRewardedAdFailedToDisplayEvent);
    sdk.onRewardedDisplayed.Add(this, &AdsManager::OnRewardedAdDisplayedEvent);
    sdk.onRewardedClicked.Add(this, &AdsManager::OnRewardedAdClickedEvent);
    sdk.onRewardedHidden.Add(this, &AdsManager::OnRewardedAdDismissedEvent);
    sdk.onRewardedReceivedReward.Add(this, &AdsManager::OnRewardedAdReceivedRewardEvent);
}

// Preparing a format also loads it, so a load asked for early needs nothing more than the
// preparation once the SDK is up.
void AdsManager::PrepareWhenSdkInitialized(engine::AdMediation& sdk, Format format) {
    // Whatever is not an interstitial takes the rewarded branch; callers pass only those two
    // formats.
    if (format == Format::Interstitial) {
        if (std::exchange(interstitialWaitsForSdk_, true)) return;
        sdk.onInitialized.Add(this, &AdsManager::PrepareInterstitialOnSdkInitialized);
    } else {
        if (std::exchange(rewardedWaitsForSdk_, true)) return;
        sdk.onInitialized.Add(this, &AdsManager::PrepareRewardedOnSdkInitialized);
    }
}

void AdsManager::PrepareInterstitialOnSdkInitialized() {
    if (engine::AdMediation* sdk = Sdk()) {
        // Unsubscribed before preparing, because the preparation may park itself again, and that
        // new subscription must not be the one removed here.
        sdk->onInitialized.Remove(this, &AdsManager::PrepareInterstitialOnSdkInitialized);
    }
    // Cleared before the call below for the same reason: if it were still set,
    // PrepareWhenSdkInitialized would return without subscribing.
    interstitialWaitsForSdk_ = false;
    InitializeInterstitialAds();
}

void AdsManager::PrepareRewardedOnSdkInitialized() {
    if (engine::AdMediation* sdk = Sdk()) {
        sdk->onInitialized.Remove(this, &AdsManager::PrepareRewardedOnSdkInitialized);
    }
    rewardedWaitsForSdk_ = false;
    InitializeRewardedAds();
}

// ---- loading --------------------------------------------------------------------------------

void AdsManager::LoadInterstitial() {
    engine::AdMediation* sdk = Sdk();
    if (!sdk) return;
    if (!sdk->IsInitialized()) {
        PrepareWhenSdkInitialized(*sdk, Format::Interstitial);
        return;
    }
    // An empty unit was reported when the format was prepared; a load would only fail.
    if (!InterstitialUnit().empty()) sdk->LoadInterstitial(InterstitialUnit());
}

void AdsManager::LoadRewardedAd() {
    engine::AdMediation* sdk = Sdk();
    if (!sdk) return;
    if (!sdk->IsInitialized()) {
        PrepareWhenSdkInitialized(*sdk, Format::Rewarded);
        return;
    }
    if (!RewardedUnit().empty()) sdk->LoadRewarded(RewardedUnit());
}

// 2^attempt seconds in floating point: doubling without bound, where an integer power of two
// would overflow after some thirty failures in a row.
void AdsManager::RetryWithBackOff(int32_t& retryAttempt, Prepare load) {
    // Stops at the largest value, since incrementing past it would be signed overflow.
    if (retryAttempt < std::numeric_limits<int32_t>::max()) ++retryAttempt;
    const float seconds = std::exp2(static_cast<float>(retryAttempt));
    StartRoutine(LoadAfter(seconds, load));
}

// Runs the given load once after the delay. The load looks up the SDK and unit itself, so nothing
// about them is kept across the wait.
engine::Routine AdsManager::LoadAfter(float seconds, Prepare load) {
    co_await engine::WaitSeconds{seconds};
    (this->*load)();
}

const std::string& AdsManager::InterstitialUnit() const {
    return adUnitIDs ? adUnitIDs->AOS_IS_AdUnitID : kNoUnit;
}

const std::string& AdsManager::RewardedUnit() const {
    return adUnitIDs ? adUnitIDs->AOS_RV_AdUnitID : kNoUnit;
}

const std::string& AdsManager::BannerUnit() const {
    return adUnitIDs ? adUnitIDs->AOS_BN_AdUnitID : kNoUnit;
}

void AdsManager::SetLoadingPanelActive(bool active) const {
    // The panel is optional: with none set, or once its object is gone, this does nothing.
    if (engine::SceneObject* panel = pannelLoading.Get()) panel->SetActive(active);
}

// ---- SDK events -----------------------------------------------------------------------------

void AdsManager::OnSdkInitialized() {
    engine::AdMediation* sdk = Sdk();
    if (!sdk) return;
    sdk->SetHasUserConsent(true);
    if (!BannerUnit().empty()) sdk->SetBannerPlacement(BannerUnit(), kBannerPlacement);
    // The handle is kept before the first step runs, so that step already sees it.
    delayedLoadRoutine = DelayedAdLoad();
    StartRoutine(delayedLoadRoutine);
}

void AdsManager::OnInterstitialLoadedEvent(std::string, engine::AdInfo) {
    // A success ends the streak of failures, so the next one waits 2 s again.
    retryAttempt_IS = 0;
}

void AdsManager::OnInterstitialFailedEvent(std::string, engine::AdError) {
    RetryWithBackOff(retryAttempt_IS, &AdsManager::LoadInterstitial);
}

void AdsManager::InterstitialFailedToDisplayEvent(std::string, engine::AdError, engine::AdInfo) {
    // No hidden event can be counted on for an ad that never appeared, so the panel raised by
    // ShowInterstitial is taken down here as well.
    SetLoadingPanelActive(false);
    LoadInterstitial();
}

void AdsManager::OnInterstitialDismissedEvent(std::string, engine::AdInfo) {
    SetLoadingPanelActive(false);
    LoadInterstitial();
}

void AdsManager::OnRewardedAdLoadedEvent(std::string, engine::AdInfo) {
    retryAttempt_RV = 0;
}

void AdsManager::OnRewardedAdFailedEvent(std::string, engine::AdError) {
    RetryWithBackOff(retryAttempt_RV, &AdsManager::LoadRewardedAd);
}

void AdsManager::OnRewardedAdFailedToDisplayEvent(std::string, engine::AdError, engine::AdInfo) {
    LoadRewardedAd();
}

void AdsManager::OnRewardedAdDisplayedEvent(std::string, engine::AdInfo) {}

void AdsManager::OnRewardedAdClickedEvent(std::string, engine::AdInfo) {}

void AdsManager::OnRewardedAdDismissedEvent(std::string, engine::AdInfo) {
    // Closing only fetches the next video. The reward is handled by its own event, so a video
    // closed without earning one runs no action.
    LoadRewardedAd();
}

// Cleared before it runs: a reward action that shows the next video keeps that video's action.
void AdsManager::OnRewardedAdReceivedRewardEvent(std::string, engine::AdReward, engine::AdInfo) {
    std::function<void()> reward = std::exchange(onRewarded, nullptr);
    // An empty action is allowed, for a video shown without a reward; calling an empty
    // std::function would throw.
    if (reward) reward();
}

void AdsManager::ShowBannerOnLoad(std::string, engine::AdInfo) {
    ShowBanner();
}
