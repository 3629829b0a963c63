/*
 * Checks a pointer that plays back a queued script. Commands such as Press and DragTo append
 * frames, Sample() takes one frame off the front, and once the queue is empty it keeps returning
 * the last state. Pending() counts the frames left, while EndState() tells where the script will
 * finish before those frames are sampled.
 */
#include "engine/input/pointer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/log/log.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;

std::vector<PointerSample> SampleAll(ScriptedPointer& pointer, int frames) {
    std::vector<PointerSample> out;
    for (int i = 0; i < frames; ++i) out.push_back(pointer.Sample());
    return out;
}

TEST(InputScriptedPointer, CommandsQueueOneFrameEachAndTheLastStateRepeats) {
    ScriptedPointer p;
    p.Press({10, 20});
    p.MoveTo({30, 20});
    p.Hold(1);
    p.Release();
    p.MoveTo({50, 60});
    EXPECT_EQ(p.Pending(), 5);

    // Seven samples from five queued frames: the last two find the queue empty and repeat the
    // released state at {50, 60}.
    EXPECT_THAT(SampleAll(p, 7),
                ElementsAre(PointerSample{true, {10, 20}}, PointerSample{true, {30, 20}},
                            PointerSample{true, {30, 20}}, PointerSample{false, {30, 20}},
                            PointerSample{false, {50, 60}}, PointerSample{false, {50, 60}},
                            PointerSample{false, {50, 60}}));
}

TEST(InputScriptedPointer, DragToStepsEvenlyAndEndsExactlyOnTheTarget) {
    ScriptedPointer p;
    p.Press({0, 0});
    p.DragTo({0.3f, 60}, 3);
    // Takes off the Press frame, so that drag[0] is the first of the three drag steps.
    p.Sample();

    const std::vector<PointerSample> drag = SampleAll(p, 3);
    EXPECT_TRUE(drag[0].pressed && drag[1].pressed && drag[2].pressed);
    EXPECT_FLOAT_EQ(drag[0].position.x, 0.1f);
    EXPECT_FLOAT_EQ(drag[0].position.y, 20);
    EXPECT_FLOAT_EQ(drag[1].position.y, 40);
    EXPECT_EQ(drag[2].position, Vec2(0.3f, 60));
}

TEST(InputScriptedPointer, DragFromAReleasedPointerPressesOnItsFirstFrame) {
    ScriptedPointer p;
    p.MoveTo({100, 0});
    // The drag starts where the queue ends, at {100, 0}, though nothing has been sampled yet:
    // steps of (300 - 100) / 2 give x = 200, then 300.
    p.DragTo({300, 0}, 2);
    EXPECT_THAT(SampleAll(p, 3),
                ElementsAre(PointerSample{false, {100, 0}}, PointerSample{true, {200, 0}},
                            PointerSample{true, {300, 0}}));
}

TEST(InputScriptedPointer, BadFrameCountsWarnAndQueueTheNearestSensibleScript) {
    LogCapture log;
    ScriptedPointer p;
    p.Hold(-2);
    EXPECT_EQ(p.Pending(), 0);
    p.DragTo({5, 5}, 0);
    // A count of 0 becomes a one-frame drag that lands pressed on the target.
    EXPECT_EQ(p.Pending(), 1);
    EXPECT_EQ(p.EndState(), (PointerSample{true, {5, 5}}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "scripted pointer: Hold(-2) needs a frame count of 0 or more; "
                             "nothing queued"));
}

}  // namespace
}  // namespace engine
