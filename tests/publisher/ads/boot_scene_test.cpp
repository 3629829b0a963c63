// The publisher object of the boot scene, built from a scene file through the type registry:
// the managers survive scene loads, a reload of scene 0 brings duplicates that remove
// themselves, and the ad test screen's buttons reach the ad and analytics layers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/sdk/analytics.hpp"
#include "publisher/ads/ad_test_script.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"
#include "publisher/analytics/analytics_types.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "tests/publisher/ads/ads_fixture.hpp"

namespace ads_test {
namespace {

// The fixture writes this JSON to a temporary file and registers it as the engine's scene 0, with
// a recording ad SDK and a recording analytics service standing in for the real ones. Boot() loads
// the scene, marks the two manager objects as surviving, runs a frame and only then initializes
// the SDK. Every test starts with Boot(), because the static instances the tests use are filled by
// that load. The tests then act through the managers or the test screen's operations and read the
// effects from the two recorders.
constexpr const char* kBootScene = R"({"objects": [
  {"name": "Publisher",
   "components": [
     {"type": "AdsManager", "fields": {
        "adLoadingOrder": "Reward_Banner_Inter", "delayPerAdType": 3,
        "adUnitIDs": "AdUnitIDs.asset", "pannelLoading": "./Loading"}},
     {"type": "TimeInterstitialShower", "fields": {"interval": 30}},
     {"type": "AdTestScript"}],
   "children": [{"name": "Loading", "active": false}]},
  {"name": "Analytics", "components": [{"type": "EventsManager"}]}
]})";

class BootSceneTest : public AdsFixture {
  protected:
    BootSceneTest() {
        // The scene file names its components as strings, so these types must be in the registry
        // before LoadScene looks up "EventsManager".
        Kestavo::RegisterAnalyticsTypes();
        analytics = &Install<engine::Analytics, engine::RecordingAnalytics>();
        UseRecordingSdk();
        engine::testing::WriteBytes(temp.Path() / "boot.json", kBootScene);
        // It is the only file handed over, so it gets index 0, the index that Boot() and the
        // reload test load.
        engine::AddSceneFiles(engine, {temp.Path() / "boot.json"});
    }

    // Scene 0 loaded and its managers' objects kept, as the boot scene's marker does.
    void Boot() {
        ASSERT_TRUE(engine.LoadScene(0));
        ASSERT_TRUE(AdsManager::instance);
        ASSERT_TRUE(EventsManager::instance);
        // Keeping the object keeps the components on it too, so the pacer and the test script
        // survive together with the ad manager.
        engine.KeepAcrossSceneLoads(&AdsManager::instance->Object());
        engine.KeepAcrossSceneLoads(&EventsManager::instance->Object());
        engine.Step(kFrame);
        InitializeRecordingSdk();
    }
    static void Press(engine::Component& script, const char* operation,
                      engine::OperationArg arg = {}) {
        // The operation is found by type name and operation name, so the tests also cover how
        // AdTestScript is registered. Operations without a parameter get the empty default
        // argument.
        engine::Registry::Find("AdTestScript")->FindOperation(operation)->invoke(script, arg);
    }

    engine::RecordingAnalytics* analytics = nullptr;
};

TEST_F(BootSceneTest, TheSceneValuesReachTheManagers) {
    Boot();
    AdsManager* ads = AdsManager::instance.Get();
    EXPECT_EQ(ads->adLoadingOrder, AdsManager::AdLoadingOrder::Reward_Banner_Inter);
    EXPECT_EQ(ads->adUnitIDs.name, "AdUnitIDs.asset");
    ASSERT_TRUE(ads->pannelLoading);
    EXPECT_EQ(ads->pannelLoading->Name(), "Loading");
    ASSERT_TRUE(TimeInterstitialShower::instance);
    EXPECT_EQ(TimeInterstitialShower::instance->interval, 30);
}

TEST_F(BootSceneTest, ReloadingSceneZeroLeavesOneSetOfManagersThatStillWorks) {
    Boot();
    AdsManager* ads = AdsManager::instance.Get();
    TimeInterstitialShower* pacer = TimeInterstitialShower::instance.Get();
    // With 3 s between ad types the third one starts about 6 s in, so 7 s cover all three.
    RunSeconds(7);  // every format prepared

    ASSERT_TRUE(engine.LoadScene(0));
    engine.Step(kFrame);
    // The duplicate analytics object removes itself whole; the publisher object stays.
    ASSERT_EQ(engine.ActiveScene().Roots().size(), 1u);
    const engine::SceneObject& fresh = *engine.ActiveScene().Roots()[0];
    EXPECT_EQ(fresh.Name(), "Publisher");
    EXPECT_EQ(fresh.GetComponent<AdsManager>(), nullptr);
    EXPECT_EQ(fresh.GetComponent<TimeInterstitialShower>(), nullptr);
    EXPECT_EQ(AdsManager::instance.Get(), ads);
    EXPECT_EQ(TimeInterstitialShower::instance.Get(), pacer);
    // A duplicate must not initialize the SDK again or subscribe before it goes; a listener left
    // behind would handle each SDK event a second time.
    EXPECT_EQ(CountCalls("Initialize"), 1);
    EXPECT_EQ(recording->onInitialized.ListenerCount(), 1u);
    EXPECT_EQ(recording->onInterstitialHidden.ListenerCount(), 2u);  // manager and pacer

    // The failed load is requested again within 3 s, and exactly once. A second live manager would
    // make the count rise by two.
    recording->onInterstitialLoadFailed.Raise(kInterstitialUnit, {204, "no fill"});
    const int loads = CountCalls(kLoadInterstitial);
    RunSeconds(3);
    EXPECT_EQ(CountCalls(kLoadInterstitial), loads + 1);
}

TEST_F(BootSceneTest, TheTestScreenButtonsReachTheAdAndAnalyticsLayers) {
    Boot();
    RunSeconds(7);
    engine::Component& script = *AdsManager::instance->Object().GetComponent<AdTestScript>();
    EventsManager& events = *EventsManager::instance;
    // The recorder reports an ad as ready only when told to, so both formats are set by hand
    // before the buttons are pressed.
    recording->SetReady(engine::AdFormat::Interstitial, kInterstitialUnit, true);
    recording->SetReady(engine::AdFormat::Rewarded, kRewardedUnit, true);

    recording->calls.clear();
    Press(script, "OnClickIS");  // 7 s into a 30 s interval
    Press(script, "OnClickRV");
    Press(script, "OnClickBanner");
    // The first press leaves no entry: 7 s is short of the pacer's 30 s, so the request never
    // reaches the SDK. Rewarded and banner are not paced.
    EXPECT_THAT(recording->calls,
                ::testing::ElementsAre(std::string("ShowRewarded ") + kRewardedUnit + " ",
                                       std::string("SetBannerPlacement ") + kBannerUnit + " Banner",
                                       std::string("ShowBanner ") + kBannerUnit));
    EXPECT_EQ(events.rewardedPlacement, "RV");

    // 7 s and 24 s make 31 s since the pacer's clock started, just past the interval.
    RunSeconds(24);
    // A marker value, so the check below proves that this press wrote "IS".
    events.interstitialPlacement = "none yet";
    Press(script, "OnClickIS");
    EXPECT_EQ(recording->calls.back(), std::string("ShowInterstitial ") + kInterstitialUnit + " ");
    EXPECT_EQ(events.interstitialPlacement, "IS");
    // The scene file starts this panel inactive, so showing the interstitial is what switched it
    // on.
    EXPECT_TRUE(AdsManager::instance->pannelLoading->ActiveSelf());

    Press(script, "TryStage", 4);
    Press(script, "ClearStage", 4);
    // Each stage call logs two events, its own and a standard level event, so the last four are
    // Try, level_start, Clear and level_end. Counting from the end skips what was logged earlier,
    // and this check keeps the unsigned subtraction from wrapping.
    ASSERT_GE(analytics->events.size(), 4u);
    EXPECT_EQ(analytics->events[analytics->events.size() - 4].name, "Try");
    const std::vector<engine::AnalyticsParameter> stage{{"Stage", "Stage 4"},
                                                        {"Retention", "Day 0"}};
    EXPECT_EQ(analytics->events[analytics->events.size() - 4].parameters, stage);
    EXPECT_EQ(analytics->events[analytics->events.size() - 2].name, "Clear");
}

}  // namespace
}  // namespace ads_test
