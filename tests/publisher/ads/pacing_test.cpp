// The interstitial pacer: real time since the last restart against the interval, the log
// line it writes, and the SDK events that restart its clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/core/time.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"
#include "tests/publisher/ads/ads_fixture.hpp"

namespace ads_test {
namespace {

using Order = AdsManager::AdLoadingOrder;

// The fixture replaces the engine's real-time clock with a number the tests set, so a call can be
// placed at an exact moment after the pacer's start. A test creates a pacer, moves the clock with
// StepAt, calls CheckTimeAndShowInterstitial and counts the SDK calls and log lines that follow.
// One parameterized suite varies the interval and the time of the call, the other the SDK event
// that comes in between. The last test leaves the clock alone and plays a whole show, close and
// reload cycle on the test ad network.
const std::string kShowInterstitial = std::string("ShowInterstitial ") + kInterstitialUnit + " ";

class PacingTest : public AdsFixture {
  protected:
    // The real-time clock reads `realNow`; the ad manager's interstitial is loading.
    PacingTest() {
        // The lambda reads the member on each call, so assigning realNow is enough to move the
        // clock.
        engine.SetRealClock([this] { return realNow; });
        UseRecordingSdk();
        CreateManager([](AdsManager& m) {
            m.adLoadingOrder = Order::Inter_Reward_Banner;
            m.delayPerAdType = 30;
        });
        StepAt(0.5);
        InitializeRecordingSdk();
    }

    // A pacer whose first frame comes at real time 1 s.
    TimeInterstitialShower* CreatePacer(float interval) {
        engine::SceneObject* object = engine.CreateObject("Pacer");
        // The object stays inactive until the interval is set, so the pacer never becomes active
        // with another value.
        object->SetActive(false);
        auto* pacer = object->AddComponent<TimeInterstitialShower>();
        pacer->interval = interval;
        object->SetActive(true);
        // The pacer's clock starts in this frame, so the elapsed time in these tests is the real
        // time minus 1: a call at 21 s sees 20 s.
        StepAt(1.0);
        return pacer;
    }
    void StepAt(double seconds) {
        // The time is set before the frame runs, so code in that frame already reads the new
        // value.
        realNow = seconds;
        engine.Step(kFrame);
    }
    void MakeInterstitialReady() {
        recording->SetReady(engine::AdFormat::Interstitial, kInterstitialUnit, true);
    }
    int IntervalLines() const {
        int n = 0;
        for (const std::string& text : log.Texts(engine::LogLevel::Info)) {
            // The comparison yields 0 or 1, so this counts lines by their prefix, whatever number
            // follows.
            n += text.starts_with("====Interval  ");
        }
        return n;
    }

    double realNow = 0;
};

struct DueCase {
    const char* name;
    float interval;
    double callAt;       // real time; the pacer's clock started at 1 s
    const char* logged;  // null: the call does nothing
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const DueCase& c, std::ostream* out) {
    *out << c.name;
}

class DueTest : public PacingTest, public ::testing::WithParamInterface<DueCase> {};

// The comparison is strict. At 31 s exactly 30 s have passed and nothing happens; at 32.5 s it is
// 31.5 s and the ad is shown. An interval of 0 still needs some time to pass, since 0 is not more
// than 0.
TEST_P(DueTest, AnInterstitialIsShownOnlyWhenMoreThanTheIntervalHasPassed) {
    const DueCase& c = GetParam();
    TimeInterstitialShower* pacer = CreatePacer(c.interval);
    MakeInterstitialReady();
    StepAt(c.callAt);
    pacer->CheckTimeAndShowInterstitial("IS");

    // The show and the log line go together: a call that comes too early leaves neither.
    EXPECT_EQ(CountCalls(kShowInterstitial), c.logged ? 1 : 0);
    if (c.logged) {
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.logged));
    } else {
        EXPECT_EQ(IntervalLines(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Times, DueTest,
    ::testing::Values(DueCase{"TwentyOfThirtySeconds", 30, 21, nullptr},
                      DueCase{"ExactlyTheInterval", 30, 31, nullptr},
                      DueCase{"PastTheInterval", 30, 32.5, "====Interval  31.5"},
                      DueCase{"ZeroIntervalAnyTimeLater", 0, 1.25, "====Interval  0.25"},
                      DueCase{"ZeroIntervalAtTheSameInstant", 0, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// 39 s have passed at both calls, so both get through the time check and write their line. Only
// the first finds a ready ad; the second ends in a load request.
TEST_F(PacingTest, TwoCallsWhileDueBothAskTheAdManagerSinceOnlyAClosedAdRestartsTheClock) {
    TimeInterstitialShower* pacer = CreatePacer(30);
    MakeInterstitialReady();
    StepAt(40);
    pacer->CheckTimeAndShowInterstitial("IS");
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_EQ(CountCalls(kShowInterstitial), 1);
    EXPECT_EQ(CountCalls(kLoadInterstitial), 2);  // the first load, then the second request
    EXPECT_EQ(IntervalLines(), 2);
}

TEST_F(PacingTest, WhenDueWithNothingLoadedAnAdIsRequestedAndTheLineStillWritten) {
    TimeInterstitialShower* pacer = CreatePacer(30);
    StepAt(40);
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_EQ(CountCalls(kShowInterstitial), 0);
    // One load comes from the start-up in the fixture, the other from this call, which found no ad
    // to show.
    EXPECT_EQ(CountCalls(kLoadInterstitial), 2);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "====Interval  39"));
}

struct RestartCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the cases capture nothing; each
    // gets the recorder as its argument.
    void (*raise)(engine::AdMediation&);
    bool restarts;
};

void PrintTo(const RestartCase& c, std::ostream* out) {
    *out << c.name;
}

class RestartTest : public PacingTest, public ::testing::WithParamInterface<RestartCase> {};

// The times tell the two outcomes apart. If the event at 20 s restarts the clock, only 20 s have
// passed at 40 s and no ad is shown; if not, 39 s have passed and one is.
TEST_P(RestartTest, AClosedInterstitialOrAGrantedRewardRestartsTheClock) {
    TimeInterstitialShower* pacer = CreatePacer(30);
    MakeInterstitialReady();
    StepAt(20);
    GetParam().raise(*recording);
    StepAt(40);
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_EQ(CountCalls(kShowInterstitial), GetParam().restarts ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Events, RestartTest,
    ::testing::Values(
        RestartCase{
            "InterstitialClosed",
            [](engine::AdMediation& sdk) { sdk.onInterstitialHidden.Raise(kInterstitialUnit, {}); },
            true},
        RestartCase{"RewardGranted",
                    [](engine::AdMediation& sdk) {
                        sdk.onRewardedReceivedReward.Raise(kRewardedUnit, {"coins", 1}, {});
                    },
                    true},
        RestartCase{"RewardedClosedWithoutReward",
                    [](engine::AdMediation& sdk) { sdk.onRewardedHidden.Raise(kRewardedUnit, {}); },
                    false},
        RestartCase{"InterstitialOnlyDisplayed",
                    [](engine::AdMediation& sdk) {
                        sdk.onInterstitialDisplayed.Raise(kInterstitialUnit, {});
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// 20 s have passed, which is more than the new interval of 10 but less than the old one of 30. Had
// SetInterval restarted the clock, the elapsed time would be 0 and no ad would be shown.
TEST_F(PacingTest, SetIntervalChangesTheIntervalButNotTheClock) {
    TimeInterstitialShower* pacer = CreatePacer(30);
    MakeInterstitialReady();
    StepAt(21);
    pacer->SetInterval(10);
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_EQ(CountCalls(kShowInterstitial), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "====Interval  20"));
}

TEST_F(PacingTest, AnIntervalThatIsNotANumberOfSecondsIsReportedAndReadAsZero) {
    const float bad[] = {-5, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    TimeInterstitialShower* pacer = CreatePacer(30);
    for (float value : bad) {
        // Cleared in each round so that the count of one warning belongs to this value alone.
        log.Clear();
        pacer->SetInterval(value);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1) << value;
        EXPECT_EQ(pacer->interval, 0) << value;
    }
    // Infinity is the last value in the list, so its warning is the one still in the log here.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "TimeInterstitialShower on /Pacer: SetInterval gave interval inf s, "
                             "which is not a number of seconds from 0 up; using 0"));
}

using RealTimePacingTest = AdsFixture;

// The real clock, the real network and a stopped game clock, as while an ad is on screen.
TEST_F(RealTimePacingTest, ThePacerCountsRealTimeWhileGameTimeStandsStill) {
    engine::TestAdNetworkSettings settings;
    settings.interstitialAutoCloseSeconds = 2;
    UseTestNetwork(settings);
    AdsManager* ads =
        CreateManager([](AdsManager& m) { m.adLoadingOrder = Order::Inter_Reward_Banner; });
    auto* pacer = engine.CreateObject("Pacer")->AddComponent<TimeInterstitialShower>();
    pacer->interval = 30;
    // At scale 0 game time stands still, so a pacer that measured game time would never become
    // due.
    engine::Time::SetScale(0);

    RunSeconds(29);
    // An ad has to be ready here; otherwise the missing show below could be due to the network and
    // not to the pacer.
    ASSERT_TRUE(ads->IsInterstitialReady());
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_FALSE(network->IsShowingAd());

    // 29 s and 2 s make 31 s, past the interval of 30.
    RunSeconds(2);
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_TRUE(network->IsShowingAd());

    // Closed after 2 s: the next interstitial is 30 s of real time away again.
    ASSERT_NE(FramesUntil([&] { return !network->IsShowingAd(); }, 240), -1);
    // Waiting for the next ad makes sure that the refusal after 20 s comes from the clock and not
    // from an empty slot.
    ASSERT_NE(FramesUntil([&] { return ads->IsInterstitialReady(); }, 60), -1);
    RunSeconds(20);
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_FALSE(network->IsShowingAd());
    // 20 s and 11 s make 31 s since the ad closed, so the pacer is due again.
    RunSeconds(11);
    pacer->CheckTimeAndShowInterstitial("IS");
    EXPECT_TRUE(network->IsShowingAd());
}

}  // namespace
}  // namespace ads_test
