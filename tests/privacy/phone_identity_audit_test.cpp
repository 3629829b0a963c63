// The privacy audit on a phone's terms, which a desktop cannot give: an Android device that
// answers with an advertising id. The whole game runs in-process (the bot's HeadlessGame, with
// the platform's test doubles: a device whose answers the test sets, an HTTP client that
// records every request, analytics and attribution that record what they are given), so every
// log line, analytics event, SDK call and request is seen. Three stages are played (the
// pacing shows an interstitial at the third clear), and the report is answered 200.
//
// The advertising id may go only into the form's "idfa", and only while tracking is allowed;
// the device id only into "idfv"; the custom user id only into "cuid" and the SDKs' user ids.
// Nothing of any of them, nor of the ad SDK key, reaches a log line or an event parameter.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "publisher/access/accessor.hpp"
#include "publisher/access/pellora.hpp"
#include "tests/privacy/identifier_search.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace privacy::test {
namespace {

constexpr const char* kAdvertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
constexpr const char* kDeviceId = "5f2b8e0c9a7d4e31b6c0f1a2d3e4b5c6";

struct Case {
    const char* name;
    bool trackingAllowed;
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class PhoneIdentityAudit : public ::testing::TestWithParam<Case> {};

bool Mentions(const std::string& text, const std::string& id) {
    return MentionsIdentifier(text, id);
}

TEST_P(PhoneIdentityAudit, TheAdvertisingIdGoesIntoTheFormOnlyAndOnlyWithTracking) {
    engine::LogCapture log;
    bot::HeadlessGame game;
    engine::Engine& e = game.GetEngine();
    auto& device = dynamic_cast<engine::FakeDevice&>(*e.FindService<engine::Device>());
    auto& http = dynamic_cast<engine::FakeHttpClient&>(*e.FindService<engine::HttpClient>());
    device.platformName = "android";
    device.deviceId = kDeviceId;
    device.localeRegion = "DE";
    Kestavo::RegisterPelloraStartupHook();
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    device.AnswerAdvertisingId(kAdvertisingId, GetParam().trackingAllowed, "");

    bot::Session session(game.Runner());
    for (int stage = 0; stage < 3; ++stage) {
        ASSERT_TRUE(session.PlayStage().cleared) << "stage " << stage + 1;
        engine::HttpResult delivered;
        delivered.status = 200;
        while (http.AnswerNext(delivered)) session.Frame();
    }

    const std::string customUserId = Kestavo::Pellora::CustomUserID();
    const std::string sdkKey =
        e.GetService<engine::Config>().GetString(engine::ConfigKey::kAdSdkKey);
    ASSERT_EQ(customUserId.size(), 32u);
    ASSERT_FALSE(sdkKey.empty());
    const std::vector<std::string> ids = {kAdvertisingId, kDeviceId, customUserId, sdkKey};

    // One report, to the publisher's endpoint, the identifiers in their own fields only.
    ASSERT_EQ(http.Requests().size(), 1u);
    const engine::FakeHttpClient::Recorded& report = http.Requests()[0];
    EXPECT_EQ(report.url, Kestavo::Accessor::kPublisherUrl);
    std::vector<std::string> names;
    for (const auto& [name, value] : report.fields) {
        names.push_back(name);
        const std::string owner = value == kAdvertisingId ? "idfa"
                                  : value == kDeviceId    ? "idfv"
                                  : value == customUserId ? "cuid"
                                                          : "";
        if (!owner.empty()) {
            EXPECT_EQ(name, owner) << "an identifier in the wrong field";
            continue;
        }
        for (const std::string& id : ids) {
            EXPECT_FALSE(Mentions(value, id))
                << "form field " << name << " carries a piece of " << id;
        }
    }
    std::vector<std::string> listed = {"cc",   "platform",    "package_name", "cuid",
                                       "idfv", "access_type", "idfa"};
    if (!GetParam().trackingAllowed) listed.pop_back();
    EXPECT_EQ(names, listed);
    if (GetParam().trackingAllowed) {
        EXPECT_NE(std::find(report.fields.begin(), report.fields.end(),
                            std::pair<std::string, std::string>("idfa", kAdvertisingId)),
                  report.fields.end());
    } else {
        EXPECT_FALSE(Mentions(report.body, kAdvertisingId)) << report.body;
    }
    for (const std::string& id : ids) {
        EXPECT_FALSE(Mentions(report.url, id)) << "the URL carries " << id;
    }

    // The log, at every level.
    for (const engine::LogLine& line : log.Lines()) {
        for (const std::string& id : ids) {
            EXPECT_FALSE(Mentions(line.text, id)) << line.level << ": " << line.text;
        }
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[PELLORA] SUCCESSFUL: 200"));

    // Analytics and attribution: the custom user id as their user id, nothing in a parameter.
    const auto& analytics =
        dynamic_cast<engine::RecordingAnalytics&>(*e.FindService<engine::Analytics>());
    const auto& attribution =
        dynamic_cast<engine::RecordingAttribution&>(*e.FindService<engine::Attribution>());
    EXPECT_EQ(analytics.userId, customUserId);
    for (const std::string& given : attribution.customUserIds) EXPECT_EQ(given, customUserId);
    int impressions = 0;
    for (const engine::RecordedAnalyticsEvent& event : analytics.events) {
        impressions += event.name == "ad_impression";
        for (const engine::AnalyticsParameter& p : event.parameters) {
            if (!p.IsText()) continue;
            for (const std::string& id : ids) {
                EXPECT_FALSE(Mentions(p.Text(), id))
                    << "event " << event.name << " parameter " << p.name << " carries " << id;
            }
        }
    }
    EXPECT_GE(impressions, 1) << "an ad was shown and paid for";

    std::cout << "phone audit (" << GetParam().name << "): " << log.Lines().size() << " log lines, "
              << analytics.events.size() << " analytics events, " << http.Requests().size()
              << " HTTP request with " << report.fields.size() << " fields; " << ids.size()
              << " identifiers searched (advertising id, device id, custom user id, ad SDK key)\n";
}

INSTANTIATE_TEST_SUITE_P(Tracking, PhoneIdentityAudit,
                         ::testing::Values(Case{"tracking allowed", true},
                                           Case{"tracking refused", false}),
                         [](const auto& info) {
                             return std::string(info.param.trackingAllowed ? "Allowed" : "Refused");
                         });

}  // namespace
}  // namespace privacy::test
