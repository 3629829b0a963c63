/*
 * Feeds a throttle timed lines and checks what a log capture receives; each time is passed in by
 * the test, so nothing waits on a real clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/log/log.hpp"
#include "engine/log/log_throttle.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;

struct Written {
    double at;
    const char* text;
};

// The lines a one-second throttle lets through from `lines`, in order.
std::vector<std::string> Through(const std::vector<Written>& lines) {
    LogThrottle throttle(1.0);
    LogCapture log;
    for (const Written& w : lines) throttle.Write(LogLevel::Info, w.text, w.at);
    return log.Texts(LogLevel::Info);
}

TEST(LogThrottle, ARepeatWithinTheIntervalIsHeldBackAndCountedOnTheNextLine) {
    // The gap from 0.0 to 1.0 equals the interval, which is enough to show the line; its suffix
    // counts the two held at 0.2 and 0.99.
    EXPECT_THAT(Through({{0.0, "a"}, {0.2, "a"}, {0.99, "a"}, {1.0, "a"}}),
                ElementsAre("a", "a (2 more since the last one shown)"));
}

TEST(LogThrottle, TheIntervalStartsAgainAtEachLineShown) {
    // 2.4 is only 0.9 after the line shown at 1.5, so it is held, though fixed one-second slots
    // would have let it through.
    EXPECT_THAT(Through({{0.0, "a"}, {1.5, "a"}, {2.4, "a"}, {2.6, "a"}}),
                ElementsAre("a", "a", "a (1 more since the last one shown)"));
}

TEST(LogThrottle, DifferentTextsAreThrottledApart) {
    // The "b" held at 0.3 is not added to the count for "a", and never shows up because no later
    // "b" carries it.
    EXPECT_THAT(Through({{0.0, "a"}, {0.1, "b"}, {0.2, "a"}, {0.3, "b"}, {1.05, "a"}}),
                ElementsAre("a", "b", "a (1 more since the last one shown)"));
}

TEST(LogThrottle, KeepsTheLevelAndSaysWhetherItWrote) {
    LogThrottle throttle(1.0);
    LogCapture log;
    EXPECT_TRUE(throttle.Write(LogLevel::Warning, "w", 5.0));
    EXPECT_FALSE(throttle.Write(LogLevel::Warning, "w", 5.5));
    EXPECT_TRUE(throttle.Write(LogLevel::Warning, "w", 6.0));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(log.Count(LogLevel::Info), 0);
}

}  // namespace
}  // namespace engine
