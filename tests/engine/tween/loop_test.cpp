// Loops, yo-yo returns, incremental plays and relative end values.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "tests/engine/tween/tween_fixture.hpp"

namespace engine::testing {
namespace {

using TweenLoops = TweenTest;

// The update is counted from the start of the tween. Samples must be in rising order, since the
// test advances by the difference between neighbours.
struct Sample {
    int update;
    float value;
};

struct LoopCase {
    LoopType type;
    int count;
    std::vector<Sample> samples;  // linear 0 -> 1 over 0.1 s: a play is 6 updates
};

TEST_F(TweenLoops, EveryLoopTypePlaysTheGivenNumberOfTimes) {
    // Update 8 is two updates into the second play: 1/3 for restart, 2/3 on the way back for yoyo,
    // 4/3 for incremental. Update 12 belongs to the start of the third play, so a restarting tween
    // shows 0 there, not 1. The last sample of each case must fall on the final update, count
    // times 6, because the checks after the loop expect a finished tween.
    const std::vector<LoopCase> cases = {
        {LoopType::Restart, 3, {{2, 1.0f / 3}, {8, 1.0f / 3}, {12, 0}, {17, 5.0f / 6}, {18, 1}}},
        {LoopType::Yoyo, 3, {{2, 1.0f / 3}, {8, 2.0f / 3}, {12, 0}, {14, 1.0f / 3}, {18, 1}}},
        {LoopType::Yoyo, 2, {{4, 2.0f / 3}, {8, 2.0f / 3}, {12, 0}}},
        {LoopType::Incremental,
         3,
         {{2, 1.0f / 3}, {8, 4.0f / 3}, {12, 2}, {14, 7.0f / 3}, {18, 3}}},
        {LoopType::Restart, 1, {{3, 0.5f}, {6, 1}}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << ", " << c.count << " plays");
        float value = 0;
        Tween tween = Tweens::To(value, 1, 0.1f).SetEase(Ease::Linear).SetLoops(c.count, c.type);
        int update = 0;
        for (const Sample& s : c.samples) {
            Frames(s.update - update);
            update = s.update;
            EXPECT_NEAR(value, s.value, 1e-5f) << "after update " << s.update;
        }
        EXPECT_TRUE(tween.IsComplete());
        EXPECT_EQ(tween.CompletedLoops(), c.count);
        EXPECT_EQ(value, c.samples.back().value) << "the last update writes the end exactly";
    }
}

TEST_F(TweenLoops, OvershootIsCarriedIntoTheNextPlayButNotPastTheEnd) {
    // Each type is paired with the value at the end of its second play; the expectations below
    // count back from it.
    const std::vector<std::pair<LoopType, float>> cases = {{LoopType::Restart, 1.0f},
                                                           {LoopType::Incremental, 2.0f}};
    for (const auto& [type, end] : cases) {
        SCOPED_TRACE(int(type));
        float value = 0;
        Tween tween = Tweens::To(value, 1, 0.1f).SetEase(Ease::Linear).SetLoops(2, type);
        Frames(4, 0.03f);  // 0.12 s: 0.02 s into the second play
        // 0.02 s is a fifth of a play, so the values are 0.2 for restart and 1.2 for incremental.
        // If the overshoot were lost at the turn, the second play would still stand at its start.
        EXPECT_NEAR(value, end - 0.8f, 1e-5f);
        Frames(2, 0.03f);
        EXPECT_NEAR(value, end - 0.2f, 1e-5f);
        Frames(1, 0.03f);  // 0.21 s of 0.2
        EXPECT_TRUE(tween.IsComplete());
        EXPECT_EQ(value, end);
    }
}

TEST_F(TweenLoops, YoyoReturnPlaysTheForwardLegBackwardsInTime) {
    // On these curves the time-reversed leg differs from one eased afresh. With InQuad, the first
    // update of the return must give (5/6)^2 = 0.694, whereas easing the way back anew would give
    // 1 - (1/6)^2 = 0.972.
    for (const Ease ease : {Ease::InQuad, Ease::OutBounce, Ease::InBack}) {
        SCOPED_TRACE(std::string(EaseName(ease)));
        float value = 0;
        Tweens::To(value, 1, 0.1f).SetEase(ease).SetLoops(2, LoopType::Yoyo);
        std::vector<float> forward(7, 0.0f);
        for (int k = 1; k <= 5; ++k) {
            Frames(1);
            forward[k] = value;
        }
        Frames(1);  // the turn
        for (int k = 1; k <= 5; ++k) {
            Frames(1);
            // The turn is update 6, so k updates into the return mirror update 6 - k: the first
            // matches forward[5], the fifth matches forward[1].
            EXPECT_NEAR(value, forward[6 - k], 1e-5f) << k << " updates into the return";
        }
        Frames(1);
        EXPECT_EQ(value, 0.0f);
    }
}

// The start function places the object and returns a tween for a single play. The test adds the
// loops itself, so that all cases run the same three incremental plays.
struct IncrementalCase {
    std::string name;
    std::function<Tween(SceneObject&)> start;
    std::function<void(const SceneObject&)> check;
};

void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(TweenLoops, IncrementalPlaysRepeatTheFirstChangeFromWhereTheLastEnded) {
    // Each end is the start plus three times the first change. Position goes from (1,0,0) by
    // (1,1,0) to (4,3,0), and MoveY from 1 to 4 with x left at 7. The rotations add up to 270
    // degrees, 180 degrees and, for the Euler case, 3 x 120 = 360, which leads back to the initial
    // 10.
    const std::vector<IncrementalCase> cases = {
        {"position",
         [](SceneObject& o) {
             o.SetPosition({1, 0, 0});
             return Tweens::Move(o, {2, 1, 0}, 0.1f);
         },
         [](const SceneObject& o) {
             ExpectNear(o.Position(), {4, 3, 0});
         }},
        {"one axis",
         [](SceneObject& o) {
             o.SetPosition({7, 1, 0});
             return Tweens::MoveY(o, 2, 0.1f);
         },
         [](const SceneObject& o) {
             ExpectNear(o.Position(), {7, 4, 0});
         }},
        {"added rotation",
         [](SceneObject& o) {
             return Tweens::LocalRotate(o, {0, 90, 0}, 0.1f, RotateMode::LocalAxisAdd);
         },
         [](const SceneObject& o) {
             ExpectNear(o.Forward(), {-1, 0, 0});
         }},
        {"shortest rotation",
         [](SceneObject& o) {
             return Tweens::Rotate(o, {0, 60, 0}, 0.1f);
         },
         [](const SceneObject& o) {
             ExpectNear(o.Forward(), {0, 0, -1});
         }},
        {"Euler rotation",
         [](SceneObject& o) {
             o.SetEulerAngles({0, 10, 0});
             return Tweens::Rotate(o, {0, 130, 0}, 0.1f, RotateMode::FastBeyond360);
         },
         [](const SceneObject& o) { EXPECT_NEAR(o.EulerAngles().y, 10.0f, 1e-3f); }},
    };
    for (const IncrementalCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = Object(c.name);
        Tween tween = c.start(o).SetLoops(3, LoopType::Incremental);
        Frames(18);
        EXPECT_TRUE(tween.IsComplete());
        c.check(o);
    }
}

// The float is passed by reference because the tween keeps writing to the test's variable after
// start has returned. Cases that move an object ignore it.
struct RelativeCase {
    std::string name;
    std::function<Tween(SceneObject&, float&)> start;
    std::function<void(const SceneObject&, float)> check;
};

TEST_F(TweenLoops, RelativeEndIsStartPlusTheGivenValue) {
    // The numbers are chosen so that an absolute reading would fail: MoveX by 3 from 2 must end at
    // 5, the float at 4 + 3 = 7, and the rotation at 30 + 90 = 120 degrees.
    const std::vector<RelativeCase> cases = {
        {"one axis",
         [](SceneObject& o, float&) {
             o.SetPosition({2, 5, 0});
             return Tweens::MoveX(o, 3, 0.1f);
         },
         [](const SceneObject& o, float) {
             ExpectNear(o.Position(), {5, 5, 0});
         }},
        {"position",
         [](SceneObject& o, float&) {
             o.SetPosition({1, 1, 1});
             return Tweens::Move(o, {1, 0, -1}, 0.1f);
         },
         [](const SceneObject& o, float) {
             ExpectNear(o.Position(), {2, 1, 0});
         }},
        {"scale", [](SceneObject& o, float&) { return Tweens::Scale(o, 0.5f, 0.1f); },
         [](const SceneObject& o, float) {
             ExpectNear(o.LocalScale(), {1.5f, 1.5f, 1.5f});
         }},
        {"float",
         [](SceneObject&, float& v) {
             v = 4;
             return Tweens::To(v, 3, 0.1f);
         },
         [](const SceneObject&, float v) { EXPECT_EQ(v, 7.0f); }},
        {"rotation",
         [](SceneObject& o, float&) {
             o.SetEulerAngles({0, 30, 0});
             return Tweens::Rotate(o, {0, 90, 0}, 0.1f);
         },
         [](const SceneObject& o, float) { EXPECT_NEAR(o.EulerAngles().y, 120.0f, 1e-3f); }},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = Object(c.name);
        float value = 0;
        // SetRelative comes after the tween was made but before its first frame, so the end has to
        // be worked out later than creation.
        Tween tween = c.start(o, value).SetRelative();
        Frames(6);
        EXPECT_TRUE(tween.IsComplete());
        c.check(o, value);
    }
}

TEST_F(TweenLoops, RelativeEndFollowsTheStartReadAfterTheDelay) {
    SceneObject& o = Object();
    Tween tween = Tweens::MoveX(o, 3, 0.1f).SetRelative().SetDelay(0.05f);
    Frames(1);
    // The object moves while the delay of three frames is still running. The start must be read
    // when play begins, which gives 10 + 3 = 13. One frame before the move and eight after it
    // cover the delay and the six updates of the play.
    o.SetPosition({10, 0, 0});
    Frames(8);
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(o.Position().x, 13.0f);
}

TEST_F(TweenLoops, ALoopCountOfZeroIsLoggedAndPlaysOnce) {
    // Must exist before SetLoops is called, since the warning is logged during that call.
    LogCapture log;
    float value = 0;
    Tween tween = Tweens::To(value, 1, 0.1f).SetLoops(0);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Tween.SetLoops: count 0 would never play; using 1"));
    Frames(6);
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(tween.CompletedLoops(), 1);
}

}  // namespace
}  // namespace engine::testing
