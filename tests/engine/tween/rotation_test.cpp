// The three ways a rotation tween can turn an object.

#include <vector>

#include "engine/math/rotation.hpp"
#include "tests/engine/tween/tween_fixture.hpp"

namespace engine::testing {
namespace {

using TweenRotation = TweenTest;

// Rotated axes come out of float arithmetic, so each component gets a small tolerance instead of
// an exact comparison.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

struct TurnCase {
    float startYaw;
    float targetYaw;
    RotateMode mode;
    bool local;  // under a parent turned by 40 degrees
    // Signed degrees summed over all frames. FastBeyond360 covers the plain difference, -195 - 165
    // = -360, while Fast takes the short way: 10 to 350 is -20, and 165 to -195 is the same
    // heading, so 0.
    float totalTurn;
    float endYaw;
};

TEST_F(TweenRotation, TurnsTheWayItsModeSays) {
    const std::vector<TurnCase> cases = {
        // the statue: numeric Euler angles make one full turn and end where they started
        {165, -195, RotateMode::FastBeyond360, false, -360, 165},
        {165, -195, RotateMode::FastBeyond360, true, -360, 165},
        {165, -195, RotateMode::Fast, false, 0, 165},
        {10, 350, RotateMode::Fast, false, -20, 350},
        {350, 10, RotateMode::Fast, true, 20, 10},
        {10, 350, RotateMode::FastBeyond360, false, 340, 350},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.startYaw << " -> " << c.targetYaw << " mode "
                                          << int(c.mode) << (c.local ? " local" : " world"));
        SceneObject& parent = Object("parent");
        parent.SetEulerAngles({0, 40, 0});
        SceneObject& statue = *engine.CreateObject("statue", c.local ? &parent : nullptr);
        // Yaw is read in the space the tween works in; under the turned parent a world yaw would
        // be 40 degrees off the local one.
        auto yaw = [&] { return (c.local ? statue.LocalEulerAngles() : statue.EulerAngles()).y; };
        c.local ? statue.SetLocalEulerAngles({0, c.startYaw, 0})
                : statue.SetEulerAngles({0, c.startYaw, 0});
        Tween tween = c.local ? Tweens::LocalRotate(statue, {0, c.targetYaw, 0}, 1.0f, c.mode)
                              : Tweens::Rotate(statue, {0, c.targetYaw, 0}, 1.0f, c.mode);
        tween.SetEase(Ease::Linear);
        float turned = 0;
        float last = yaw();
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            // Start and end yaw alone cannot tell a full turn from none, so the turn is summed
            // frame by frame. The largest step is 360 / 60 = 6 degrees, far below the 180 at which
            // a shortest difference becomes ambiguous.
            turned += DeltaAngle(last, yaw());
            last = yaw();
        }
        EXPECT_TRUE(tween.IsComplete());
        EXPECT_NEAR(turned, c.totalTurn, 1e-2f);
        // Going through DeltaAngle accepts an equivalent angle, such as -10 for 350.
        EXPECT_NEAR(DeltaAngle(yaw(), c.endYaw), 0.0f, 1e-3f);
    }
}

TEST_F(TweenRotation, LocalAxisAddTurnsAboutTheObjectsOwnAxes) {
    SceneObject& o = Object();
    o.SetEulerAngles({0, 90, 0});  // facing +x, its own right axis is -z
    // Pitching by 90 about its own right axis swings forward from +x down to -y and leaves right
    // where it was.
    Tweens::Rotate(o, {90, 0, 0}, 0.1f, RotateMode::LocalAxisAdd);
    Frames(6);
    ExpectNear(o.Forward(), {0, -1, 0});
    ExpectNear(o.Right(), {0, 0, -1});  // a world pitch would have left it at +x
}

TEST_F(TweenRotation, LocalAxisAddGoesBeyondAWholeTurn) {
    SceneObject& o = Object();
    Tween tween =
        Tweens::LocalRotate(o, {0, 720, 0}, 1.0f, RotateMode::LocalAxisAdd).SetEase(Ease::Linear);
    float turned = 0;
    float last = o.EulerAngles().y;
    for (int i = 1; i <= 60; ++i) {
        Frames(1);
        turned += DeltaAngle(last, o.EulerAngles().y);
        last = o.EulerAngles().y;
        // At 720 / 60 = 12 degrees a frame, frame 15 has turned 180 degrees and faces backwards.
        if (i == 15) ExpectNear(o.Forward(), {0, 0, -1});
    }
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_NEAR(turned, 720.0f, 1e-2f);
    ExpectNear(o.Forward(), {0, 0, 1});
}

}  // namespace
}  // namespace engine::testing
