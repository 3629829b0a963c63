#include "engine/render/dynamic_resolution.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Frame gaps as a browser at 60 Hz shows them: on time, or one, two, three displays late.
constexpr double kOnTime = 1.0 / 60;
constexpr double kOneLate = 2.0 / 60;
constexpr double kFifteenFps = 4.0 / 60;
constexpr int kWindow = 30;  // DynamicResolutionOptions' default

// Feeds `frames` frames of `seconds` each; the scale after each one.
std::vector<float> Feed(DynamicResolution& resolution, double seconds, int frames) {
    std::vector<float> scales;
    for (int i = 0; i < frames; ++i) {
        resolution.AddFrame(seconds);
        scales.push_back(resolution.Scale());
    }
    return scales;
}

// `windows` windows whose first `late` frames are `lateSeconds` long, the rest on time.
void FeedWindows(DynamicResolution& resolution, int windows, int late = 0,
                 double lateSeconds = kOneLate) {
    for (int w = 0; w < windows; ++w) {
        Feed(resolution, lateSeconds, late);
        Feed(resolution, kOnTime, kWindow - late);
    }
}

TEST(DynamicResolution, LevelsRunFromTheTopToTheFloorEachAboutTheAreaBelowTheOneAbove) {
    const std::vector<float> expected{1.0f, 0.8367f, 0.7f, 0.5857f, 0.5f};
    DynamicResolution walker;
    ASSERT_EQ(walker.LevelCount(), 5);
    for (int level = 0; level < walker.LevelCount(); ++level) {
        EXPECT_NEAR(walker.Scale(), expected[level], 1e-3) << "level " << level;
        FeedWindows(walker, 1, kWindow, kOneLate * 0.7);  // late, but by less than a level needs
    }
    EXPECT_EQ(walker.Level(), walker.LevelCount() - 1);
    EXPECT_FLOAT_EQ(walker.Scale(), 0.5f);
}

TEST(DynamicResolution, FramesOnTimeKeepTheFullScale) {
    DynamicResolution resolution;
    const std::vector<float> scales = Feed(resolution, kOnTime, 20 * kWindow);
    for (float s : scales) ASSERT_EQ(s, 1.0f);
    EXPECT_EQ(resolution.Changes(), 0);
}

TEST(DynamicResolution, IsJudgedOnlyAtTheEndOfAWindow) {
    DynamicResolution resolution;
    const std::vector<float> scales = Feed(resolution, kOneLate, kWindow);
    for (int i = 0; i + 1 < kWindow; ++i) ASSERT_EQ(scales[i], 1.0f) << "frame " << i;
    EXPECT_LT(scales.back(), 1.0f);
    EXPECT_EQ(resolution.Changes(), 1);
}

// How far one slow window takes the scale down from the top: the pixels shrink by the budget
// over the window's median, by one level at least.
struct SlowWindow {
    const char* what;
    double seconds;
    int expectedLevel;
};

class DynamicResolutionDrop : public testing::TestWithParam<SlowWindow> {};

TEST_P(DynamicResolutionDrop, FollowsTheMedianOfTheWindow) {
    DynamicResolution resolution;
    Feed(resolution, GetParam().seconds, kWindow);
    EXPECT_EQ(resolution.Level(), GetParam().expectedLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DynamicResolutionDrop,
    testing::Values(
        // 22 ms: late, but 0.87 of the pixels would do: one level (0.84, 0.7 of the pixels).
        SlowWindow{"a little late", 0.022, 1},
        // 33 ms: half the pixels are needed, 0.707 of the side: the level at 0.7.
        SlowWindow{"at 30 frames a second", kOneLate, 2},
        // 67 ms: a quarter of the pixels, half the side: the floor.
        SlowWindow{"at 15 frames a second", kFifteenFps, 4},
        // Slower still: the floor, never below it.
        SlowWindow{"at 5 frames a second", 0.2, 4}),
    [](const testing::TestParamInfo<SlowWindow>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST(DynamicResolution, AFewStallsInAWindowLeaveTheScaleAlone) {
    DynamicResolution resolution;
    FeedWindows(resolution, 10, 3, 0.1);  // 3 of 30 frames stalled: 10 %, not more
    EXPECT_EQ(resolution.Scale(), 1.0f);
    FeedWindows(resolution, 1, 4, 0.1);  // 4 of 30: too slow
    EXPECT_LT(resolution.Scale(), 1.0f);
}

TEST(DynamicResolution, StepsUpOneLevelAfterTwoWindowsOnTimeInARow) {
    DynamicResolution resolution;
    Feed(resolution, kFifteenFps, kWindow);
    ASSERT_EQ(resolution.Level(), 4);
    FeedWindows(resolution, 1);
    EXPECT_EQ(resolution.Level(), 4) << "one window on time is not enough";
    FeedWindows(resolution, 1);
    EXPECT_EQ(resolution.Level(), 3);
    FeedWindows(resolution, 6);
    EXPECT_EQ(resolution.Level(), 0);
    EXPECT_EQ(resolution.Scale(), 1.0f);
    FeedWindows(resolution, 4);
    EXPECT_EQ(resolution.Scale(), 1.0f) << "never above the top";
}

TEST(DynamicResolution, AWindowWithALateFrameBreaksTheRunOnTime) {
    DynamicResolution resolution;
    Feed(resolution, kOneLate, kWindow);
    const int dropped = resolution.Level();
    FeedWindows(resolution, 1);
    FeedWindows(resolution, 1, 1);  // one late frame: neither slow nor on time
    FeedWindows(resolution, 1);
    EXPECT_EQ(resolution.Level(), dropped) << "the run on time started again";
    FeedWindows(resolution, 1);
    EXPECT_EQ(resolution.Level(), dropped - 1);
}

TEST(DynamicResolution, AStepUpThatFailsWaitsTwiceAsLongBeforeTheNextTry) {
    // A device that holds level 2 but not level 1: frames are on time at 0.7, late at 0.84.
    DynamicResolution resolution;
    Feed(resolution, kOneLate, kWindow);
    ASSERT_EQ(resolution.Level(), 2);
    std::vector<int> windowsBeforeEachTry;
    int windows = 0;
    for (int w = 0; w < 200 && windowsBeforeEachTry.size() < 5; ++w) {
        const bool atLevelOne = resolution.Level() == 1;
        FeedWindows(resolution, 1, atLevelOne ? kWindow : 0, 0.022);
        ++windows;
        if (!atLevelOne && resolution.Level() == 1) {
            windowsBeforeEachTry.push_back(windows);
            windows = 0;
        }
        ASSERT_GE(resolution.Level(), 1);
        ASSERT_LE(resolution.Level(), 2);
    }
    // Each failed try costs its own window at level 1 and a drop back to level 2.
    EXPECT_EQ(windowsBeforeEachTry, (std::vector<int>{2, 5, 9, 17, 33}));
}

TEST(DynamicResolution, AFailedStepUpSlowsOnlyTheClimbIntoThatLevel) {
    // Level 1 cannot be held: tried and failed twice, its next try waits 8 windows...
    DynamicResolution resolution;
    Feed(resolution, kOneLate, kWindow);
    ASSERT_EQ(resolution.Level(), 2);
    for (int tries = 0; tries < 2; ++tries) {
        while (resolution.Level() == 2) FeedWindows(resolution, 1);
        FeedWindows(resolution, 1, kWindow, 0.022);
        ASSERT_EQ(resolution.Level(), 2);
    }
    // ... while from the floor, the levels below it are climbed two windows each.
    Feed(resolution, kFifteenFps, kWindow);
    ASSERT_EQ(resolution.Level(), 4);
    FeedWindows(resolution, 4);
    EXPECT_EQ(resolution.Level(), 2);
    FeedWindows(resolution, 7);
    EXPECT_EQ(resolution.Level(), 2);
    FeedWindows(resolution, 1);
    EXPECT_EQ(resolution.Level(), 1);
}

TEST(DynamicResolution, TheWaitIsCappedAndAHeldStepKeepsIt) {
    DynamicResolutionOptions options;
    options.maxUpWindows = 4;
    DynamicResolution resolution(options);
    Feed(resolution, kOneLate, kWindow);
    ASSERT_EQ(resolution.Level(), 2);
    for (int tries = 0; tries < 4; ++tries) {
        while (resolution.Level() == 2) FeedWindows(resolution, 1);
        FeedWindows(resolution, 1, kWindow, 0.022);  // level 1 is too slow
        ASSERT_EQ(resolution.Level(), 2);
    }
    FeedWindows(resolution, 3);
    EXPECT_EQ(resolution.Level(), 2);
    FeedWindows(resolution, 1);
    EXPECT_EQ(resolution.Level(), 1) << "after the capped wait of 4 windows";
}

TEST(DynamicResolution, OptionsSetTheFloorTheTopAndTheWindow) {
    DynamicResolutionOptions options;
    options.maxScale = 0.8f;
    options.minScale = 0.6f;
    options.windowFrames = 10;
    DynamicResolution resolution(options);
    EXPECT_FLOAT_EQ(resolution.Scale(), 0.8f);
    Feed(resolution, 1.0, 9);
    EXPECT_FLOAT_EQ(resolution.Scale(), 0.8f);
    Feed(resolution, 1.0, 1);
    EXPECT_FLOAT_EQ(resolution.Scale(), 0.6f);
    EXPECT_EQ(resolution.Changes(), 1);
    Feed(resolution, 1.0, 50);
    EXPECT_FLOAT_EQ(resolution.Scale(), 0.6f);
    EXPECT_EQ(resolution.Changes(), 1) << "at the floor nothing changes";
}

TEST(DynamicResolution, ALevelAreaOfOneKeepsTheTopAlone) {
    DynamicResolutionOptions options;
    options.levelArea = 1.0f;
    DynamicResolution resolution(options);
    EXPECT_EQ(resolution.LevelCount(), 1);
    Feed(resolution, 1.0, 3 * kWindow);
    EXPECT_EQ(resolution.Scale(), 1.0f);
}

TEST(DynamicResolution, AScaleSplitsIntoTheCanvasAndTheWorldAtTheWorldsFloor) {
    struct Case {
        float scale;
        double pixelRatio;
        float worldScale;
    };
    for (const Case& c : std::vector<Case>{{1.0f, 2.0, 1.0f},
                                           {0.7f, 2.0, 0.7f},
                                           {0.5f, 2.0, 0.5f},
                                           {0.49f, 1.0, 0.98f},
                                           {0.25f, 1.0, 0.5f}}) {
        const ResolutionSplit split = SplitResolution(c.scale, 2.0, 0.5f);
        EXPECT_EQ(split.pixelRatio, c.pixelRatio) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(split.worldScale, c.worldScale) << "scale " << c.scale;
    }
}

TEST(DynamicResolution, AFloorOfAQuarterGoesOnDownPastTheWorldsFloor) {
    DynamicResolution resolution(DynamicResolutionOptions{.minScale = 0.25f});
    EXPECT_EQ(resolution.LevelCount(), 9);
    Feed(resolution, 0.5, kWindow);  // 2 frames a second: a sixth of the side is needed
    EXPECT_FLOAT_EQ(resolution.Scale(), 0.25f);
}

}  // namespace
}  // namespace engine
