// Steering the player ant with one finger: the anchor, the lean towards the drag, the
// straightening at rest and on release, and the road's side limits.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

constexpr float kY = 300;  // the finger's height on screen; steering reads only x

class SteeringTest : public RunScene {
  protected:
    SteeringTest() {
        Build();
        StartRun();
    }
    engine::ScriptedPointer& Finger() { return Pointer(); }
    void PressAt(float x) {
        Finger().Press({x, kY});
        Frames(1);
    }
    void MoveTo(float x) {
        Finger().MoveTo({x, kY});
        Frames(1);
    }
    float Z() const { return playerObject->Position().z; }
};

struct LeanCase {
    const char* name;
    std::vector<float> path;  // finger x in the frames after the press at 500
    float anchor;
    float addRotY;
    float yaw;
};

void PrintTo(const LeanCase& c, std::ostream* out) {
    *out << c.name;
}

class LeanTest : public SteeringTest, public ::testing::WithParamInterface<LeanCase> {};

TEST_P(LeanTest, TheModelLeansTowardsTheFingerFromItsAnchor) {
    const LeanCase& c = GetParam();
    PressAt(500);
    for (float x : c.path) MoveTo(x);
    EXPECT_NEAR(player->firstTouchPosX, c.anchor, 1e-3);
    EXPECT_NEAR(player->addRotY, c.addRotY, 1e-3);
    EXPECT_NEAR(SignedYaw(*pivot), c.yaw, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LeanTest,
    ::testing::Values(
        LeanCase{"HundredPixelsRightLeansTen", {600}, 500, 10, 10},
        LeanCase{"HundredFiftyPixelsReachesFifteen", {650}, 500, 15, 15},
        LeanCase{"SteadyToSevenHundredKeepsTheAnchor", {550, 600, 650, 700}, 500, 20, 15},
        LeanCase{"SevenFiftyPullsTheAnchorTo550", {600, 700, 750}, 550, 20, 15},
        LeanCase{"TurningBackMovesTheAnchorTo572", {600, 590}, 572, 1.8f, 1.8f},
        LeanCase{"HundredPixelsLeftLeansMinusTen", {400}, 500, -10, -10},
        LeanCase{"TwoFiftyPullsTheAnchorTo450", {250}, 450, -20, -15},
        LeanCase{"TurningBackFromTheLeftMovesTheAnchorTo428", {400, 410}, 428, -1.8f, -1.8f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SteeringTest, ThePressFrameOnlyAnchorsAndTheAntDoesNotAdvanceInIt) {
    Frames(2);
    const float before = Z();
    EXPECT_FALSE(player->hasTouchAnchor);

    PressAt(0);  // a finger at the screen's left edge is a valid anchor
    EXPECT_FLOAT_EQ(Z(), before);
    EXPECT_TRUE(player->isTouch);
    EXPECT_TRUE(player->hasTouchAnchor);
    EXPECT_FLOAT_EQ(player->firstTouchPosX, 0);
    EXPECT_FLOAT_EQ(SignedYaw(*pivot), 0);

    MoveTo(50);
    EXPECT_NEAR(Z() - before, 2.5f / 60, 1e-5);
    EXPECT_NEAR(SignedYaw(*pivot), 5, 1e-3);  // anchored at 0, not re-anchored at 50
}

TEST_F(SteeringTest, AFingerAtRestStraightensTheModelAndReAnchorsUnderIt) {
    PressAt(500);
    MoveTo(600);  // frame F: leaning 10, the rest check starts
    Timeline t;
    t.Watch("straightening", [&] { return SignedYaw(*pivot) < 9.99f; });
    t.Watch("straight", [&] { return std::abs(SignedYaw(*pivot)) < 1e-4f; });
    t.Watch("re-anchored", [&] { return player->firstTouchPosX == 600; });
    t.Run(engine_, 12);
    // The check is 0.05 s after F (frame 3); the 0.1 s turn moves from frame 4 to frame 9.
    EXPECT_EQ(t.At("straightening"), 4);
    EXPECT_EQ(t.At("straight"), 9);
    EXPECT_EQ(t.At("re-anchored"), 9);
    EXPECT_TRUE(player->isRot);
    EXPECT_FALSE(player->isRotReset);

    MoveTo(610);
    EXPECT_NEAR(SignedYaw(*pivot), 1, 1e-3);  // from zero, not from the old anchor's 11
}

TEST_F(SteeringTest, AMovingFingerIsNotStraightened) {
    PressAt(500);
    for (float x : {520.0f, 540.0f, 560.0f, 580.0f, 600.0f, 620.0f, 640.0f}) {
        MoveTo(x);
        EXPECT_TRUE(player->isRot) << "at x " << x;
        EXPECT_NEAR(SignedYaw(*pivot), std::min((x - 500) * 0.1f, 15.0f), 1e-3);
    }
}

TEST_F(SteeringTest, AReleaseClearsTheAnchorAndStraightensTheModel) {
    PressAt(500);
    MoveTo(580);
    Finger().Release();
    Frames(1);
    EXPECT_FALSE(player->isTouch);
    EXPECT_FALSE(player->hasTouchAnchor);
    EXPECT_FLOAT_EQ(player->addRotY, 0);
    EXPECT_TRUE(player->twTemp.IsActive());
    EXPECT_FLOAT_EQ(player->twTemp.Duration(), 0.2f);

    Frames(12);
    EXPECT_NEAR(SignedYaw(*pivot), 0, 1e-4);

    PressAt(700);
    EXPECT_FLOAT_EQ(player->firstTouchPosX, 700);
    EXPECT_NEAR(SignedYaw(*pivot), 0, 1e-4);
    MoveTo(730);
    EXPECT_NEAR(SignedYaw(*pivot), 3, 1e-3);
}

// Drags whose sum carries the ant far past either edge of the level-1 road.
TEST_F(SteeringTest, AtLevelOneTheAntNeverEndsAFrameOutsideTheRoad) {
    float highest = 0;
    float lowest = 0;
    auto sweep = [&](float from, float to) {
        Finger().Press({from, kY});
        Finger().DragTo({to, kY}, 4);
        Finger().Release();
        for (int i = 0; i < 40; ++i) {
            Frames(1);
            const float x = playerObject->Position().x;
            // A press frame only anchors: the helper has moved the ant, the clamp comes in
            // the next frame.
            if (engine_.GetService<engine::Input>().PointerDown()) continue;
            ASSERT_LE(std::abs(x), 0.6f) << "frame " << engine::Time::FrameCount();
            highest = std::max(highest, x);
            lowest = std::min(lowest, x);
        }
    };
    for (int i = 0; i < 2; ++i) sweep(0, 1080);
    EXPECT_FLOAT_EQ(highest, 0.6f);
    for (int i = 0; i < 4; ++i) sweep(1080, 0);
    EXPECT_FLOAT_EQ(lowest, -0.6f);
}

TEST_F(SteeringTest, ADeadAntNeitherSteersNorStraightensOnRelease) {
    PressAt(500);
    MoveTo(560);
    player->FailAnt();
    const float yaw = SignedYaw(*pivot);
    MoveTo(640);
    Finger().Release();
    Frames(20);
    EXPECT_FLOAT_EQ(SignedYaw(*pivot), yaw);
    EXPECT_TRUE(player->isTouch);
}

}  // namespace
}  // namespace run_test
