#include <gtest/gtest.h>

#include "engine/bootstrap/app_clocks.hpp"
#include "engine/core/engine.hpp"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A wait on the outside world follows the outside clock, whatever the frames' times say.
TEST(OutsideClock, CallAfterRealSecondsWaitsOnItFromTheNextFrameOn) {
    Engine engine;
    double outside = 10.0;
    engine.SetOutsideClock([&] { return outside; });
    int calls = 0;
    engine.CallAfterRealSeconds(1.0, [&] { ++calls; });
    engine.RunFrames(600, kFrame);  // 10 s of frames, no outside time
    EXPECT_EQ(calls, 0);
    outside = 10.999;
    engine.Step(kFrame);
    EXPECT_EQ(calls, 0);
    outside = 11.0;
    EXPECT_EQ(calls, 0);  // read in the frame, not when the clock moves
    engine.Step(kFrame);
    EXPECT_EQ(calls, 1);
    engine.RunFrames(10, kFrame);
    EXPECT_EQ(calls, 1);
}

// Headless, the game's real time stays the sum of the frame times (deterministic) while a
// five-second wait on the outside world is not over after 20 s of frames simulated at once
// (which take a few milliseconds of real time, or well under five seconds on a slow runner).
TEST(AppClocks, HeadlessFramesKeepSimulatedRealTimeButOutsideWaitsTakeRealSeconds) {
    Engine engine;
    InstallAppClocks(engine, AppFrames::Headless);
    int calls = 0;
    engine.CallAfterRealSeconds(5.0, [&] { ++calls; });
    engine.RunFrames(1200, kFrame);
    EXPECT_NEAR(engine.clock().realTime, 20.0, 1e-3);
    EXPECT_EQ(calls, 0);
}

TEST(AppClocks, WithAWindowRealTimeIsTheMonotonicClock) {
    Engine engine;
    InstallAppClocks(engine, AppFrames::Windowed);
    engine.RunFrames(1200, kFrame);
    EXPECT_LT(engine.clock().realTime, 10.0);
    EXPECT_GE(engine.clock().realTime, 0.0);
}

}  // namespace
}  // namespace engine
