/*
 * Drives an events manager inside a real engine whose analytics, ads, device and HTTP services are
 * doubles, then compares what reached the analytics service with exact event lists. The fixture
 * fixes the zone, clock and user id first, since the expected retention days and ids depend on
 * them. A manager logs nothing until a frame has been stepped and the dependency check has passed,
 * so tests create it, step the engine and only then look at events. Two tests leave the recorder
 * aside: one reads the events back from a file, the other runs with no analytics service. The last
 * test loads a scene twice and follows component moments through a static trace.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/access/pellora.hpp"
#include "publisher/analytics/analytics_types.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "publisher/analytics/push_manager.hpp"
#include "publisher/analytics/retention.hpp"
#include "tests/publisher/analytics/analytics_test_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace analytics_test {
namespace {

using engine::AnalyticsParameter;
using engine::RecordedAnalyticsEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float kFrame = 1.0f / 60;
constexpr const char* kUserId = "0123456789abcdef0123456789abcdef";

// Members are built in declaration order: the zone first, then the engine, then the doubles
// installed in it. The references point into services handed to the engine, so engine_ has to stay
// declared above them.
class EventsManagerTest : public ::testing::Test {
  protected:
    EventsManagerTest() {
        // Has to be stored before a manager starts, because the tests expect this id both on the
        // analytics service and from Pellora::CustomUserID().
        engine::Settings::Store().SetString("PREF_IDCU", kUserId);
        // Runs after zone_ is built, so the reading is taken as Berlin time: 14:23:45 in winter is
        // 13:23:45 UTC.
        SetLocalNow(Local(2024, 3, 5, 14, 23, 45));
    }

    EventsManager& CreateManager() {
        return *engine_.CreateObject("Managers")->AddComponent<EventsManager>();
    }
    // Created, and past the dependency check, which answers in the next frame.
    EventsManager& CreateReadyManager() {
        EventsManager& manager = CreateManager();
        engine_.Step(kFrame);
        analytics_.events.clear();  // the app-open event
        return manager;
    }

    // Expected events carry the user id as well, so an event logged before the id was set would
    // not match.
    RecordedAnalyticsEvent Event(std::string name, std::vector<AnalyticsParameter> parameters) {
        return {std::move(name), std::move(parameters), kUserId};
    }

    ScopedTimeZone zone_{kBerlin};
    engine::Engine engine_;
    // The access reporter starts with the first user-id read: it must reach no network.
    engine::FakeHttpClient& http_ = Install<engine::HttpClient, engine::FakeHttpClient>(engine_);
    engine::FakeDevice& device_ = Install<engine::Device, engine::FakeDevice>(engine_);
    engine::RecordingAnalytics& analytics_ =
        Install<engine::Analytics, engine::RecordingAnalytics>(engine_);
    engine::RecordingAdMediation& ads_ =
        Install<engine::AdMediation, engine::RecordingAdMediation>(engine_);
};

TEST_F(EventsManagerTest, OnceTheSdkIsAvailableItIdentifiesTheDeviceThenLogsTheAppOpen) {
    EventsManager& manager = CreateManager();
    EXPECT_EQ(EventsManager::instance.Get(), &manager);
    EXPECT_FALSE(manager.AnalyticsReady());
    manager.TryStage(1);  // before the check has answered: dropped, not queued
    EXPECT_THAT(analytics_.events, IsEmpty());

    engine_.Step(kFrame);

    EXPECT_TRUE(manager.AnalyticsReady());
    EXPECT_EQ(analytics_.userId, kUserId);
    EXPECT_EQ(analytics_.userId, Kestavo::Pellora::CustomUserID());
    EXPECT_EQ(analytics_.defaultAppCalls, 1);
    // The exact list also shows that the early TryStage(1) was not held back: otherwise Try and
    // level_start would appear here too.
    EXPECT_THAT(analytics_.events, ElementsAre(Event("app_open", {})))
        << "the user id is set before the first event";
    // One listener per ad format; a second one would log each paid impression twice.
    EXPECT_EQ(ads_.onInterstitialRevenuePaid.ListenerCount(), 1u);
    EXPECT_EQ(ads_.onRewardedRevenuePaid.ListenerCount(), 1u);
    EXPECT_EQ(ads_.onBannerRevenuePaid.ListenerCount(), 1u);
}

// Each call logs a pair: the game's own event with stage and retention day, then level_start or
// level_end with the level name alone. Stage 0 comes out as "Stage 0", so the number is written as
// given, with no offset.
TEST_F(EventsManagerTest, StageAttemptsAndClearsCarryTheStageAndTheRetentionDay) {
    EventsManager& manager = CreateReadyManager();
    EXPECT_EQ(manager.retention(), 0);
    manager.TryStage(1);
    manager.ClearStage(0);
    EXPECT_THAT(analytics_.events,
                ElementsAre(Event("Try", {{"Stage", "Stage 1"}, {"Retention", "Day 0"}}),
                            Event("level_start", {{"level_name", "Stage 1"}}),
                            Event("Clear", {{"Stage", "Stage 0"}, {"Retention", "Day 0"}}),
                            Event("level_end", {{"level_name", "Stage 0"}})));
}

TEST_F(EventsManagerTest, TheRetentionDayCountsFromTheFirstRun) {
    SetLocalNow(Local(2024, 3, 2, 9, 30, 0));
    // Constructing this is enough to record the first-run day; the manager is never handed the
    // object and has to find the day by itself. The clock must stand at 2 March here and move to 5
    // March before the manager is created, which gives day 3.
    Kestavo::Retention firstRun;
    SetLocalNow(Local(2024, 3, 5, 14, 23, 45));

    EventsManager& manager = CreateReadyManager();
    manager.ClearStage(12);
    EXPECT_EQ(manager.retention(), 3);
    ASSERT_FALSE(analytics_.events.empty());
    EXPECT_EQ(analytics_.events.front(),
              Event("Clear", {{"Stage", "Stage 12"}, {"Retention", "Day 3"}}));
}

TEST_F(EventsManagerTest, EveryPaidImpressionIsLoggedWithItsFormatAndPlacement) {
    struct Case {
        const char* what;
        std::string interstitialPlacement;
        std::string rewardedPlacement;
        // A plain function pointer is enough because the lambdas below capture nothing, and their
        // auto parameters are fixed by this signature.
        void (*raise)(engine::RecordingAdMediation&, const engine::AdInfo&);
        std::vector<AnalyticsParameter> parameters;
    };
    // The same info goes to each case, though its last text says "interstitial". The rewarded and
    // banner cases still expect their own format, so the format has to follow from which signal
    // was raised, not from this text.
    const engine::AdInfo info{"unit-7", "network-4", 0.0125, "ignored", "interstitial"};
    const Case cases[] = {
        {"interstitial before any show",
         "IS",
         "RV",
         [](auto& ads, const auto& i) { ads.onInterstitialRevenuePaid.Raise("unit-7", i); },
         {{"ad_platform", "MAX"},
          {"ad_source", "network-4"},
          {"ad_format", "Interstitial"},
          {"ad_placement", "IS"},
          {"currency", "USD"},
          {"value", 0.0125}}},
        {"interstitial after a fever show",
         "fever",
         "RV",
         [](auto& ads, const auto& i) { ads.onInterstitialRevenuePaid.Raise("unit-7", i); },
         {{"ad_platform", "MAX"},
          {"ad_source", "network-4"},
          {"ad_format", "Interstitial"},
          {"ad_placement", "fever"},
          {"currency", "USD"},
          {"value", 0.0125}}},
        {"rewarded",
         "fever",
         "double_gold",
         [](auto& ads, const auto& i) { ads.onRewardedRevenuePaid.Raise("unit-7", i); },
         {{"ad_platform", "MAX"},
          {"ad_source", "network-4"},
          {"ad_format", "Rewarded Video"},
          {"ad_placement", "double_gold"},
          {"currency", "USD"},
          {"value", 0.0125}}},
        {"banner, no placement",
         "fever",
         "double_gold",
         [](auto& ads, const auto& i) { ads.onBannerRevenuePaid.Raise("unit-7", i); },
         {{"ad_platform", "MAX"},
          {"ad_source", "network-4"},
          {"ad_format", "Banner"},
          {"currency", "USD"},
          {"value", 0.0125}}},
    };
    EventsManager& manager = CreateReadyManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One manager serves all the cases, so the previous case's event must go before the list
        // is compared.
        analytics_.events.clear();
        // Set after the manager has subscribed, so the expected values appear only if the
        // placement is read when the revenue arrives. The two differ in each case, which would
        // reveal a mix-up between formats.
        manager.interstitialPlacement = c.interstitialPlacement;
        manager.rewardedPlacement = c.rewardedPlacement;
        c.raise(ads_, info);
        EXPECT_THAT(analytics_.events, ElementsAre(Event("ad_impression", c.parameters)));
    }
}

TEST_F(EventsManagerTest, CustomEventsKeepTheGivenParameterOrder) {
    EventsManager& manager = CreateReadyManager();
    manager.LogCustomEvent("tutorial_done", {});
    // Keys in reverse alphabetical order: a sorted container on the way would put alpha first and
    // fail the comparison.
    manager.LogCustomEvent("shop", {{"zeta", "1"}, {"alpha", "2"}});
    EXPECT_THAT(analytics_.events, ElementsAre(Event("tutorial_done", {}),
                                               Event("shop", {{"zeta", "1"}, {"alpha", "2"}})));
}

TEST_F(EventsManagerTest, AFailedDependencyCheckIsReportedAndNothingIsEverLogged) {
    // Must be set before the manager is created and the frames run, as the check answers from this
    // value.
    analytics_.dependencyStatus = engine::DependencyStatus::UnavailableMissing;
    engine::LogCapture log;
    EventsManager& manager = CreateManager();
    // More frames than the single one the check needs, so a set-up that merely came late would
    // show up below.
    engine_.RunFrames(3, kFrame);

    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Could not resolve all analytics dependencies: unavailable-missing"));
    EXPECT_FALSE(manager.AnalyticsReady());
    manager.TryStage(1);
    manager.ClearStage(1);
    manager.LogCustomEvent("shop", {{"a", "b"}});
    // Raised with no manager listening: an event here would mean it had subscribed in spite of the
    // failed check.
    ads_.onBannerRevenuePaid.Raise("unit", engine::AdInfo{});
    EXPECT_THAT(analytics_.events, IsEmpty());
    EXPECT_EQ(analytics_.userId, "");
    EXPECT_EQ(ads_.onInterstitialRevenuePaid.ListenerCount(), 0u);
}

TEST_F(EventsManagerTest, DesktopAnalyticsFileHoldsTheEventsInOrder) {
    engine::testing::TempDir dir;
    // Replaces the recorder before the manager exists, so events go to the file and analytics_ is
    // not consulted in this test.
    engine_.SetService<engine::Analytics>(
        std::make_unique<engine::DesktopAnalytics>(engine_, dir.Path()));
    EventsManager& manager = CreateManager();
    engine_.Step(kFrame);
    manager.TryStage(4);

    // Read while the engine is still alive, so the events must already be in the file and not wait
    // for shutdown.
    std::ifstream in(dir.Path() / engine::DesktopAnalytics::kFileName);
    std::vector<nlohmann::json> lines;
    // One JSON object per line; parse throws on a malformed or empty line, which fails the test.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    // app_open from the set-up, which is not cleared here, plus the two events of TryStage(4).
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "app_open");
    EXPECT_EQ(lines[1]["event"], "Try");
    // Parameters are an array of name and text pairs, not an object keyed by name, so this
    // comparison also checks their order.
    EXPECT_EQ(lines[1]["params"], nlohmann::json::parse(R"([{"name":"Stage","text":"Stage 4"},
                                                            {"name":"Retention","text":"Day 0"}])"));
    EXPECT_EQ(lines[2]["event"], "level_start");
    for (const auto& line : lines) EXPECT_EQ(line["user"], kUserId);
}

// Uses no fixture, because the fixture would install an analytics service.
TEST(EventsManagerWithoutSdkTest, WarnsAndLogsNothing) {
    engine::Engine engine;
    engine::LogCapture log;
    auto* manager = engine.CreateObject("Managers")->AddComponent<EventsManager>();
    engine.Step(kFrame);
    manager->TryStage(1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "EventsManager: no analytics service installed; nothing is logged"));
    EXPECT_EQ(manager->retention(), 0);
}

// Writes the moments it gets, with the number of the copy it is, e.g. "first#2".
class MomentTrace : public engine::Behaviour {
  public:
    // Static because the scene loader makes the copies and the test holds none of them; the test
    // has to reset both values before it starts.
    static inline std::vector<std::string> trace;
    static inline int made = 0;

    MomentTrace() : copy_(++made) {}

  protected:
    void OnCreate() override { Write("create"); }
    void OnEnable() override { Write("enable"); }
    void OnFirstFrame() override { Write("first"); }

  private:
    // The inner parentheses make a std::string first; without them two C strings would be added,
    // which does not compile.
    void Write(const char* moment) { trace.push_back(moment + ("#" + std::to_string(copy_))); }
    int copy_;
};

TEST_F(EventsManagerTest, AReloadedBootSceneRemovesTheDuplicateManagersWholeObject) {
    Kestavo::RegisterAnalyticsTypes();
    engine::RegisterComponent<MomentTrace>("MomentTrace");
    MomentTrace::trace.clear();
    MomentTrace::made = 0;
    engine::testing::TempDir dir;
    const auto boot = dir.Path() / "boot.json";
    // MomentTrace is listed ahead of EventsManager so that it is already created when the
    // duplicate is noticed, and its trace shows how far the second object got.
    engine::testing::WriteBytes(boot, R"({"objects": [{"name": "Managers", "components": [
        {"type": "MomentTrace"},
        {"type": "EventsManager", "fields": {"interstitialPlacement": "IS_boot"}},
        {"type": "PushManager"}]}]})");
    engine::AddSceneFiles(engine_, {boot});

    ASSERT_TRUE(engine_.LoadScene(0));
    // Without this the second load would take the first object away with its scene, and there
    // would be no duplicate to remove.
    engine_.KeepAcrossSceneLoads(engine_.FindObject("Managers"));
    engine_.Step(kFrame);
    EventsManager* kept = EventsManager::instance.Get();
    PushManager* keptPush = PushManager::instance.Get();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->interstitialPlacement, "IS_boot");

    // Capturing starts after the first load, so the single warning expected below belongs to the
    // reload.
    engine::LogCapture log;
    ASSERT_TRUE(engine_.LoadScene(0));
    engine_.RunFrames(3, kFrame);

    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{
                  "Duplicate EventsManager! Please make sure to keep only one object in the game"});
    EXPECT_EQ(EventsManager::instance.Get(), kept);
    EXPECT_EQ(PushManager::instance.Get(), keptPush);
    std::vector<EventsManager*> managers;
    // Both scenes are gathered into one list: the kept manager sits in the surviving scene, while
    // a leftover duplicate would sit in the active one.
    engine_.SurvivingScene().FindComponents(managers);
    engine_.ActiveScene().FindComponents(managers);
    EXPECT_THAT(managers, ElementsAre(kept));
    std::vector<PushManager*> pushManagers;
    engine_.ActiveScene().FindComponents(pushManagers);
    EXPECT_THAT(pushManagers, IsEmpty()) << "the duplicate's object goes with all it holds";
    // The second copy stops at "create#2": its object is removed before it is enabled or sees a
    // first frame.
    EXPECT_THAT(MomentTrace::trace, ElementsAre("create#1", "enable#1", "first#1", "create#2"));
    int appOpens = 0;
    // The comparison adds 1 for a match and 0 otherwise, counted over both loads since nothing
    // cleared the events.
    for (const auto& event : analytics_.events) appOpens += event.name == "app_open";
    EXPECT_EQ(appOpens, 1) << "the duplicate started no second SDK set-up";
}

}  // namespace
}  // namespace analytics_test
