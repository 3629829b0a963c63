// The ad manager against the recording SDK double, where the order and timing of the calls
// it makes is the point: staged preparation, back-off, subscriptions and refusals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "publisher/access/pellora.hpp"
#include "tests/publisher/ads/ads_fixture.hpp"

namespace ads_test {
namespace {

using Order = AdsManager::AdLoadingOrder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// With a start position of 0, rfind can match at index 0 and nowhere else, so the rest of the text
// is not searched. An empty prefix matches any text.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Adds the two helpers that most of the call-order tests lean on. Both work on the recording
// double's list of calls, so UseRecordingSdk() must have run before that list is read;
// ReadyManager() does this itself.
class AdsManagerTest : public AdsFixture {
  protected:
    // A manager whose SDK is up, with `first` prepared at once and the other formats 30 s of
    // game time later, out of the way of what a test watches.
    AdsManager* ReadyManager(Order order) {
        // The double has to be installed before the manager is created, because the manager
        // already calls the SDK during its creation.
        UseRecordingSdk();
        AdsManager* ads = CreateManager([order](AdsManager& m) {
            m.adLoadingOrder = order;
            m.delayPerAdType = 30;
        });
        engine.Step(kFrame);
        // The event runs its handlers inside this call, so the first format of `order` has been
        // requested by the time the manager is returned. Tests therefore start from one recorded
        // call for that format.
        InitializeRecordingSdk();
        return ads;
    }
    // Counts calls whatever their arguments are, where CountCalls() needs the whole text to be
    // equal. A match adds 1 and a mismatch 0.
    int CallsStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : recording->calls) n += StartsWith(c, prefix);
        return n;
    }
};

// ---- creation -------------------------------------------------------------------------------

TEST_F(AdsManagerTest, CreationStartsTheSdkWithKeyUserIdAndConsentAndLogsNeitherId) {
    UseRecordingSdk();
    CreateManager();
    const std::string userId = Kestavo::Pellora::CustomUserID();

    // No frame is stepped between creation and this check, so all four calls must come from the
    // creation itself, and in this order. The double writes down SetSdkKey without the key, which
    // is why the key is compared separately below.
    EXPECT_THAT(recording->calls, ElementsAre("SetSdkKey", "SetUserId " + userId,
                                              "SetHasUserConsent true", "Initialize"));
    EXPECT_EQ(recording->sdkKey, kSdkKey);
    EXPECT_THAT(attribution->customUserIds, ElementsAre(userId));
    // The user id is derived from the device id, so both are looked for in the log.
    for (const engine::LogLine& line : log.Lines()) {
        EXPECT_THAT(line.text, ::testing::Not(HasSubstr(userId)));
        EXPECT_THAT(line.text, ::testing::Not(HasSubstr(device->deviceId)));
    }
}

struct KeyCase {
    const char* name;
    std::string config;  // empty: no config file loaded at all
};

// GoogleTest finds this through argument-dependent lookup and prints the name of the case where it
// would otherwise print the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class SdkKeyTest : public AdsManagerTest, public ::testing::WithParamInterface<KeyCase> {};

// The key is a secret of the publisher account: it comes only from the config, and a key of
// the wrong form is refused before it reaches the SDK.
TEST_P(SdkKeyTest, AKeyThatIsMissingOrMalformedKeepsAdsOffWithAClearError) {
    // The fixture's constructor has already loaded a config with a good key. A new Config service
    // discards it, so the case without a config really starts with no settings.
    engine.SetService<engine::Config>(std::make_unique<engine::Config>());
    if (!GetParam().config.empty()) UseConfig(GetParam().config);
    UseRecordingSdk();
    AdsManager* ads = CreateManager();
    // Requests, the initialised event and ten seconds of frames all follow, to show that none of
    // these routes reaches the SDK when the key was refused. With the default pause of 3 s the
    // last format would have had its turn after 6 s.
    ads->ShowInterstitial("IS");
    ads->ShowBanner();
    InitializeRecordingSdk();
    RunSeconds(10);

    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "AdsManager: the config has no valid ad SDK key (setting ads.sdkKey: "
                             "86 letters, digits, '-' or '_'); ads are off"));
    EXPECT_THAT(recording->calls, IsEmpty());
    EXPECT_EQ(recording->sdkKey, "");
    EXPECT_FALSE(ads->IsInterstitialReady());
    // The two malformed keys both begin with the first 85 characters of the good one, so this
    // 80-character prefix would reveal either of them in a log line.
    const std::string badKey = std::string(kSdkKey).substr(0, 80);
    for (const engine::LogLine& line : log.Lines()) {
        EXPECT_THAT(line.text, ::testing::Not(HasSubstr(badKey)));
    }
}

// The accepted length is 86. TooShort has 85 characters, and ForeignCharacter has the right length
// but ends in '+', so length and character set are tested apart from each other. The last argument
// turns the case name into the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, SdkKeyTest,
    ::testing::Values(KeyCase{"NoConfig", ""}, KeyCase{"NoAdsSection", R"({"http": {}})"},
                      KeyCase{"TooShort", std::string(R"({"ads": {"sdkKey": ")") +
                                              std::string(kSdkKey).substr(0, 85) + "\"}}"},
                      KeyCase{"ForeignCharacter", std::string(R"({"ads": {"sdkKey": ")") +
                                                      std::string(kSdkKey).substr(0, 85) +
                                                      "+\"}}"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadOrderTest : public AdsManagerTest, public ::testing::WithParamInterface<int> {};

// The cast puts a number into the enum that no enumerator has, as a damaged scene value could. The
// empty call list covers the setup calls too, so a bad order must stop the manager before it hands
// over even the SDK key.
TEST_P(BadOrderTest, AnOrderByteOutsideTheSixValuesIsAnErrorAndNothingLoads) {
    UseRecordingSdk();
    AdsManager* ads =
        CreateManager([](AdsManager& m) { m.adLoadingOrder = static_cast<Order>(GetParam()); });
    ads->ShowInterstitial("IS");
    ads->ShowRewardedVideo([] {}, "RV");
    InitializeRecordingSdk();
    RunSeconds(10);

    EXPECT_THAT(log.Texts(engine::LogLevel::Error),
                ::testing::Contains(HasSubstr("AdsManager on /Publisher: adLoadingOrder is " +
                                              std::to_string(GetParam()) + ", not one of")));
    EXPECT_THAT(recording->calls, IsEmpty());
    // The manager still becomes the shared instance, so callers that go through it find an object
    // whose requests do nothing.
    EXPECT_EQ(AdsManager::instance.Get(), ads);
}

// 0 and 63 hold a slot code twice, 3 holds the unused code 3, 100 sets bit 6.
INSTANTIATE_TEST_SUITE_P(Bytes, BadOrderTest, ::testing::Values(0, 3, 21, 63, 100, 255));

// ---- staged preparation ---------------------------------------------------------------------

struct StageCase {
    Order order;
    float delay;
    // Entry i belongs with entry i of `frames`: the call, and the frame in which it must first be
    // seen.
    std::array<std::string, 3> calls;  // in the order the formats must be prepared
    std::array<int, 3> frames;         // frames after the initialised event
};

void PrintTo(const StageCase& c, std::ostream* out) {
    *out << AdsManager::AdLoadingOrderName(c.order) << " " << c.delay << " s";
}

class StagedPreparationTest : public AdsManagerTest,
                              public ::testing::WithParamInterface<StageCase> {};

// Records the frame in which each SDK call first appears, then compares it with the table. It runs
// past the last expected frame so that a format prepared twice shows up as a count above 1.
TEST_P(StagedPreparationTest, FormatsArePreparedInTheChosenOrderOneDelayApart) {
    const StageCase& c = GetParam();
    UseRecordingSdk();
    CreateManager([&c](AdsManager& m) {
        m.adLoadingOrder = c.order;
        m.delayPerAdType = c.delay;
    });
    engine.Step(kFrame);
    InitializeRecordingSdk();

    // try_emplace leaves an existing entry alone, so going through the whole call list again after
    // every frame keeps the first sighting. Setup calls end up in the map under frame 0 and are
    // not looked at.
    std::map<std::string, int> firstFrame;
    auto note = [&](int frame) {
        for (const std::string& call : recording->calls) firstFrame.try_emplace(call, frame);
    };
    // Frame 0 means before any step after the event: the first format must be requested inside the
    // event itself.
    note(0);
    // For the 3 s cases this steps 360 + 60 = 420 frames, a second more than the last format
    // needs.
    for (int frame = 1; frame <= c.frames[2] + 60; ++frame) {
        engine.Step(kFrame);
        note(frame);
    }
    for (size_t slot = 0; slot < 3; ++slot) {
        // Must stop the test on a missing call. The index operator below would insert a 0 for it,
        // and 0 is just what the first slot expects.
        ASSERT_TRUE(firstFrame.contains(c.calls[slot])) << c.calls[slot];
        EXPECT_EQ(firstFrame[c.calls[slot]], c.frames[slot]) << c.calls[slot];
        EXPECT_EQ(CountCalls(c.calls[slot]), 1) << c.calls[slot];
    }
}

// At 60 frames a second a pause of 3 s is 180 frames, and each pause starts when the format before
// it was prepared: 0, 180, 360.
constexpr std::array<int, 3> kThreeSeconds{0, 180, 360};

// The first six cases go through every order of the three formats with one pause length. The last
// two change the pause: half a second is 30 frames, giving 0, 30 and 60.
INSTANTIATE_TEST_SUITE_P(
    Orders, StagedPreparationTest,
    ::testing::Values(
        StageCase{Order::Inter_Reward_Banner,
                  3,
                  {kLoadInterstitial, kLoadRewarded, kCreateBanner},
                  kThreeSeconds},
        StageCase{Order::Inter_Banner_Reward,
                  3,
                  {kLoadInterstitial, kCreateBanner, kLoadRewarded},
                  kThreeSeconds},
        StageCase{Order::Reward_Inter_Banner,
                  3,
                  {kLoadRewarded, kLoadInterstitial, kCreateBanner},
                  kThreeSeconds},
        StageCase{Order::Reward_Banner_Inter,
                  3,
                  {kLoadRewarded, kCreateBanner, kLoadInterstitial},
                  kThreeSeconds},
        StageCase{Order::Banner_Inter_Reward,
                  3,
                  {kCreateBanner, kLoadInterstitial, kLoadRewarded},
                  kThreeSeconds},
        StageCase{Order::Banner_Reward_Inter,
                  3,
                  {kCreateBanner, kLoadRewarded, kLoadInterstitial},
                  kThreeSeconds},
        StageCase{Order::Reward_Banner_Inter,
                  0.5f,
                  {kLoadRewarded, kCreateBanner, kLoadInterstitial},
                  {0, 30, 60}},
        // No pause still spreads the formats over frames: a wait always ends in a later frame.
        StageCase{Order::Banner_Inter_Reward,
                  0,
                  {kCreateBanner, kLoadInterstitial, kLoadRewarded},
                  {0, 1, 2}}));

TEST_F(AdsManagerTest, TheStagePausesStretchWithTheGameTimeScale) {
    UseRecordingSdk();
    CreateManager();  // Banner_Inter_Reward, 3 s
    engine.Step(kFrame);
    // The scale is set before the event, so the whole first pause runs at half speed. The
    // interstitial comes second, and its 3 s of game time take 6 s of frames: 6 x 60 = 360.
    engine::Time::SetScale(0.5f);
    InitializeRecordingSdk();
    EXPECT_EQ(FramesUntil(CallCountReaches(kLoadInterstitial, 1)), 360);
}

// The warning is expected straight after creation, before the SDK is up. With the pause raised to
// 0 the three formats come in frames 0, 1 and 2, and the rewarded video is the last of the default
// order.
TEST_F(AdsManagerTest, ADelayOutsideZeroToThirtySecondsIsReportedAndKeptInRange) {
    UseRecordingSdk();
    CreateManager([](AdsManager& m) { m.delayPerAdType = -2; });
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "AdsManager on /Publisher: delayPerAdType is -2 s, outside 0 to 30 "
                             "s; using 0"));
    InitializeRecordingSdk();
    EXPECT_EQ(FramesUntil(CallCountReaches(kLoadRewarded, 1)), 2);
}

// ---- loads, retries and subscriptions -------------------------------------------------------

struct RetryCase {
    const char* name;
    // Being first means its load is already recorded when ReadyManager() returns, and the other
    // formats stay 30 s away. The waits of the test add up to 2 + 4 + 8 + 2 = 16 s, so they do not
    // come in between.
    Order order;  // the format under test first
    std::string load;
    // Plain function pointers are enough, as the lambdas capture nothing and get the SDK as an
    // argument.
    void (*fail)(engine::AdMediation&);
    void (*loaded)(engine::AdMediation&);
};

void PrintTo(const RetryCase& c, std::ostream* out) {
    *out << c.name;
}

class BackOffTest : public AdsManagerTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(BackOffTest, FailedLoadsAreRetriedAfter2_4_8SecondsAndASuccessStartsOver) {
    const RetryCase& c = GetParam();
    ReadyManager(c.order);
    ASSERT_EQ(CountCalls(c.load), 1);

    std::vector<int> waits;
    // Raises one failure and stores the number of frames until the next load. The target count is
    // worked out before the first step, so it stays one above the count at the time of the
    // failure.
    auto failAndWait = [&] {
        c.fail(*recording);
        waits.push_back(FramesUntil(CallCountReaches(c.load, CountCalls(c.load) + 1)));
    };
    failAndWait();
    failAndWait();
    failAndWait();
    c.loaded(*recording);
    failAndWait();
    // In frames of 1/60 s, 2, 4 and 8 s are 120, 240 and 480. The success in between clears the
    // failure count, so the last wait is 2 s again.
    EXPECT_THAT(waits, ElementsAre(120, 240, 480, 120));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BackOffTest,
    ::testing::Values(
        RetryCase{"Interstitial", Order::Inter_Reward_Banner, kLoadInterstitial,
                  [](engine::AdMediation& sdk) {
                      sdk.onInterstitialLoadFailed.Raise(kInterstitialUnit, {204, "no fill"});
                  },
                  [](engine::AdMediation& sdk) {
                      sdk.onInterstitialLoaded.Raise(kInterstitialUnit, {});
                  }},
        RetryCase{"Rewarded", Order::Reward_Inter_Banner, kLoadRewarded,
                  [](engine::AdMediation& sdk) {
                      sdk.onRewardedLoadFailed.Raise(kRewardedUnit, {204, "no fill"});
                  },
                  [](engine::AdMediation& sdk) { sdk.onRewardedLoaded.Raise(kRewardedUnit, {}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two failures in a row, so the waits are 2 s and then 4 s of game time. The first takes 240
// frames because the game runs at half speed, the second takes 240 frames at full speed after the
// pause.
TEST_F(AdsManagerTest, ARetryWaitsOnGameTimeAndHoldsWhileTheGameIsPaused) {
    ReadyManager(Order::Inter_Reward_Banner);
    engine::Time::SetScale(0.5f);
    recording->onInterstitialLoadFailed.Raise(kInterstitialUnit, {204, "no fill"});
    EXPECT_EQ(FramesUntil(CallCountReaches(kLoadInterstitial, 2)), 240);

    engine::Time::SetScale(0);
    recording->onInterstitialLoadFailed.Raise(kInterstitialUnit, {204, "no fill"});
    // With the scale at 0 no game time passes, so ten seconds of frames bring no retry and
    // FramesUntil() gives up with -1.
    EXPECT_EQ(FramesUntil(CallCountReaches(kLoadInterstitial, 3), 600), -1);
    engine::Time::SetScale(1);
    // Nothing of the 4 s was used up during the pause, so the full 240 frames are still to come.
    EXPECT_EQ(FramesUntil(CallCountReaches(kLoadInterstitial, 3)), 240);
}

// Past 30 failures in a row an integer power of two would overflow into a wait of nothing.
// At 60 x 2^27 game seconds per real second a wait of 2^n s takes 2^(n - 27) frames.
TEST_F(AdsManagerTest, TheBackOffKeepsDoublingPastWhatAnIntegerCouldHold) {
    ReadyManager(Order::Inter_Reward_Banner);
    engine.clock().fixedDelta = 0;  // at this scale physics would take billions of steps a frame
    // 134217728 is 2^27, so one frame of 1/60 s moves game time on by 2^27 s. The 30 s pauses of
    // the other formats pass at once too, which does no harm because interstitial loads alone are
    // counted.
    engine::Time::SetScale(60.0f * 134217728.0f);
    std::vector<int> waits;
    for (int failures = 1; failures <= 33; ++failures) {
        recording->onInterstitialLoadFailed.Raise(kInterstitialUnit, {204, "no fill"});
        // The longest expected wait is 64 frames, so a limit of 200 leaves room and still ends the
        // loop if no retry comes.
        const int frames = FramesUntil(CallCountReaches(kLoadInterstitial, failures + 1), 200);
        // Up to 27 failures the wait is no longer than one frame and says nothing about doubling.
        // From 28 on it does: 2^28 s takes 2 frames, and 2^33 s takes 64.
        if (failures > 27) waits.push_back(frames);
    }
    EXPECT_THAT(waits, ElementsAre(2, 4, 8, 16, 32, 64));
}

// Every early request, and the staged preparation after them, asks for the same handlers and
// the same load; one failure must still bring exactly one retry.
TEST_F(AdsManagerTest, RequestsBeforeInitialisationSubscribeOnceAndLoadOnce) {
    UseRecordingSdk();
    AdsManager* ads = CreateManager([](AdsManager& m) { m.delayPerAdType = 30; });
    int rewards = 0;
    // Five rounds of requests before the SDK is up: a handler or a load added per request would
    // show as a count of 5 below.
    for (int i = 0; i < 5; ++i) {
        ads->ShowInterstitial("IS");
        ads->ShowRewardedVideo([&rewards] { ++rewards; }, "RV");
    }
    // Loads have to wait for the initialised event; until then the requests are merely remembered.
    EXPECT_EQ(CallsStartingWith("Load"), 0);
    InitializeRecordingSdk();
    // The pause is 30 s and the banner comes first in the default order, so these single loads
    // come from the early requests and not from the staged preparation.
    EXPECT_EQ(CountCalls(kLoadInterstitial), 1);
    EXPECT_EQ(CountCalls(kLoadRewarded), 1);

    // The stages lie at 0, 30 and 60 s, so 61 s is just past the last one.
    RunSeconds(61);  // the staged preparation has reached every format
    EXPECT_EQ(recording->onInitialized.ListenerCount(), 1u);
    // Each listener count must be 1. A handler subscribed twice would run twice per event, and one
    // failed load would then start two retries.
    const size_t listeners[] = {recording->onInterstitialLoaded.ListenerCount(),
                                recording->onInterstitialLoadFailed.ListenerCount(),
                                recording->onInterstitialDisplayFailed.ListenerCount(),
                                recording->onInterstitialHidden.ListenerCount(),
                                recording->onRewardedLoaded.ListenerCount(),
                                recording->onRewardedLoadFailed.ListenerCount(),
                                recording->onRewardedDisplayFailed.ListenerCount(),
                                recording->onRewardedDisplayed.ListenerCount(),
                                recording->onRewardedClicked.ListenerCount(),
                                recording->onRewardedHidden.ListenerCount(),
                                recording->onRewardedReceivedReward.ListenerCount()};
    EXPECT_THAT(listeners, ::testing::Each(1u));

    // The staged preparation may have asked for loads again, so the counts are taken afresh here
    // and the retries are measured as a difference.
    const int interstitialLoads = CountCalls(kLoadInterstitial);
    const int rewardedLoads = CountCalls(kLoadRewarded);
    recording->onInterstitialLoadFailed.Raise(kInterstitialUnit, {204, "no fill"});
    recording->onRewardedLoadFailed.Raise(kRewardedUnit, {204, "no fill"});
    // Longer than the 2 s wait after a first failure, so a surplus retry would have time to appear
    // as well.
    RunSeconds(10);
    EXPECT_EQ(CountCalls(kLoadInterstitial), interstitialLoads + 1);
    EXPECT_EQ(CountCalls(kLoadRewarded), rewardedLoads + 1);
    EXPECT_EQ(rewards, 0);
}

// ---- empty ad unit identifiers --------------------------------------------------------------

struct EmptyUnitCase {
    const char* field;
    const char* label;
    const char* error;
    // Compared as a prefix, so a call with any unit id, even an empty one, would be caught.
    const char* sdkCall;  // never made
};

void PrintTo(const EmptyUnitCase& c, std::ostream* out) {
    *out << c.field;
}

class EmptyUnitTest : public AdsManagerTest, public ::testing::WithParamInterface<EmptyUnitCase> {};

TEST_P(EmptyUnitTest, AMissingUnitIsReportedAndThatFormatIsNeverLoadedOrRetried) {
    const EmptyUnitCase& c = GetParam();
    std::string fields;
    // Builds an asset with the two other Android units. For the banner case the result holds
    // AOS_IS_AdUnitID and AOS_RV_AdUnitID, both set to "unit". The comma goes before every entry
    // but the first, which keeps the JSON valid whichever field is left out.
    for (const char* field : {"AOS_IS_AdUnitID", "AOS_RV_AdUnitID", "AOS_BN_AdUnitID"}) {
        if (std::string(field) == c.field) continue;
        fields += std::string(fields.empty() ? "" : ", ") + "\"" + field + "\": \"unit\"";
    }
    // Replaces the asset that the fixture wrote. This has to come before the manager is created,
    // so that the manager starts with the incomplete units.
    WriteContent("AdUnitIDs.asset", AdUnitIDFile("{" + fields + "}"));
    UseRecordingSdk();
    AdsManager* ads = CreateManager();
    InitializeRecordingSdk();
    // The last of the three formats has its turn at 6 s, so after 7 s the staged preparation has
    // been through all of them. The requests below then try the other way to a load.
    RunSeconds(7);
    ads->ShowInterstitial("IS");
    ads->ShowRewardedVideo(nullptr, "RV");
    ads->ShowBanner();
    RunSeconds(1);

    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "AdUnitIDs.asset: fields." + std::string(c.field) + " (\"" + c.label +
                                 "\") is missing or empty; that format cannot load"));
    EXPECT_EQ(CallsStartingWith(c.sdkCall), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EmptyUnitTest,
    ::testing::Values(
        EmptyUnitCase{"AOS_BN_AdUnitID", "Android Banner",
                      "Trying to initialize <color=blue>Banner</color> Ad with EMPTY Ad Unit ID!",
                      "CreateBanner"},
        EmptyUnitCase{
            "AOS_IS_AdUnitID", "Android Interstitial",
            "Trying to initialize <color=blue>Interstitial</color> Ad with EMPTY Ad Unit ID!",
            "LoadInterstitial"},
        EmptyUnitCase{"AOS_RV_AdUnitID", "Android Rewarded",
                      "Trying to initialize <color=blue>Rewarded</color> Ad with EMPTY Ad Unit ID!",
                      "LoadRewarded"}),
    [](const auto& info) { return std::string(info.param.field); });

// ---- shows ----------------------------------------------------------------------------------

TEST_F(AdsManagerTest, AShowRequestWhileNothingIsReadyLoadsInsteadAndDropsTheRewardAction) {
    AdsManager* ads = ReadyManager(Order::Reward_Inter_Banner);
    int rewards = 0;
    ads->ShowRewardedVideo([&rewards] { ++rewards; }, "RV");
    // One load comes from the preparation in ReadyManager() and one from this request, which found
    // no video ready.
    EXPECT_EQ(CountCalls(kLoadRewarded), 2);
    EXPECT_EQ(CallsStartingWith("ShowRewarded"), 0);

    // A later video, shown without an action, is watched to its end.
    recording->SetReady(engine::AdFormat::Rewarded, kRewardedUnit, true);
    // The reward event that follows would run the action of the first request if the manager had
    // kept it. The count must stay 0, so a player is not paid for a request that showed nothing.
    ads->ShowRewardedVideo(nullptr, "RV");
    recording->onRewardedReceivedReward.Raise(kRewardedUnit, {"coins", 1}, {});
    EXPECT_EQ(rewards, 0);
    // CountCalls() compares whole texts, so the space at the end is part of the recorded call. The
    // "RV" passed to the manager does not appear in it.
    EXPECT_EQ(CountCalls(std::string("ShowRewarded ") + kRewardedUnit + " "), 1);
}

// The first action asks for another video while it is running. The manager must therefore let go
// of the stored action before it runs it: clearing it afterwards would also throw away the one
// just set, and "second" would be missing.
TEST_F(AdsManagerTest, TheRewardActionRunsOnceAndAnActionSetByItSurvives) {
    AdsManager* ads = ReadyManager(Order::Reward_Inter_Banner);
    std::vector<std::string> rewards;
    recording->SetReady(engine::AdFormat::Rewarded, kRewardedUnit, true);
    ads->ShowRewardedVideo(
        [&] {
            rewards.push_back("first");
            // The inner request must find a video ready, since a request without one loads instead
            // and drops its action.
            recording->SetReady(engine::AdFormat::Rewarded, kRewardedUnit, true);
            ads->ShowRewardedVideo([&] { rewards.push_back("second"); }, "RV");
        },
        "RV");
    // Three events for two actions: the first runs "first", which stores "second"; the second runs
    // that; the third finds nothing left to run.
    recording->onRewardedReceivedReward.Raise(kRewardedUnit, {"coins", 1}, {});
    recording->onRewardedReceivedReward.Raise(kRewardedUnit, {"coins", 1}, {});
    recording->onRewardedReceivedReward.Raise(kRewardedUnit, {"coins", 1}, {});
    EXPECT_THAT(rewards, ElementsAre("first", "second"));
}

// ---- banner ---------------------------------------------------------------------------------

TEST_F(AdsManagerTest, ABannerAskedForBeforeInitialisationIsCreatedAtOnceAndAgainInItsTurn) {
    UseRecordingSdk();
    AdsManager* ads =
        CreateManager([](AdsManager& m) { m.adLoadingOrder = Order::Inter_Reward_Banner; });
    // Removes the setup calls made during creation, so that the next check sees the banner call
    // alone.
    recording->calls.clear();
    ads->ShowBanner();
    EXPECT_THAT(recording->calls, ElementsAre(kCreateBanner));

    InitializeRecordingSdk();
    // The banner is third in this order, so with pauses of 3 s its turn comes at 6 s, the last
    // frame stepped here.
    RunSeconds(6);
    EXPECT_EQ(CountCalls(kCreateBanner), 2);
    // The banner becomes visible upon this event and not when it is created; the earlier request
    // is still remembered at this point.
    recording->onBannerLoaded.Raise(kBannerUnit, {});
    EXPECT_EQ(recording->calls.back(), std::string("ShowBanner ") + kBannerUnit);
}

TEST_F(AdsManagerTest, ABannerAskedForDuringPreparationWaitsForItsTurnAndShowsOnLoadOnce) {
    // The banner is the third format here, two pauses of 30 s after the event, so its turn is at
    // 60 s. The checks at 59 s and 60 s close in on that moment from both sides.
    AdsManager* ads = ReadyManager(Order::Inter_Reward_Banner);
    ads->ShowBanner();
    ads->ShowBanner();
    RunSeconds(59);
    EXPECT_EQ(CountCalls(kCreateBanner), 0);
    RunSeconds(1);
    EXPECT_EQ(CountCalls(kCreateBanner), 1);

    // Leaves just what the load event causes: the placement first, then one show, although the
    // banner was asked for twice.
    recording->calls.clear();
    recording->onBannerLoaded.Raise(kBannerUnit, {});
    EXPECT_THAT(recording->calls,
                ElementsAre(std::string("SetBannerPlacement ") + kBannerUnit + " Banner",
                            std::string("ShowBanner ") + kBannerUnit));
    ads->HideBannder();
    EXPECT_EQ(recording->calls.back(), std::string("HideBanner ") + kBannerUnit);
}

}  // namespace
}  // namespace ads_test
