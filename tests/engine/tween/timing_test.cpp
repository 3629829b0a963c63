// When tweens advance, start, end and how they follow the clocks.

#include <cmath>
#include <vector>

#include "engine/core/routine.hpp"
#include "engine/core/time.hpp"
#include "tests/engine/tween/tween_fixture.hpp"

namespace engine::testing {
namespace {

using TweenTiming = TweenTest;

TEST_F(TweenTiming, FirstAdvancesInTheFrameAfterItWasCreated) {
    float before = 0;
    Tweens::To(before, 1, 0.1f).SetEase(Ease::Linear);
    EXPECT_EQ(before, 0.0f) << "creation alone must not write";

    // Made by a script during frame 1, before the Tweens phase of that same frame.
    float during = 0;
    Tween madeInFrame;
    auto* script = Object("script").AddComponent<Script>();
    script->onFrame = [&] {
        if (madeInFrame == Tween{}) madeInFrame = Tweens::To(during, 1, 0.1f).SetEase(Ease::Linear);
    };

    Frames(1);
    EXPECT_NEAR(before, 1.0f / 6, 1e-6f) << "made before frame 1, so frame 1 advances it";
    EXPECT_EQ(during, 0.0f) << "made in frame 1, so it first moves in frame 2";
    EXPECT_EQ(madeInFrame.Elapsed(), 0.0f);
    Frames(1);
    EXPECT_NEAR(during, 1.0f / 6, 1e-6f);
}

struct CompletionCase {
    float duration;
    float frameTime;
    int completingUpdate;
    float delay = 0;
};

TEST_F(TweenTiming, CompletesInTheUpdateWhereItsTimeIsUpDespiteRounding) {
    const std::vector<CompletionCase> cases = {
        {0.1f, 1.0f / 60, 6},
        {0.5f, 1.0f / 30, 15},
        {0.05f, 1.0f / 60, 3},
        {1.0f, 0.02f, 50},
        {0.3f, 0.1f, 3},
        {0.25f, 0.1f, 3},  // 0.3 s elapsed: the last update lands past the end, never beyond it
        {0.0f, 1.0f / 60, 1},
        {0.0f, 1.0f / 60, 3, 0.05f},  // zero duration: done in the update the delay ends
        {0.1f, 1.0f / 60, 9, 0.05f},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.duration << " s after " << c.delay << " s at frames of " << c.frameTime);
        float value = 0;
        Tween tween = Tweens::To(value, 4, c.duration).SetEase(Ease::Linear).SetDelay(c.delay);
        Frames(c.completingUpdate - 1, c.frameTime);
        EXPECT_TRUE(tween.IsActive());
        EXPECT_FALSE(tween.IsComplete());
        EXPECT_NE(value, 4.0f);
        Frames(1, c.frameTime);
        EXPECT_TRUE(tween.IsComplete());
        EXPECT_FALSE(tween.IsActive());
        EXPECT_EQ(value, 4.0f);
    }
}

TEST_F(TweenTiming, StartValueIsReadWhenTheDelayIsOver) {
    float value = 0;
    int plays = 0;
    Tween tween =
        Tweens::To(value, 10, 0.1f).SetEase(Ease::Linear).SetDelay(0.05f).OnPlay([&] { ++plays; });
    Frames(2);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_FALSE(tween.IsPlaying());
    EXPECT_EQ(tween.Elapsed(), 0.0f);
    value = 5;  // moved by someone else while the tween waits

    Frames(1);  // 0.05 s: the delay is over in this update
    EXPECT_TRUE(tween.IsPlaying());
    EXPECT_EQ(plays, 1);
    EXPECT_NEAR(value, 5.0f, 1e-5f);
    Frames(3);
    EXPECT_NEAR(value, 7.5f, 1e-4f) << "halfway from the value read at the start";
    Frames(2);
    EXPECT_TRUE(tween.IsPlaying());
    Frames(1);  // 0.05 s + 0.1 s
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(plays, 1);
}

TEST_F(TweenTiming, DelayOvershootCountsTowardsThePlay) {
    float value = 0;
    Tween tween = Tweens::To(value, 1, 0.2f).SetEase(Ease::Linear).SetDelay(0.15f);
    Frames(2, 0.1f);  // 0.2 s: the delay ended 0.05 s ago
    EXPECT_NEAR(value, 0.25f, 1e-5f);
    Frames(1, 0.1f);
    EXPECT_NEAR(value, 0.75f, 1e-5f);
    Frames(1, 0.1f);
    EXPECT_TRUE(tween.IsComplete());
}

Routine WaitThenLook(float seconds, const Tween* tween, bool* tweenDone, int64_t* frame) {
    co_await WaitSeconds{seconds};
    *tweenDone = tween->IsComplete();
    *frame = Time::FrameCount();
}

TEST_F(TweenTiming, TweenEndsBeforeARoutineWaitOfEqualLength) {
    float value = 0;
    const Tween tween = Tweens::To(value, 1, 0.1f);
    bool tweenDone = false;
    int64_t resumedIn = 0;
    engine.StartHostRoutine(WaitThenLook(0.1f, &tween, &tweenDone, &resumedIn));
    Frames(10);
    EXPECT_EQ(resumedIn, 6);
    EXPECT_TRUE(tweenDone) << "the tween phase runs before routines resume";
}

TEST_F(TweenTiming, TimeScaleZeroFreezesScaledTweensOnly) {
    float scaled = 0;
    float unscaled = 0;
    Tween scaledTween = Tweens::To(scaled, 1, 0.1f).SetEase(Ease::Linear);
    Tween unscaledTween = Tweens::To(unscaled, 1, 0.1f).SetEase(Ease::Linear).SetUpdate(true);
    Frames(3);
    Time::SetScale(0);
    Frames(30);
    EXPECT_NEAR(scaled, 0.5f, 1e-5f);
    EXPECT_TRUE(scaledTween.IsPlaying());
    EXPECT_TRUE(unscaledTween.IsComplete());
    EXPECT_EQ(unscaled, 1.0f);
    Time::SetScale(2);
    Frames(1);  // one frame of 1/30 s
    EXPECT_NEAR(scaled, 0.5f + 2.0f / 6, 1e-5f);
}

TEST_F(TweenTiming, DelaysWaitInTheirOwnTime) {
    float value = 0;
    Tween tween = Tweens::To(value, 1, 0.1f).SetDelay(0.1f).SetUpdate(true);
    Time::SetScale(0);
    Frames(12);
    EXPECT_TRUE(tween.IsComplete()) << "an unscaled tween's delay passes at time scale 0";
}

struct HugeStepCase {
    int loops;
    LoopType type;
    bool completes;
    int completedLoops;
    float value;  // 0 to 1 per play, linear, after one step of 50 s
};

TEST_F(TweenTiming, OneHugeStepFinishesAtMostOnePlayOfAnEndlessTween) {
    engine.clock().maximumDelta = 100;
    const std::vector<HugeStepCase> cases = {
        // 50 s is 500 plays: an endless tween counts one and keeps the phase (0.05 s in)
        {-1, LoopType::Incremental, false, 1, 1.5f},
        {-1, LoopType::Restart, false, 1, 0.5f},
        {-1, LoopType::Yoyo, false, 1, 0.5f},
        // a finite tween catches up and lands on its final value
        {3, LoopType::Incremental, true, 3, 3.0f},
        {4, LoopType::Yoyo, true, 4, 0.0f},
    };
    for (const HugeStepCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.loops << " plays, type " << int(c.type));
        float value = 0;
        Tween tween = Tweens::To(value, 1, 0.1f).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
        Frames(1);
        Frames(1, 49.95f - kFrame);  // 49.95 s in all: 499.5 plays
        EXPECT_EQ(tween.CompletedLoops(), c.completedLoops);
        EXPECT_EQ(tween.IsComplete(), c.completes);
        EXPECT_NEAR(value, c.value, 1e-3f);
        tween.Kill();
    }
}

}  // namespace
}  // namespace engine::testing
