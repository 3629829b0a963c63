// The ad manager against the local test ad network: loads that take time and fail, ads that
// take the screen and close, with the analytics layer reporting what was shown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sdk/analytics.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "tests/publisher/ads/ads_fixture.hpp"

namespace ads_test {
namespace {

using Order = AdsManager::AdLoadingOrder;
using ::testing::ElementsAre;

// Lets LocalTestAdNetwork raise its own events while the engine steps, so these tests wait for an
// outcome instead of raising it. StartAds installs the network, builds the loading panel and the
// manager, then adds listeners that store what happened and in which frame. Saw turns that record
// into a condition for FramesUntil, and FramesOf gives the frames whose differences show how long
// the manager waited. The recording analytics and a real EventsManager let a test follow a
// placement from the show request to the reported impression.
class AdsNetworkTest : public AdsFixture {
  protected:
    AdsNetworkTest() {
        // The recorder is installed before the EventsManager is created, so what that component
        // reports ends up here.
        analytics = &Install<engine::Analytics, engine::RecordingAnalytics>();
        events = engine.CreateObject("Events")->AddComponent<EventsManager>();
    }

    // `first` is prepared as soon as the network is up, the others 30 s of game time later.
    AdsManager* StartAds(Order first, engine::TestAdNetworkSettings settings = {}) {
        UseTestNetwork(settings);
        panel = engine.CreateObject("Loading");
        // Starts hidden, so that a panel seen active later was raised by the manager.
        panel->SetActive(false);
        AdsManager* ads = CreateManager([this, first](AdsManager& m) {
            m.adLoadingOrder = first;
            m.delayPerAdType = 30;
            m.pannelLoading = panel;
        });
        // The listeners go on the network installed above, before a frame is stepped, so the first
        // load result is not missed.
        RecordEvents();
        return ads;
    }

    void RecordEvents() {
        auto note = [this](std::string what) {
            // The events carry different arguments, so the listener accepts any list and ignores
            // it. The text is copied in because note's own parameter is gone once it returns.
            return [this, what](auto&&...) { seen.push_back({what, engine.clock().frame}); };
        };
        network->onInterstitialLoaded.Add(note("interstitial loaded"));
        network->onInterstitialLoadFailed.Add(note("interstitial load failed"));
        network->onInterstitialDisplayed.Add(note("interstitial displayed"));
        network->onInterstitialDisplayFailed.Add(note("interstitial display failed"));
        network->onInterstitialHidden.Add(note("interstitial hidden"));
        network->onRewardedLoaded.Add(note("rewarded loaded"));
        network->onRewardedReceivedReward.Add(note("rewarded reward"));
        network->onRewardedHidden.Add(note("rewarded hidden"));
        network->onBannerLoaded.Add(note("banner loaded"));
    }

    // The frames come in the order the events were raised, so index 0 is the first occurrence.
    std::vector<int64_t> FramesOf(const std::string& what) const {
        std::vector<int64_t> frames;
        for (const Seen& s : seen) {
            if (s.what == what) frames.push_back(s.frame);
        }
        return frames;
    }
    // Counts from the start of the test, not from the moment of the wait. Waiting for a second
    // occurrence needs times = 2, or the condition would hold at once.
    std::function<bool()> Saw(const std::string& what, size_t times = 1) const {
        return [this, what, times] { return FramesOf(what).size() >= times; };
    }
    // Points into the recorded list, so read it before more events are recorded; null when no
    // impression was reported.
    const engine::RecordedAnalyticsEvent* LastImpression() const {
        for (auto it = analytics->events.rbegin(); it != analytics->events.rend(); ++it) {
            if (it->name == "ad_impression") return &*it;
        }
        return nullptr;
    }
    // A parameter that exists but holds no text also gives "(absent)".
    static std::string Parameter(const engine::RecordedAnalyticsEvent& event,
                                 const std::string& name) {
        for (const engine::AnalyticsParameter& p : event.parameters) {
            if (p.name == name && p.IsText()) return p.Text();
        }
        return "(absent)";
    }

    struct Seen {
        std::string what;
        // The engine's running frame number; the tests use the difference between two of them.
        int64_t frame;
    };
    std::vector<Seen> seen;
    // These three are owned by the engine and only borrowed here.
    engine::RecordingAnalytics* analytics = nullptr;
    EventsManager* events = nullptr;
    engine::SceneObject* panel = nullptr;
};

TEST_F(AdsNetworkTest, WithNoFillEveryFailureIsRetriedAfterADoubledGameTimeWait) {
    engine::TestAdNetworkSettings settings;
    settings.fillRate = 0;
    StartAds(Order::Inter_Reward_Banner, settings);
    // Four failures give three gaps. They take about 16 s in total, so the limit of 30 s is ample
    // and the next format's turn does not come in between.
    ASSERT_NE(FramesUntil(Saw("interstitial load failed", 4), 60 * 30), -1);

    // Each gap is the wait (2, 4, 8 s of game time) plus the network's 0.5 s of loading.
    const std::vector<int64_t> failures = FramesOf("interstitial load failed");
    // In frames: 120 + 30, 240 + 30 and 480 + 30.
    EXPECT_THAT(std::vector<int64_t>({failures[1] - failures[0], failures[2] - failures[1],
                                      failures[3] - failures[2]}),
                ElementsAre(150, 270, 510));
}

TEST_F(AdsNetworkTest, FailuresEndInAReadyAdAndAfterASuccessTheWaitStartsAgainAtTwoSeconds) {
    AdsManager* ads = StartAds(Order::Inter_Reward_Banner);
    // Set before the first frame, so it hits the first two loads. Both belong to the interstitial,
    // since the other formats are 30 s away.
    network->FailNextLoads(2);
    ASSERT_NE(FramesUntil(Saw("interstitial loaded")), -1);
    EXPECT_TRUE(ads->IsInterstitialReady());
    EXPECT_EQ(FramesOf("interstitial load failed").size(), 2u);

    ads->ShowInterstitial("IS");
    ASSERT_NE(FramesUntil(Saw("interstitial displayed")), -1);
    network->FailNextLoads(1);  // the load that replaces the shown ad
    ASSERT_NE(FramesUntil(Saw("interstitial load failed", 3)), -1);
    ASSERT_NE(FramesUntil(Saw("interstitial loaded", 2)), -1);
    // The third failure and the second success: 2 s of waiting plus 0.5 s of loading. Had the
    // earlier failures still counted, this would be the third in a row, with 8 s and 510 frames.
    EXPECT_EQ(FramesOf("interstitial loaded")[1] - FramesOf("interstitial load failed")[2], 150);
}

TEST_F(AdsNetworkTest, AnInterstitialShowsBehindThePanelAndItsPlacementIsReportedWithRevenue) {
    AdsManager* ads = StartAds(Order::Inter_Reward_Banner);
    // Waits for both, because the impression checked below has to pass through analytics.
    ASSERT_NE(FramesUntil([&] { return ads->IsInterstitialReady() && events->AnalyticsReady(); }),
              -1);

    ads->ShowInterstitial("fever");
    // The panel and the placement are set within the call, before a frame is stepped and so before
    // the ad is on screen.
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(events->interstitialPlacement, "fever");
    ASSERT_NE(FramesUntil(Saw("interstitial hidden")), -1);
    EXPECT_FALSE(panel->ActiveSelf());
    const engine::RecordedAnalyticsEvent* impression = LastImpression();
    ASSERT_NE(impression, nullptr);
    // The placement travels from the request through EventsManager's interstitialPlacement into
    // the event.
    EXPECT_EQ(Parameter(*impression, "ad_placement"), "fever");

    // The closed ad is replaced.
    ASSERT_NE(FramesUntil(Saw("interstitial loaded", 2)), -1);
    EXPECT_TRUE(ads->IsInterstitialReady());
}

TEST_F(AdsNetworkTest, WithoutAPanelAnInterstitialStillShowsAndReportsItsPlacement) {
    AdsManager* ads = StartAds(Order::Inter_Reward_Banner);
    // Takes the panel away from the manager but leaves the object in the scene, so the last check
    // can show that nothing else activated it.
    ads->pannelLoading = nullptr;
    ASSERT_NE(FramesUntil([&] { return ads->IsInterstitialReady(); }), -1);
    ads->ShowInterstitial("IS_end");
    EXPECT_EQ(events->interstitialPlacement, "IS_end");
    EXPECT_NE(FramesUntil(Saw("interstitial displayed")), -1);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(AdsNetworkTest, AnInterstitialThatFailsToDisplayTakesThePanelDownAndLoadsAgain) {
    AdsManager* ads = StartAds(Order::Inter_Reward_Banner);
    ASSERT_NE(FramesUntil([&] { return ads->IsInterstitialReady(); }), -1);
    network->FailNextDisplays(1);
    ads->ShowInterstitial("IS");
    // The panel goes up even for this ad, because the failure is reported in a later frame.
    EXPECT_TRUE(panel->ActiveSelf());
    ASSERT_NE(FramesUntil(Saw("interstitial display failed")), -1);
    EXPECT_FALSE(panel->ActiveSelf());
    // 60 frames are less than the shortest back-off of 2 s, so the new load must start without a
    // wait; loading itself takes 0.5 s.
    EXPECT_NE(FramesUntil([&] { return ads->IsInterstitialReady(); }, 60), -1);
    EXPECT_TRUE(FramesOf("interstitial displayed").empty());
}

TEST_F(AdsNetworkTest, ShowingWhileNotReadyShowsNothingAndRecordsNoPlacement) {
    AdsManager* ads = StartAds(Order::Reward_Inter_Banner);  // interstitial not prepared yet
    engine.Step(kFrame);
    ads->ShowInterstitial("fever");
    EXPECT_FALSE(panel->ActiveSelf());
    // The field still has its starting value; the refused request's "fever" was not stored.
    EXPECT_EQ(events->interstitialPlacement, "IS");
    // ...but the request started a load.
    EXPECT_NE(FramesUntil(Saw("interstitial loaded"), 60), -1);
    EXPECT_TRUE(FramesOf("interstitial displayed").empty());
}

TEST_F(AdsNetworkTest, ARewardedVideoWatchedToItsEndRewardsOnceAndIsReplaced) {
    AdsManager* ads = StartAds(Order::Reward_Inter_Banner);
    ASSERT_NE(FramesUntil([&] { return ads->IsRewardedAdReady(); }), -1);
    int rewards = 0;
    ads->ShowRewardedVideo([&rewards] { ++rewards; }, "revive");
    EXPECT_EQ(events->rewardedPlacement, "revive");
    ASSERT_NE(FramesUntil(Saw("rewarded hidden")), -1);
    // By the time the ad is hidden the reward must have been granted, and granted once.
    EXPECT_EQ(rewards, 1);

    // A second video closed before its end grants nothing and runs no action.
    ASSERT_NE(FramesUntil([&] { return ads->IsRewardedAdReady(); }), -1);
    // Adds 10 and not 1, so a wrong result tells which action ran: 11 for this one, 2 for the
    // first one again.
    ads->ShowRewardedVideo([&rewards] { rewards += 10; }, "RV");
    // 3 frames are 0.05 s, so the tap comes just after the start of the video.
    engine.RunFrames(3, kFrame);
    network->TapToClose();
    ASSERT_NE(FramesUntil(Saw("rewarded hidden", 2)), -1);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(FramesOf("rewarded reward").size(), 1u);
    // A video closed early is replaced like one watched to the end.
    EXPECT_NE(FramesUntil([&] { return ads->IsRewardedAdReady(); }), -1);
}

TEST_F(AdsNetworkTest, ABannerAskedForBeforeTheNetworkIsUpIsOnScreenOnceItsTurnComes) {
    AdsManager* ads = StartAds(Order::Inter_Banner_Reward);
    ads->ShowBanner();  // too early for the network: that banner fails
    // The banner is second, with its turn 30 s after the network is up; the limit of 40 s leaves
    // room for starting and loading. No further request is made, so the early one must be
    // remembered.
    ASSERT_NE(FramesUntil([&] { return network->IsBannerShowing(kBannerUnit); }, 60 * 40), -1);
    EXPECT_EQ(FramesOf("banner loaded").size(), 1u);
}

TEST_F(AdsNetworkTest, ABannerAskedForAfterPreparationShowsAtOnceAndHides) {
    AdsManager* ads = StartAds(Order::Banner_Inter_Reward);
    ASSERT_NE(FramesUntil(Saw("banner loaded")), -1);
    // Loading alone does not put the banner on screen; it stays hidden until asked for.
    EXPECT_FALSE(network->IsBannerShowing(kBannerUnit));
    ads->ShowBanner();
    // Checked without stepping a frame: a banner that is already loaded appears within the call,
    // and hiding works the same way.
    EXPECT_TRUE(network->IsBannerShowing(kBannerUnit));
    ads->HideBannder();
    EXPECT_FALSE(network->IsBannerShowing(kBannerUnit));
}

}  // namespace
}  // namespace ads_test
