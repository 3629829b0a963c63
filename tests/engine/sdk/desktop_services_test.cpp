#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/sdk/attribution.hpp"
#include "engine/sdk/haptics.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/sdk/store_review.hpp"
#include "tests/engine/sdk/sdk_test_support.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;

// No frame runs here, so the engine clock stands still. The second heavy impact is counted but
// gives no line, while light and heavy are limited separately and both show.
TEST(DesktopHapticsTest, EachImpactIsCountedAndEachKindLoggedOnceASecondAtMost) {
    Engine engine;
    DesktopHaptics haptics(engine);
    LogCapture log;
    haptics.LightImpact();
    haptics.HeavyImpact();
    haptics.HeavyImpact();
    EXPECT_THAT(log.Texts(LogLevel::Info), ElementsAre("haptic: light", "haptic: heavy"));
    EXPECT_EQ(haptics.Count(HapticImpact::Light), 1);
    EXPECT_EQ(haptics.Count(HapticImpact::Medium), 0);
    EXPECT_EQ(haptics.Count(HapticImpact::Heavy), 2);
}

// A light buzz every frame for 2.5 s at 60 frames a second (food eaten on and on): a line at
// the first frame, then one a second of the engine clock with the buzzes held back since.
TEST(DesktopHapticsTest, ABuzzEveryFrameShowsOnceASecondWithTheCountHeldBack) {
    Engine engine;
    DesktopHaptics haptics(engine);
    LogCapture log;
    std::vector<int64_t> loggedAt;
    for (int frame = 0; frame < 150; ++frame) {
        engine.Step(1.0f / 60.0f);
        // Comparing the log size around the call tells which frames produced a line.
        const size_t before = log.Lines().size();
        haptics.LightImpact();
        if (log.Lines().size() > before) loggedAt.push_back(Time::FrameCount());
    }
    // Sixty steps of 1/60 s make a second, so lines come at frames 1, 61 and 121. Frames 2 to 60
    // hold back 59 buzzes, and so do 62 to 120. The 29 after frame 121 appear in no line but still
    // count towards the 150.
    EXPECT_THAT(loggedAt, ElementsAre(1, 61, 121));
    EXPECT_THAT(log.Texts(LogLevel::Info),
                ElementsAre("haptic: light", "haptic: light (59 more since the last one shown)",
                            "haptic: light (59 more since the last one shown)"));
    EXPECT_EQ(haptics.Count(HapticImpact::Light), 150);
}

TEST(DesktopAttributionTest, RemembersTheLastCustomUserIdAndKeepsItOutOfTheLog) {
    Engine engine;
    DesktopAttribution attribution(engine);
    LogCapture log;
    attribution.SetCustomUserId("player-1");
    attribution.SetCustomUserId("player-2");
    EXPECT_EQ(attribution.CustomUserId(), "player-2");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "attribution: custom user id set"));
    // Searches for the shared prefix of both ids, at every log level, so neither may leak even in
    // part of a longer message.
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("player-"), std::string::npos);
}

// The expected strings give the flow, its code and the frame, in the order the callbacks ran.
struct ReviewCase {
    const char* name;
    bool desktop;
    std::deque<int> requestCodes;  // scripted, for the double
    std::vector<std::string> expected;
};

class StoreReviewFlows : public ::testing::TestWithParam<ReviewCase> {};

// Both services are driven by the same calls, so the double is held to the desktop timing.
TEST_P(StoreReviewFlows, CallbacksComeInTheServicesPhaseOfTheNextFrame) {
    const ReviewCase& c = GetParam();
    Engine engine;
    ServicesWindow window;
    LogCapture log;
    Install<ServicesOpen, ServicesOpen>(engine, window);
    StoreReview* review = nullptr;
    if (c.desktop) {
        review = &Install<StoreReview, DesktopStoreReview>(engine);
    } else {
        auto& scripted = Install<StoreReview, ScriptedStoreReview>(engine);
        scripted.requestCodes = c.requestCodes;
        review = &scripted;
    }
    Install<ServicesClose, ServicesClose>(engine, window);

    std::vector<std::string> calls;
    // Builds a callback that records its flow. The flow pointer is captured by value because it is
    // a parameter of note, which has returned by the time the callback runs; the rest are
    // references to locals that outlive the frames.
    auto note = [&](const char* flow) {
        return [&, flow](int code) {
            EXPECT_TRUE(window.open) << flow << " completed outside the Services phase";
            calls.push_back(std::string(flow) + " " + std::to_string(code) + " in frame " +
                            std::to_string(engine.clock().frame));
            // Launching from the request's callback, as a game does, answers a frame later.
            if (std::string(flow) == "request" && calls.size() == 1) {
                // The size check above lets just the first answered request launch, so two
                // requests lead to one launch.
                review->LaunchReviewFlow([&](int launchCode) {
                    calls.push_back("launch " + std::to_string(launchCode) + " in frame " +
                                    std::to_string(engine.clock().frame));
                });
            }
        };
    };
    review->RequestReviewFlow(note("request"));
    review->RequestReviewFlow(note("request"));
    EXPECT_TRUE(calls.empty()) << "review callbacks never run inside the call";
    // Requests answer in frame 1 and the launch in frame 2; the remaining frames would reveal
    // extra callbacks.
    engine.RunFrames(4, kFrame);
    EXPECT_EQ(calls, c.expected);
    if (c.desktop) {
        EXPECT_THAT(log.Texts(LogLevel::Info),
                    ElementsAre("review: requested", "review: requested", "review: launched"));
    }
}

// With one scripted code, -3 goes to the first request, and the second request and the launch get
// 0. The launch still happens after -3, because the callback doesn't look at the code.
INSTANTIATE_TEST_SUITE_P(
    Services, StoreReviewFlows,
    ::testing::Values(
        ReviewCase{"desktop",
                   true,
                   {},
                   {"request 0 in frame 1", "request 0 in frame 1", "launch 0 in frame 2"}},
        ReviewCase{"scripted_codes",
                   false,
                   {-3},
                   {"request -3 in frame 1", "request 0 in frame 1", "launch 0 in frame 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::test
