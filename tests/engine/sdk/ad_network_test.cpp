#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/sdk/local_test_ad_network.hpp"
#include "tests/engine/sdk/sdk_test_support.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Start passes this to the network, and the log test searches each captured line for it, so it
// must be text that no ordinary log line would contain.
constexpr const char* kSdkKey = "sdk-key-9f3ac1d7e2";
// Slack for comparing times that were summed frame by frame: a sum that lands a hair below a whole
// second must still count as having reached it.
constexpr double kEpsilon = 1e-6;

// One raised event as it looked at the moment of the raise. The frame and time are copied then,
// since the engine's clock has usually moved on by the time a test looks.
struct Seen {
    std::string text;
    int64_t frame = 0;
    double realTime = 0;
    bool inServices = false;
};

// Runs the real network in a real engine and notes every event it raises: its text
// ("interstitial load failed inter-1 (204)"), frame, real time and whether it came inside
// the Services phase (checked for every test on tear-down).
class AdNetworkTest : public ::testing::Test {
  protected:
    // The order matters. The network is installed between the two services that share `window`,
    // which is how Note can tell whether an event was raised inside the phase. Listeners are
    // attached before Initialize so that "initialized" is noted as well. With `initialize` false
    // the network has its key but was never initialized, and no frame has been stepped.
    void Start(TestAdNetworkSettings settings = {}, bool initialize = true) {
        Install<ServicesOpen, ServicesOpen>(engine, window);
        ads = &Install<AdMediation, LocalTestAdNetwork>(engine, std::move(settings));
        Install<ServicesClose, ServicesClose>(engine, window);
        ListenToEverything();
        ads->SetSdkKey(kSdkKey);
        if (!initialize) return;
        ads->Initialize();
        // One step is enough for initialization to complete. The ASSERT below only leaves Start
        // when it fails; the calling test still goes on.
        engine.Step(kFrame);
        // placeholder
        ASSERT_TRUE(ads->IsInitialized());
    }

    // placeholder
    void TearDown() override {
        // Checking here rather than in Note lets a failure name the event after the whole sequence
        // has run, and covers events that the test itself never looked at.
        for (const Seen& s : seen) {
            EXPECT_TRUE(s.inServices) << "'" << s.text << "' was raised outside the Services phase";
        }
    }

    // Steps until an event with this text is seen; nullopt after `seconds` without it.
    std::optional<Seen> RunUntil(const std::string& text, double seconds = 10) {
        // The time is turned into a whole number of frames, rounded down. Only events noted during
        // these steps count, so one that was already in the list does not match. On success the
        // clock still stands at the event's frame, and several tests read it right after the call
        // to get the time of display.
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            const size_t before = seen.size();
            engine.Step(kFrame);
            for (size_t j = before; j < seen.size(); ++j) {
                if (seen[j].text == text) return seen[j];
            }
        }
        return std::nullopt;
    }
    // Searches the whole list from the start of the test without stepping, and returns the
    // earliest match. Use RunUntil when the event has yet to come.
    std::optional<Seen> Find(const std::string& text) const {
        for (const Seen& s : seen) {
            if (s.text == text) return s;
        }
        return std::nullopt;
    }
    // Callers save `seen.size()` before an action and pass it here, which leaves out "initialized"
    // and anything else noted earlier.
    std::vector<std::string> TextsFrom(size_t first) const {
        std::vector<std::string> texts;
        for (size_t i = first; i < seen.size(); ++i) texts.push_back(seen[i].text);
        return texts;
    }

    // A banner has no load call of its own: creating it requests the load. Any other format, such
    // as None, does nothing.
    void Load(AdFormat format, const std::string& unit) {
        if (format == AdFormat::Interstitial) ads->LoadInterstitial(unit);
        if (format == AdFormat::Rewarded) ads->LoadRewarded(unit);
        if (format == AdFormat::Banner) ads->CreateBanner(unit, BannerPosition::BottomCenter);
    }
    // For a banner this asks whether it is showing, which takes both a finished load and a
    // ShowBanner call. A test that uses it as readiness must therefore show the banner first.
    bool IsLoaded(AdFormat format, const std::string& unit) const {
        if (format == AdFormat::Interstitial) return ads->IsInterstitialReady(unit);
        if (format == AdFormat::Rewarded) return ads->IsRewardedReady(unit);
        return ads->IsBannerShowing(unit);
    }
    // Returns in the frame of the loaded event. A failed ASSERT leaves only this helper, so the
    // caller continues with an ad that never loaded.
    void LoadAndWait(AdFormat format, const std::string& unit) {
        Load(format, unit);
        ASSERT_TRUE(RunUntil(Name(format) + " loaded " + unit)) << unit << " never loaded";
    }
    // Banners are ignored here, because they are shown by ShowBanner and take their placement from
    // a separate call.
    void Show(AdFormat format, const std::string& unit, const std::string& placement) {
        if (format == AdFormat::Interstitial) ads->ShowInterstitial(unit, placement);
        if (format == AdFormat::Rewarded) ads->ShowRewarded(unit, placement);
    }
    // The text must match the prefixes given in ListenToEverything, since tests build both event
    // texts and map keys from it, such as "rewarded" + " hidden".
    static std::string Name(AdFormat format) { return std::string(FormatName(format)); }

    Engine engine;
    ServicesWindow window;
    LocalTestAdNetwork* ads = nullptr;
    std::vector<Seen> seen;
    // The key is the event name without the ad unit, for example "interstitial displayed", so a
    // later event for another unit replaces the entry. Reading a key that was never noted creates
    // an empty entry, so tests wait for the event first.
    std::map<std::string, AdInfo> infos;    // by event, the last info it carried
    std::map<std::string, AdError> errors;  // by event, the last error it carried

  private:
    // Runs inside the raise itself, so the clock and `window.open` still describe the phase the
    // event came from.
    void Note(std::string text) {
        seen.push_back(
            {std::move(text), engine.clock().frame, engine.clock().realTime, window.open});
    }
    // The overloads are chosen by the type of each further event argument. An info is only stored;
    // it leaves the text as it is, which keeps the expected texts short.
    void Describe(const std::string& what, std::string&, const AdInfo& info) { infos[what] = info; }
    // Appends the code, so that a failure's reason is part of the text a test compares.
    void Describe(const std::string& what, std::string& text, const AdError& error) {
        errors[what] = error;
        text += " (" + std::to_string(error.code) + ")";
    }
    // An amount of 1 with the label "coins" adds " 1 coins" to the event's text.
    void Describe(const std::string&, std::string& text, const AdReward& reward) {
        text += " " + std::to_string(reward.amount) + " " + reward.label;
    }
    // Takes an event with any mix of further arguments. The fold calls Describe on each from left
    // to right, so an event with both an error and an info fills both maps and still gives one
    // entry in `seen`.
    template <class... Rest>
    void Listen(ServiceEvent<std::string, Rest...>& event, const std::string& what) {
        event.Add([this, what](std::string unit, Rest... rest) {
            // For unit "inter-1" and error 204 the text grows from "interstitial load failed
            // inter-1" to "interstitial load failed inter-1 (204)". An empty unit leaves two
            // spaces before the bracket, which the expected texts repeat.
            std::string text = what + " " + unit;
            (Describe(what, text, rest), ...);
            Note(text);
        });
    }
    // These names are what tests search for, both as the start of a text and as the key into
    // `infos` and `errors`. Renaming one here means changing each expectation that spells it out.
    void ListenToEverything() {
        ads->onInitialized.Add([this] { Note("initialized"); });
        Listen(ads->onBannerLoaded, "banner loaded");
        Listen(ads->onBannerLoadFailed, "banner load failed");
        Listen(ads->onBannerClicked, "banner clicked");
        Listen(ads->onBannerRevenuePaid, "banner revenue");
        Listen(ads->onInterstitialLoaded, "interstitial loaded");
        Listen(ads->onInterstitialLoadFailed, "interstitial load failed");
        Listen(ads->onInterstitialDisplayed, "interstitial displayed");
        Listen(ads->onInterstitialDisplayFailed, "interstitial display failed");
        Listen(ads->onInterstitialHidden, "interstitial hidden");
        Listen(ads->onInterstitialClicked, "interstitial clicked");
        Listen(ads->onInterstitialRevenuePaid, "interstitial revenue");
        Listen(ads->onRewardedLoaded, "rewarded loaded");
        Listen(ads->onRewardedLoadFailed, "rewarded load failed");
        Listen(ads->onRewardedDisplayed, "rewarded displayed");
        Listen(ads->onRewardedDisplayFailed, "rewarded display failed");
        Listen(ads->onRewardedHidden, "rewarded hidden");
        Listen(ads->onRewardedClicked, "rewarded clicked");
        Listen(ads->onRewardedReceivedReward, "rewarded reward");
        Listen(ads->onRewardedRevenuePaid, "rewarded revenue");
    }
};

// ---- loading --------------------------------------------------------------------------------

struct LatencyCase {
    // Becomes part of the test's name, so within a table it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    AdFormat format;
    double latency;
};

class AdLoadLatency : public AdNetworkTest, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(AdLoadLatency, ResultArrivesInTheFirstFrameAfterTheLatencyOfRealTime) {
    const LatencyCase& c = GetParam();
    TestAdNetworkSettings settings;
    settings.loadLatencySeconds = c.latency;
    Start(settings);
    // Taken after Start, which has already stepped a frame, so the expected frame is counted from
    // the request and not from the engine's beginning.
    const int64_t requestFrame = engine.clock().frame;
    const double requestTime = engine.clock().realTime;
    Load(c.format, "unit-1");
    // Without this the banner would load but stay hidden, and IsLoaded would never turn true for
    // it.
    if (c.format == AdFormat::Banner) ads->ShowBanner("unit-1");
    EXPECT_FALSE(IsLoaded(c.format, "unit-1"));

    const std::string loaded = Name(c.format) + " loaded unit-1";
    // Checks after every step that readiness and the event change in the same frame: neither may
    // lead the other. The cap of 120 frames ends the loop if nothing loads.
    for (int i = 0; i < 120 && !Find(loaded); ++i) {
        engine.Step(kFrame);
        EXPECT_EQ(IsLoaded(c.format, "unit-1"), Find(loaded).has_value())
            << "readiness and the loaded event disagree in frame " << engine.clock().frame;
    }
    // The first frame after the request by whose start the latency has passed.
    int frames = 1;
    while (frames * static_cast<double>(kFrame) < c.latency - kEpsilon) ++frames;
    // With a latency of 0 the count stays at 1, so the result is due in the frame after the
    // request and not inside the call. The epsilon keeps a latency that is an exact multiple of
    // the frame time from being rounded up by one more frame.
    const std::optional<Seen> result = Find(loaded);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frame, requestFrame + frames);
    EXPECT_GE(result->realTime, requestTime + c.latency - kEpsilon);
    EXPECT_EQ(infos[Name(c.format) + " loaded"].networkName, "LocalTestNetwork");
}

// The different latencies show that the setting is what decides the wait. The zero case pins down
// the lower limit of one frame.
INSTANTIATE_TEST_SUITE_P(Formats, AdLoadLatency,
                         ::testing::Values(LatencyCase{"interstitial", AdFormat::Interstitial, 0.5},
                                           LatencyCase{"rewarded", AdFormat::Rewarded, 0.25},
                                           LatencyCase{"banner", AdFormat::Banner, 0.5},
                                           LatencyCase{"no_latency_still_a_later_frame",
                                                       AdFormat::Interstitial, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoadFailureCase {
    const char* name;
    double fillRate;
    // Loads that are made to fail whatever the fill rate says; with a rate of 1 the loads after
    // them fill.
    int failNextLoads;
    bool initialize;
    std::string unit;
    std::vector<std::string> results;  // of the first load and two retries
    std::string warning;               // expected once per attempt, if any
};

class AdLoadFailure : public AdNetworkTest,
                      public ::testing::WithParamInterface<LoadFailureCase> {};

// The listener retries at once from the failure event, as a publisher layer with no backoff
// would: every attempt must still report in a frame of its own.
TEST_P(AdLoadFailure, FailuresReportAndRetriesRun) {
    const LoadFailureCase& c = GetParam();
    TestAdNetworkSettings settings;
    settings.fillRate = c.fillRate;
    // Created before Start so that a warning from any stage, set-up included, is part of the count
    // below.
    LogCapture log;
    Start(settings, c.initialize);
    ads->FailNextLoads(c.failNextLoads);
    // Counts the first load too. The failures see 1, 2 and 3 in turn, and only the first two are
    // below 3, so at most three loads are made. If the third one fills, the listener is not called
    // again.
    int attempts = 1;
    ads->onInterstitialLoadFailed.Add([&](std::string unit, AdError) {
        if (attempts++ < 3) ads->LoadInterstitial(unit);
    });
    // The fixture's "initialized" entry, if there is one, lies before this index and stays out of
    // the comparison.
    const size_t first = seen.size();
    ads->LoadInterstitial(c.unit);
    engine.RunFrames(120, kFrame);

    EXPECT_THAT(TextsFrom(first), ElementsAreArray(c.results));
    // A retry made inside the failure event must not be answered in the same frame. Otherwise a
    // listener like this one could loop without a frame ever passing.
    for (size_t i = first + 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i].frame, seen[i - 1].frame) << seen[i].text;
    }
    // The count takes in every warning, so plain missing fill must log none, while a misuse must
    // log exactly one for each of the three attempts.
    EXPECT_EQ(log.Count(LogLevel::Warning), c.warning.empty() ? 0 : 3);
    if (!c.warning.empty()) {
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
    }
    // Only a last result of "loaded" may leave the unit ready; a row that ends in a failure must
    // leave it not ready.
    EXPECT_EQ(ads->IsInterstitialReady(c.unit),
              c.results.back() == "interstitial loaded " + c.unit);
}

// Each row lists what the three attempts report. In the scripted row two forced failures use up
// both retries, and the third load fills because the rate is 1. The last two rows are caller
// mistakes: they report through the same event as a missing fill, but with their own codes and a
// warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdLoadFailure,
    ::testing::Values(
        LoadFailureCase{
            "fill_rate_zero",
            0,
            0,
            true,
            "inter-1",
            {"interstitial load failed inter-1 (204)", "interstitial load failed inter-1 (204)",
             "interstitial load failed inter-1 (204)"},
            ""},
        LoadFailureCase{"scripted_failures_then_fill",
                        1,
                        2,
                        true,
                        "inter-1",
                        {"interstitial load failed inter-1 (204)",
                         "interstitial load failed inter-1 (204)", "interstitial loaded inter-1"},
                        ""},
        LoadFailureCase{
            "before_initialize",
            1,
            0,
            false,
            "inter-1",
            {"interstitial load failed inter-1 (-1)", "interstitial load failed inter-1 (-1)",
             "interstitial load failed inter-1 (-1)"},
            "ads: LoadInterstitial inter-1 before Initialize; call Initialize first"},
        LoadFailureCase{"no_ad_unit_id",
                        1,
                        0,
                        true,
                        "",
                        {"interstitial load failed  (-5)", "interstitial load failed  (-5)",
                         "interstitial load failed  (-5)"},
                        "ads: LoadInterstitial needs an ad unit id"}),
    [](const auto& info) { return std::string(info.param.name); });

// Loads form a chain in which each outcome requests the next unit, so the draws from the shared
// generator come in a fixed order. Both runs must give the same string of 'F' and '-'.
TEST_F(AdNetworkTest, TheSharedGeneratorDecidesTheFillSoASeedRepeatsIt) {
    TestAdNetworkSettings settings;
    settings.fillRate = 0.5;
    settings.loadLatencySeconds = 0;
    Start(settings);
    std::string outcomes;
    int units = 0;
    // A fresh unit each time: a filled unit stays loaded and would not load again.
    auto loadNext = [&] { ads->LoadInterstitial("inter-" + std::to_string(++units)); };
    // Stops the chain at 24 outcomes; without this check it would run on for as long as frames are
    // stepped, and the two runs could not be compared at a fixed length.
    auto record = [&](char outcome) {
        outcomes += outcome;
        if (outcomes.size() % 24 != 0) loadNext();
    };
    ads->onInterstitialLoaded.Add([&](std::string, AdInfo) { record('F'); });
    ads->onInterstitialLoadFailed.Add([&](std::string, AdError) { record('-'); });
    // Seeding comes right before the first load so that nothing else draws in between. The 120
    // frames allow five for each of the 24 loads. `units` is not reset, so the second run starts
    // at "inter-25".
    auto runSeeded = [&] {
        SharedRandom().Seed(20240611);
        loadNext();
        engine.RunFrames(24 * 5, kFrame);
    };
    runSeeded();
    const std::string first = outcomes;
    outcomes.clear();
    runSeeded();
    // Proves that the first chain finished within its frames; two strings cut short could
    // otherwise still be equal.
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(outcomes, first);
    // Both outcomes must occur, or the comparison above would also hold for a network that ignores
    // the generator.
    EXPECT_NE(first.find('F'), std::string::npos);
    EXPECT_NE(first.find('-'), std::string::npos);
}

// ---- showing --------------------------------------------------------------------------------

TEST_F(AdNetworkTest, InterstitialShowRunsDisplayedRevenueAndHiddenOnLaterFrames) {
    LogCapture log;
    Start();
    LoadAndWait(AdFormat::Interstitial, "inter-1");
    const size_t first = seen.size();
    const int64_t showFrame = engine.clock().frame;
    ads->ShowInterstitial("inter-1", "level_end");
    // Clicked before the ad is displayed. The click is kept and reported in its turn, after
    // displayed and revenue.
    ads->ClickShowingAd();
    // The show takes effect at once for queries, although no event has been raised yet: the ad is
    // used up, counts as showing and captures input.
    EXPECT_FALSE(ads->IsInterstitialReady("inter-1")) << "a shown ad must be consumed";
    EXPECT_TRUE(ads->IsShowingAd());
    EXPECT_EQ(ads->ShowingFormat(), AdFormat::Interstitial);
    EXPECT_TRUE(ads->CapturesInput());

    ASSERT_TRUE(RunUntil("interstitial hidden inter-1"));
    EXPECT_THAT(TextsFrom(first),
                ElementsAre("interstitial displayed inter-1", "interstitial revenue inter-1",
                            "interstitial clicked inter-1", "interstitial hidden inter-1"));
    // Starting from the frame of the call makes the check cover the first event too: displayed may
    // not be raised in the frame of the show, and each later event needs a frame of its own.
    int64_t previous = showFrame;
    for (size_t i = first; i < seen.size(); ++i) {
        EXPECT_GT(seen[i].frame, previous) << seen[i].text;
        previous = seen[i].frame;
    }
    EXPECT_FALSE(ads->IsShowingAd());
    EXPECT_FALSE(ads->CapturesInput());
    EXPECT_EQ(ads->ShowingFormat(), AdFormat::None);

    // The placement given to the show call must come back in each of these infos, and the test
    // revenue must be positive but below 0.01.
    for (const char* event :
         {"interstitial displayed", "interstitial revenue", "interstitial hidden"}) {
        SCOPED_TRACE(event);
        const AdInfo& info = infos[event];
        EXPECT_EQ(info.adUnitId, "inter-1");
        EXPECT_EQ(info.networkName, "LocalTestNetwork");
        EXPECT_EQ(info.placement, "level_end");
        EXPECT_EQ(info.format, "interstitial");
        EXPECT_GT(info.revenue, 0);
        EXPECT_LT(info.revenue, 0.01);
    }
    for (const char* line :
         {"ads: interstitial inter-1 loaded", "ads: showing interstitial inter-1",
          "ads: interstitial inter-1 hidden"}) {
        EXPECT_TRUE(log.Contains(LogLevel::Info, line)) << line;
    }
}

TEST_F(AdNetworkTest, AdTimersRunOnRealTimeWhileTheTimeScaleIsZero) {
    Start();
    // Set after Start, so loading, displaying and closing all run with game time stopped. A timer
    // on scaled time would never elapse and RunUntil would give up.
    Time::SetScale(0);
    const double scaledAtStart = engine.clock().scaledTime;
    LoadAndWait(AdFormat::Interstitial, "inter-1");
    ads->ShowInterstitial("inter-1", "pause");
    const std::optional<Seen> hidden = RunUntil("interstitial hidden inter-1");
    ASSERT_TRUE(hidden);
    // Measured between the two events and not from the show call, because the closing time counts
    // from displayed. The default of 2 s may be overshot by less than one frame.
    const double shown = hidden->realTime - Find("interstitial displayed inter-1")->realTime;
    EXPECT_GE(shown, 2.0 - kEpsilon);
    EXPECT_LT(shown, 2.0 + kFrame);
    EXPECT_EQ(engine.clock().scaledTime, scaledAtStart) << "game time stood still throughout";
}

struct CloseCase {
    const char* name;
    AdFormat format;
    // Without a value the ad runs to its own end. With one, the test taps it that many seconds in.
    std::optional<double> tapAfterSeconds;  // after displayed
    std::vector<std::string> events;        // after displayed
    double shownSeconds;                    // from displayed to hidden, within a frame
};

class AdClose : public AdNetworkTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AdClose, AdClosesByItsTimeOrATapAndRewardsOnlyAWholeVideo) {
    const CloseCase& c = GetParam();
    Start();
    LoadAndWait(c.format, "unit-1");
    Show(c.format, "unit-1", "menu");
    const std::string displayed = Name(c.format) + " displayed unit-1";
    const std::string hidden = Name(c.format) + " hidden unit-1";
    ASSERT_TRUE(RunUntil(displayed));
    // Taken once displayed has been noted, so the expected lists begin with revenue.
    const size_t first = seen.size();
    const double displayedAt = engine.clock().realTime;
    if (c.tapAfterSeconds) {
        // Stepping stops in the first frame that reaches the tap time, so the tap lands less than
        // a frame late; the upper limit below allows for that.
        while (engine.clock().realTime < displayedAt + *c.tapAfterSeconds - kEpsilon) {
            engine.Step(kFrame);
        }
        EXPECT_TRUE(ads->TapToClose());
    }
    const std::optional<Seen> closed = RunUntil(hidden);
    ASSERT_TRUE(closed);
    EXPECT_THAT(TextsFrom(first), ElementsAreArray(c.events));
    EXPECT_GE(closed->realTime - displayedAt, c.shownSeconds - kEpsilon);
    EXPECT_LE(closed->realTime - displayedAt, c.shownSeconds + kFrame + kEpsilon);
    EXPECT_FALSE(ads->TapToClose()) << "nothing is left to close";
}

// The rows without a tap show the default lengths, 2 s for an interstitial and 5 s for a rewarded
// video. Tapping the video away after 1 s drops the reward but not the revenue, which is earned by
// displaying.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdClose,
    ::testing::Values(CloseCase{"interstitial_by_time",
                                AdFormat::Interstitial,
                                std::nullopt,
                                {"interstitial revenue unit-1", "interstitial hidden unit-1"},
                                2.0},
                      CloseCase{"interstitial_by_tap",
                                AdFormat::Interstitial,
                                0.5,
                                {"interstitial revenue unit-1", "interstitial hidden unit-1"},
                                0.5},
                      CloseCase{"rewarded_watched_to_the_end",
                                AdFormat::Rewarded,
                                std::nullopt,
                                {"rewarded revenue unit-1", "rewarded reward unit-1 1 coins",
                                 "rewarded hidden unit-1"},
                                5.0},
                      CloseCase{"rewarded_tapped_away_early",
                                AdFormat::Rewarded,
                                1.0,
                                {"rewarded revenue unit-1", "rewarded hidden unit-1"},
                                1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The close button's offer and the countdowns, second by second of real time, for an ad
// that ends by itself after 4 s and offers closing after 3 s; a rewarded video closed with the
// button before its end grants nothing.
class AdCloseButton : public AdNetworkTest, public ::testing::WithParamInterface<AdFormat> {};

TEST_P(AdCloseButton, IsOfferedAfterItsDelayAndClosesTheAdThroughTheNetwork) {
    const AdFormat format = GetParam();
    // The button is due at 3 s and the end at 4 s, which leaves one second in which closing is
    // allowed but the ad has not ended by itself. Both formats get the same length so that one
    // test body fits them.
    TestAdNetworkSettings settings;
    settings.interstitialAutoCloseSeconds = 4;
    settings.rewardedVideoSeconds = 4;
    settings.closeButtonAfterSeconds = 3;
    Start(settings);
    LoadAndWait(format, "unit-1");
    // Begins after loading, so it holds only what showing and closing log.
    LogCapture log;
    Show(format, "unit-1", "menu");
    // Until it is displayed, the whole of each wait is still to come.
    EXPECT_EQ(ads->SecondsUntilClosable(), 3);
    EXPECT_EQ(ads->SecondsUntilEnd(), 4);
    EXPECT_FALSE(ads->CanCloseShowingAd());
    EXPECT_FALSE(ads->CloseShowingAd());
    ASSERT_TRUE(RunUntil(Name(format) + " displayed unit-1"));
    const double displayedAt = engine.clock().realTime;
    // At seconds 0, 1 and 2 after display the button is 3, 2 and 1 s away and the end 4, 3 and 2
    // s.
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        while (engine.clock().realTime < displayedAt + second - kEpsilon) engine.Step(kFrame);
        EXPECT_NEAR(ads->SecondsUntilClosable(), 3 - second, kEpsilon);
        EXPECT_NEAR(ads->SecondsUntilEnd(), 4 - second, kEpsilon);
        EXPECT_FALSE(ads->CanCloseShowingAd());
    }
    EXPECT_FALSE(ads->CloseShowingAd()) << "refused before it is offered";
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "ads: the showing ad does not offer its close button yet"));
    // A refused request must not be remembered and carried out later, so some frames pass before
    // the ad is checked again.
    engine.RunFrames(30, kFrame);
    EXPECT_TRUE(ads->IsShowingAd()) << "a refused close closes nothing";

    while (engine.clock().realTime < displayedAt + 3 - kEpsilon) engine.Step(kFrame);
    EXPECT_TRUE(ads->CanCloseShowingAd());
    EXPECT_EQ(ads->SecondsUntilClosable(), 0);
    EXPECT_NEAR(ads->SecondsUntilEnd(), 1, kEpsilon);
    // Revenue has been noted by now, so hidden is the only event still expected. A reward in this
    // list would mean that an early close had paid out.
    const size_t first = seen.size();
    // The state changes at once, with no time left and no second close possible, while the hidden
    // event still waits for a later frame.
    EXPECT_TRUE(ads->CloseShowingAd());
    EXPECT_FALSE(ads->CanCloseShowingAd()) << "closed already";
    EXPECT_EQ(ads->SecondsUntilEnd(), 0);
    const std::optional<Seen> hidden = RunUntil(Name(format) + " hidden unit-1", 0.1);
    ASSERT_TRUE(hidden);
    EXPECT_LT(hidden->realTime - displayedAt, 3 + kFrame + kEpsilon);
    EXPECT_THAT(TextsFrom(first), ElementsAre(Name(format) + " hidden unit-1"))
        << "closed before its end, a rewarded video grants nothing";
    EXPECT_FALSE(ads->IsShowingAd());
    EXPECT_FALSE(ads->CloseShowingAd());
}

INSTANTIATE_TEST_SUITE_P(Formats, AdCloseButton,
                         ::testing::Values(AdFormat::Interstitial, AdFormat::Rewarded),
                         [](const auto& info) { return std::string(FormatName(info.param)); });

// The ad ends after 2 s, before the button would be due at 5 s. The loop checks each frame while
// it shows, including those before it is displayed; the cap of 200 only keeps an ad that never
// ends from hanging the test.
TEST_F(AdNetworkTest, ACloseButtonDueOnlyAtTheEndIsNeverOffered) {
    TestAdNetworkSettings settings;
    settings.interstitialAutoCloseSeconds = 2;
    settings.closeButtonAfterSeconds = 5;
    Start(settings);
    LoadAndWait(AdFormat::Interstitial, "inter-1");
    ads->ShowInterstitial("inter-1", "");
    for (int i = 0; i < 200 && ads->IsShowingAd(); ++i) {
        EXPECT_FALSE(ads->CanCloseShowingAd()) << "frame " << engine.clock().frame;
        engine.Step(kFrame);
    }
    EXPECT_FALSE(ads->IsShowingAd()) << "it ended by itself";
}

struct DisplayFailureCase {
    const char* name;
    AdFormat format;
    // This rate and the scripted count below are two separate ways to make a display fail, and the
    // table tries each alone.
    double displayFailureRate;
    int failNextDisplays;
    bool load;
    bool anotherAdShowing;
    bool stillLoaded;  // only a show refused before taking the ad leaves it loaded
    int code;
    std::string network;  // in the failure's AdInfo: empty when nothing was filled
};

class AdDisplayFailure : public AdNetworkTest,
                         public ::testing::WithParamInterface<DisplayFailureCase> {};

TEST_P(AdDisplayFailure, ShowThatCannotDisplayReportsWhyAndShowsNothing) {
    const DisplayFailureCase& c = GetParam();
    TestAdNetworkSettings settings;
    settings.displayFailureRate = c.displayFailureRate;
    Start(settings);
    // The other ad goes up first and must still be showing when unit-1 is shown, so loading unit-1
    // has to finish within the other ad's own time on screen.
    if (c.anotherAdShowing) {
        LoadAndWait(AdFormat::Interstitial, "other");
        ads->ShowInterstitial("other", "");
    }
    if (c.load) LoadAndWait(c.format, "unit-1");
    // Set after the other ad has been shown, so that a scripted failure is used up by unit-1.
    ads->FailNextDisplays(c.failNextDisplays);
    const size_t first = seen.size();
    const int64_t showFrame = engine.clock().frame;
    Show(c.format, "unit-1", "shop");
    // Checked before any step: a show that is going to fail must not count as showing even for a
    // moment, and an ad already on screen must stay there.
    EXPECT_EQ(ads->IsShowingAd(), c.anotherAdShowing);
    EXPECT_EQ(IsLoaded(c.format, "unit-1"), c.stillLoaded);

    const std::string failed =
        Name(c.format) + " display failed unit-1 (" + std::to_string(c.code) + ")";
    const std::optional<Seen> failure = RunUntil(failed, 1);
    ASSERT_TRUE(failure) << "expected " << failed;
    EXPECT_GT(failure->frame, showFrame);
    engine.RunFrames(600, kFrame);
    // The other ad goes on to raise events of its own during these frames, so only texts that name
    // unit-1 are compared. The long run gives a late displayed or hidden time to appear.
    std::vector<std::string> aboutThisAd;
    for (const std::string& text : TextsFrom(first)) {
        if (text.find("unit-1") != std::string::npos) aboutThisAd.push_back(text);
    }
    EXPECT_THAT(aboutThisAd, ElementsAre(failed)) << "nothing displays after a failed show";
    const AdInfo& info = infos[Name(c.format) + " display failed"];
    EXPECT_EQ(info.networkName, c.network);
    EXPECT_EQ(info.placement, "shop");
    EXPECT_FALSE(errors[Name(c.format) + " display failed"].message.empty());
}

// The first two rows reach the display attempt, so the ad is used up and its network is named. The
// last two are refused earlier: the info then names no network, and the ad that had been loaded
// stays loaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdDisplayFailure,
    ::testing::Values(DisplayFailureCase{"scripted", AdFormat::Interstitial, 0, 1, true, false,
                                         false, AdErrorCode::kDisplayFailed, "LocalTestNetwork"},
                      DisplayFailureCase{"failure_rate_one", AdFormat::Rewarded, 1, 0, true, false,
                                         false, AdErrorCode::kDisplayFailed, "LocalTestNetwork"},
                      DisplayFailureCase{"not_loaded", AdFormat::Interstitial, 0, 0, false, false,
                                         false, AdErrorCode::kNotReady, ""},
                      DisplayFailureCase{"another_ad_on_screen", AdFormat::Rewarded, 0, 0, true,
                                         true, true, AdErrorCode::kAlreadyShowing, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The same refusal as the not_loaded row above, here for a rewarded ad and with the exact wording,
// since the message tells the caller what to do next.
TEST_F(AdNetworkTest, ShowWhenNotReadyExplainsItself) {
    LogCapture log;
    Start();
    ads->ShowRewarded("rew-1", "revive");
    ASSERT_TRUE(RunUntil("rewarded display failed rew-1 (-2)", 1));
    EXPECT_EQ(errors["rewarded display failed"].message,
              "rewarded rew-1 is not loaded: load it and wait for loaded");
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "ads: cannot show rewarded rew-1: it is not loaded"));
}

// ---- banners --------------------------------------------------------------------------------

TEST_F(AdNetworkTest, APlacementSetBeforeTheBannerIsCreatedIsKeptForIt) {
    LogCapture log;
    Start();
    // The banner does not exist yet, so the placement has to be held by unit id until
    // CreateBanner. The check at the end makes sure that this order of calls draws no warning
    // either.
    ads->SetBannerPlacement("banner-1", "Banner");
    ads->CreateBanner("banner-1", BannerPosition::BottomCenter);
    ASSERT_TRUE(RunUntil("banner loaded banner-1"));
    ads->ShowBanner("banner-1");
    ASSERT_TRUE(RunUntil("banner revenue banner-1", 0.1));
    EXPECT_EQ(infos["banner revenue"].placement, "Banner");
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "SetBannerPlacement"));
}

TEST_F(AdNetworkTest, BannerLoadsShowsAndPaysOncePerLoad) {
    Start();
    ads->CreateBanner("banner-1", BannerPosition::BottomCenter);
    ads->SetBannerPlacement("banner-1", "menu");
    ASSERT_TRUE(RunUntil("banner loaded banner-1"));
    EXPECT_FALSE(ads->IsBannerShowing("banner-1")) << "created banners start hidden";
    // Gives revenue time to appear wrongly; checking straight after the load would prove little,
    // as events arrive on later frames.
    engine.RunFrames(10, kFrame);
    EXPECT_FALSE(Find("banner revenue banner-1")) << "a hidden banner earns nothing";

    ads->ShowBanner("banner-1");
    EXPECT_TRUE(ads->IsBannerShowing("banner-1"));
    ASSERT_TRUE(RunUntil("banner revenue banner-1", 0.1));
    EXPECT_EQ(infos["banner revenue"].placement, "menu");
    EXPECT_EQ(infos["banner revenue"].format, "banner");
    EXPECT_EQ(infos["banner revenue"].networkName, "LocalTestNetwork");

    // Hiding and showing again must not pay a second time for the same load. The count below
    // covers the whole test and must still be 1.
    ads->HideBanner("banner-1");
    EXPECT_FALSE(ads->IsBannerShowing("banner-1"));
    ads->ShowBanner("banner-1");
    // The return value says whether a showing banner took the click; the event follows in a later
    // frame. After DestroyBanner the same call returns false.
    EXPECT_TRUE(ads->ClickBanner("banner-1"));
    engine.RunFrames(10, kFrame);
    const auto count = [&](const std::string& text) {
        return std::count_if(seen.begin(), seen.end(),
                             [&](const Seen& s) { return s.text == text; });
    };
    EXPECT_EQ(count("banner revenue banner-1"), 1);
    EXPECT_EQ(count("banner clicked banner-1"), 1);

    ads->DestroyBanner("banner-1");
    EXPECT_FALSE(ads->IsBannerShowing("banner-1"));
    EXPECT_FALSE(ads->ClickBanner("banner-1"));
}

TEST_F(AdNetworkTest, ShowingBannersListsTheLoadedAndShownOnesWithTheirPositions) {
    Start();
    ads->CreateBanner("bottom", BannerPosition::BottomCenter);
    ads->CreateBanner("top", BannerPosition::TopLeft);
    // Created but never shown, so it must stay out of the list even once it has loaded.
    ads->CreateBanner("hidden", BannerPosition::Centered);
    ads->ShowBanner("bottom");
    ads->ShowBanner("top");
    EXPECT_TRUE(ads->ShowingBanners().empty()) << "not loaded yet";
    ASSERT_TRUE(RunUntil("banner loaded top"));
    engine.Step(kFrame);
    // Two entries are expected out of three banners. The asserted size also guards the indexing
    // below.
    const auto shown = ads->ShowingBanners();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].adUnitId, "bottom");
    EXPECT_EQ(shown[0].position, BannerPosition::BottomCenter);
    EXPECT_EQ(shown[1].adUnitId, "top");
    EXPECT_EQ(shown[1].position, BannerPosition::TopLeft);
    ads->HideBanner("bottom");
    ASSERT_EQ(ads->ShowingBanners().size(), 1u);
    EXPECT_EQ(ads->ShowingBanners()[0].adUnitId, "top");
}

TEST_F(AdNetworkTest, BannerWithoutFillReportsTheFailureAndNeverShows) {
    TestAdNetworkSettings settings;
    settings.fillRate = 0;
    Start(settings);
    ads->CreateBanner("banner-1", BannerPosition::TopCenter);
    // Asking to show it before the load has finished leaves the missing fill as the only reason
    // for it to stay hidden.
    ads->ShowBanner("banner-1");
    ASSERT_TRUE(RunUntil("banner load failed banner-1 (204)"));
    engine.RunFrames(10, kFrame);
    EXPECT_FALSE(ads->IsBannerShowing("banner-1"));
    EXPECT_FALSE(Find("banner revenue banner-1"));
}

// ---- logging and listeners ------------------------------------------------------------------

TEST_F(AdNetworkTest, TheSdkKeyNeverReachesTheLog) {
    // Must exist before Start, which is where the key is first handed over.
    LogCapture log;
    Start();
    // Setting the key and initializing a second time runs the paths for repeated calls, which may
    // log differently from the first.
    ads->SetSdkKey(kSdkKey);
    ads->Initialize();
    ads->SetUserId("player-1");
    ads->SetHasUserConsent(true);
    // From here on the calls are chosen to produce log lines from failures and refusals as well as
    // from successes.
    ads->FailNextLoads(1);
    ads->LoadInterstitial("inter-1");
    ads->ShowRewarded("rew-1", "");
    ads->CreateBanner("banner-1", BannerPosition::TopRight);
    ads->ShowBanner("nothing");
    engine.RunFrames(60, kFrame);
    // With nothing captured the loop below would pass without checking anything.
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ads: SDK key set"));
    for (const LogLine& line : log.Lines()) EXPECT_THAT(line.text, Not(HasSubstr(kSdkKey)));
}

// Listens through a member function, so the event knows the owning component and can drop the
// entry when that owner is destroyed. `calls` has to be set before the first raise, because
// OnLoaded uses it unchecked.
struct AdsListener : Behaviour {
    std::vector<std::string>* calls = nullptr;
    void OnLoaded(std::string, AdInfo) { calls->push_back(Object().Name()); }
};

TEST_F(AdNetworkTest, ListenersOfDestroyedOwnersAreDropped) {
    Start();
    std::vector<std::string> calls;
    auto make = [&](const char* name) {
        auto* listener = engine.CreateObject(name)->AddComponent<AdsListener>();
        listener->calls = &calls;
        return listener;
    };
    AdsListener* kept = make("kept");
    AdsListener* early = make("destroyed before");
    AdsListener* during = make("destroyed during the raise");
    // Added twice and removed once: Remove takes out a single entry, so "kept" is called once per
    // raise and not twice or never.
    ads->onInterstitialLoaded.Add(kept, &AdsListener::OnLoaded);
    ads->onInterstitialLoaded.Add(kept, &AdsListener::OnLoaded);
    ads->onInterstitialLoaded.Remove(kept, &AdsListener::OnLoaded);
    ads->onInterstitialLoaded.Add(early, &AdsListener::OnLoaded);
    // Destroying marks the object at once; its memory lives until the end of the frame, so a
    // wrongly delivered call would be seen here rather than crash.
    ads->onInterstitialLoaded.Add([&](std::string, AdInfo) { engine.Destroy(&during->Object()); });
    // Added after the destroying lambda, so its owner is already marked as destroyed when its turn
    // comes within the same raise.
    ads->onInterstitialLoaded.Add(during, &AdsListener::OnLoaded);
    engine.Destroy(&early->Object());
    engine.Step(kFrame);

    LoadAndWait(AdFormat::Interstitial, "inter-1");
    // Of the six entries added, one was removed by hand and two lost their owners, which leaves
    // the three counted below.
    EXPECT_THAT(calls, ElementsAre("kept"));
    // The fixture's listener, the remaining entry of "kept" and the destroying lambda.
    EXPECT_EQ(ads->onInterstitialLoaded.ListenerCount(), 3u);
}

// ---- settings -------------------------------------------------------------------------------

struct SettingsCase {
    const char* name;
    // Puts one field out of range. This and `read` are plain function pointers, so the lambdas in
    // the table cannot capture anything.
    void (*spoil)(TestAdNetworkSettings&);
    std::string warning;
    double (*read)(const TestAdNetworkSettings&);
    double used;
};

class AdSettings : public ::testing::TestWithParam<SettingsCase> {};

// Uses no fixture: the settings are checked as the network is constructed, so it needs neither
// installing nor stepping.
TEST_P(AdSettings, OutOfRangeSettingsAreNamedAndBroughtIntoRange) {
    const SettingsCase& c = GetParam();
    Engine engine;
    TestAdNetworkSettings settings;
    c.spoil(settings);
    // Starts just before the construction, and the comparison is with the full list of warnings,
    // so a second warning about an untouched setting would fail the test.
    LogCapture log;
    LocalTestAdNetwork network(engine, settings);
    EXPECT_THAT(log.Texts(LogLevel::Warning), ElementsAre(c.warning));
    EXPECT_EQ(c.read(network.settings()), c.used);
}

// A number out of range moves to the nearest limit, 1.5 to 1 and -2 to 0. NaN has no nearest
// limit, so it falls back to 2, the length an interstitial has by default.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdSettings,
    ::testing::Values(
        SettingsCase{"fill_rate_above_one", [](TestAdNetworkSettings& s) { s.fillRate = 1.5; },
                     "ads: test network setting fillRate is 1.5, outside 0 to 1; using 1",
                     [](const TestAdNetworkSettings& s) { return s.fillRate; }, 1},
        SettingsCase{"negative_latency",
                     [](TestAdNetworkSettings& s) { s.loadLatencySeconds = -2; },
                     "ads: test network setting loadLatencySeconds is -2, below 0; using 0",
                     [](const TestAdNetworkSettings& s) { return s.loadLatencySeconds; }, 0},
        SettingsCase{"auto_close_not_a_number",
                     [](TestAdNetworkSettings& s) { s.interstitialAutoCloseSeconds = NAN; },
                     "ads: test network setting interstitialAutoCloseSeconds is nan, not a "
                     "number; using 2",
                     [](const TestAdNetworkSettings& s) { return s.interstitialAutoCloseSeconds; },
                     2},
        SettingsCase{"negative_close_button_delay",
                     [](TestAdNetworkSettings& s) { s.closeButtonAfterSeconds = -1; },
                     "ads: test network setting closeButtonAfterSeconds is -1, below 0; using 0",
                     [](const TestAdNetworkSettings& s) { return s.closeButtonAfterSeconds; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::test
