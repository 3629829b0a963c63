/*
 * Checks Euler conversion, LookRotation, quaternion and Euler interpolation and angle wrapping
 * against worked numbers, glm matrices and seeded random rotations. Euler angles are vectors in
 * degrees with pitch in x, yaw in y and roll in z. The first tests pin the signs and the order of
 * EulerToQuat, and the later ones rely on it to build their inputs and expected results, so a
 * failure there can bring down many others. Expectations are mostly non-fatal, and the random
 * loops return after the first bad sample.
 */
#include "engine/math/rotation.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/random.hpp"

namespace engine {
namespace {

// Compares component by component, so the distance between the vectors may exceed the tolerance
// slightly. The expectations are non-fatal and print the whole vector, which shows a swapped axis
// or a flipped sign at once.
void ExpectNearVec(Vec3 actual, Vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance)
        << "x of (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
    EXPECT_NEAR(actual.y, expected.y, tolerance)
        << "y of (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
    EXPECT_NEAR(actual.z, expected.z, tolerance)
        << "z of (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// q and -q are the same rotation, so rotations are compared by what they do to the axes.
void ExpectSameRotation(Quat actual, Quat expected, float tolerance = 1e-5f) {
    // Two axes already fix a rotation. Checking the third as well makes the failure output show
    // the complete frame.
    ExpectNearVec(Forward(actual), Forward(expected), tolerance);
    ExpectNearVec(Right(actual), Right(expected), tolerance);
    ExpectNearVec(Up(actual), Up(expected), tolerance);
}

// Uniformly distributed unit quaternions (Shoemake's method).
Quat RandomRotation(Random& random) {
    // The draws are separate statements so that their order, and with it the sequence a seed
    // produces, is fixed. Value() has to stay within 0 to 1, or one of the square roots below
    // becomes NaN.
    const float u1 = random.Value();
    const float u2 = random.Value() * glm::two_pi<float>();
    const float u3 = random.Value() * glm::two_pi<float>();
    // The squares of a and b add up to 1, so the quaternion has unit length without being
    // normalised. For u1 = 0.25, a is 0.866 and b is 0.5, and 0.75 + 0.25 = 1.
    const float a = std::sqrt(1.0f - u1);
    const float b = std::sqrt(u1);
    // The constructor takes w first, then x, y and z.
    return Quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3));
}

// Extends v with w = 0, so it is turned as a direction and a translation in the matrix would have
// no effect.
Vec3 RotateByMatrix(const Mat4& m, Vec3 v) {
    return Vec3(m * Vec4(v, 0.0f));
}

// ---- Convention ------------------------------------------------------------------------------

TEST(MathEuler, PositiveYawTurnsForwardToRight) {
    const Quat yaw = EulerToQuat({0.0f, 90.0f, 0.0f});
    ExpectNearVec(Forward(yaw), kWorldRight, 1e-6f);
    // The quarter turn that takes z to x takes x to -z. Checking this axis too tells a rotation
    // from a mirrored frame.
    ExpectNearVec(Right(yaw), -kWorldForward, 1e-6f);
    ExpectNearVec(Up(yaw), kWorldUp, 1e-6f);
}

TEST(MathEuler, PositivePitchTurnsForwardToDown) {
    const Quat pitch = EulerToQuat({90.0f, 0.0f, 0.0f});
    // A pitch of 90 is also the gimbal position, but only the conversion to a quaternion is used
    // here, and that is unambiguous.
    ExpectNearVec(Forward(pitch), -kWorldUp, 1e-6f);
    ExpectNearVec(Up(pitch), kWorldForward, 1e-6f);
    ExpectNearVec(Right(pitch), kWorldRight, 1e-6f);
}

TEST(MathEuler, PositiveRollTurnsRightToUp) {
    const Quat roll = EulerToQuat({0.0f, 0.0f, 90.0f});
    // A roll turns about the forward axis, so forward must stay put while right climbs to up.
    ExpectNearVec(Right(roll), kWorldUp, 1e-6f);
    ExpectNearVec(Forward(roll), kWorldForward, 1e-6f);
}

TEST(MathEuler, AppliesRollThenPitchThenYaw) {
    // Each triple has three nonzero angles, since with a single one the order of application would
    // not show. Pitches such as 120 also go beyond the range that QuatToEuler returns.
    const std::vector<Vec3> angles = {
        {30.0f, 45.0f, 60.0f}, {-70.0f, 200.0f, 15.0f}, {120.0f, -35.0f, 300.0f}};
    for (const Vec3 degrees : angles) {
        SCOPED_TRACE(testing::Message() << degrees.x << ", " << degrees.y << ", " << degrees.z);
        const Mat4 yaw = glm::rotate(Mat4(1.0f), glm::radians(degrees.y), kWorldUp);
        const Mat4 pitch = glm::rotate(Mat4(1.0f), glm::radians(degrees.x), kWorldRight);
        const Mat4 roll = glm::rotate(Mat4(1.0f), glm::radians(degrees.z), kWorldForward);
        // The rightmost matrix acts on the vector first, so this product rolls, then pitches, then
        // yaws, each about a fixed world axis.
        const Mat4 composed = yaw * pitch * roll;
        const Quat q = EulerToQuat(degrees);
        // The three basis vectors determine a linear map completely, so agreement on them is
        // agreement on every vector.
        for (const Vec3 axis : {kWorldRight, kWorldUp, kWorldForward}) {
            ExpectNearVec(q * axis, RotateByMatrix(composed, axis), 1e-5f);
        }
    }
}

// ---- Read-back -------------------------------------------------------------------------------

struct ReadBackCase {
    // Degrees handed to EulerToQuat; they may lie outside the canonical range.
    Vec3 input;
    // The exact numbers QuatToEuler must return, not just an equivalent set of angles.
    Vec3 expected;
};

// Holds no state; it exists so that the table below can supply the parameter.
class MathEulerReadBack : public testing::TestWithParam<ReadBackCase> {};

// Makes two independent checks: the angles are the canonical ones from the table, and they still
// describe the rotation they were read from.
TEST_P(MathEulerReadBack, MatchesTheDocumentedRule) {
    const ReadBackCase& c = GetParam();
    const Quat q = EulerToQuat(c.input);
    const Vec3 euler = QuatToEuler(q);
    // Compared as numbers rather than as angles, so 359.9999 for an expected 0 fails.
    EXPECT_NEAR(euler.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(euler.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(euler.z, c.expected.z, 1e-3f);
    // Different triples can name one rotation, as {100, 0, 0} and {80, 180, 180} do, so the
    // read-back is converted again and compared by its effect.
    ExpectSameRotation(EulerToQuat(euler), q);
}

// Worked rows: {-100, 20, 0} becomes 180 + 100 = 280, 20 + 180 = 200 and 0 + 180 = 180. Looking
// down, {90, 30, 40} gives yaw 30 - 40 = -10, which wraps to 350. Looking up, {-90, 30, 40} gives
// yaw 30 + 40 = 70, and its pitch wraps to 270.
INSTANTIATE_TEST_SUITE_P(
    Table, MathEulerReadBack,
    testing::Values(
        // Already canonical.
        ReadBackCase{{0, 0, 0}, {0, 0, 0}}, ReadBackCase{{0, 165, 0}, {0, 165, 0}},
        ReadBackCase{{30, 45, 60}, {30, 45, 60}}, ReadBackCase{{0, 0, 180}, {0, 0, 180}},
        // Negatives wrap into [0, 360).
        ReadBackCase{{0, -30, 0}, {0, 330, 0}}, ReadBackCase{{-30, 0, 0}, {330, 0, 0}},
        ReadBackCase{{-45, -90, -10}, {315, 270, 350}},
        // Whole turns vanish; float noise must not leave 359.9999.
        ReadBackCase{{0, 360, 0}, {0, 0, 0}}, ReadBackCase{{0, 0, -360}, {0, 0, 0}},
        ReadBackCase{{-360, 720, 360}, {0, 0, 0}}, ReadBackCase{{0, 725, 0}, {0, 5, 0}},
        ReadBackCase{{400, 0, 0}, {40, 0, 0}},
        // Pitch beyond +-90 is expressed as (180 - x, y + 180, z + 180).
        ReadBackCase{{100, 0, 0}, {80, 180, 180}}, ReadBackCase{{180, 0, 0}, {0, 180, 180}},
        ReadBackCase{{-100, 20, 0}, {280, 200, 180}},
        // Gimbal: the roll folds into yaw (y - z looking down, y + z looking up).
        ReadBackCase{{90, 0, 0}, {90, 0, 0}}, ReadBackCase{{90, 30, 40}, {90, 350, 0}},
        ReadBackCase{{-90, 30, 40}, {270, 70, 0}}, ReadBackCase{{270, 10, 0}, {270, 10, 0}}));

TEST(MathEuler, ReadBackStaysInRangeAndRoundTripsForRandomRotations) {
    // The fixed seed makes a failing sample number reproducible.
    Random random(20240611);
    for (int i = 0; i < 5000; ++i) {
        const Quat q = RandomRotation(random);
        const Vec3 euler = QuatToEuler(q);
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_GE(euler[axis], 0.0f) << "sample " << i;
            // The upper bound is exclusive: a full turn has to come back as 0, not as 360.
            ASSERT_LT(euler[axis], 360.0f) << "sample " << i;
        }
        // DeltaAngle maps the wrapped pitch back to a signed one, 330 to -30 for example, so this
        // allows 0 to 90 and 270 up to 360.
        ASSERT_LE(std::abs(DeltaAngle(0.0f, euler.x)), 90.0f) << "sample " << i;
        SCOPED_TRACE(testing::Message() << "sample " << i);
        ExpectSameRotation(EulerToQuat(euler), q);
        // The helper's expectations do not stop the test, so without this return one systematic
        // error would be reported for up to 5000 samples.
        if (HasFailure()) return;
    }
}

// Close to straight up or down, yaw and roll turn about almost the same axis and cannot be told
// apart reliably. The test therefore compares rotations rather than angles, with a tolerance ten
// times the default.
TEST(MathEuler, RoundTripsNearTheGimbalSingularity) {
    Random random(7);
    // Offset 0 is the singularity itself, and the others step away from it, so both sides of a
    // threshold between the gimbal and the ordinary case are likely to be visited. Floats near 90
    // are about 0.000008 apart, so even 1e-4 survives the subtraction.
    for (const float pitchOffset : {0.0f, 1e-4f, 1e-3f, 1e-2f, 0.1f}) {
        for (const float pitch : {90.0f - pitchOffset, -90.0f + pitchOffset}) {
            for (int i = 0; i < 50; ++i) {
                const Vec3 input(pitch, random.Range(-360.0f, 360.0f),
                                 random.Range(-360.0f, 360.0f));
                SCOPED_TRACE(testing::Message() << input.x << ", " << input.y << ", " << input.z);
                const Quat q = EulerToQuat(input);
                ExpectSameRotation(EulerToQuat(QuatToEuler(q)), q, 1e-4f);
                if (HasFailure()) return;
            }
        }
    }
}

TEST(MathEuler, NegatedQuaternionReadsBackTheSame) {
    // Negation flips all four components. Products of two components keep their sign, so angles
    // derived from such products do not change.
    const Quat q = EulerToQuat({20.0f, 100.0f, -50.0f});
    ExpectNearVec(QuatToEuler(-q), QuatToEuler(q), 1e-3f);
}

// ---- LookRotation ----------------------------------------------------------------------------

TEST(MathLookRotation, MapsForwardOntoTheDirectionWithUpClosestToTheHint) {
    // Directions and hints are mostly neither unit length nor perpendicular to each other. The
    // last pair is almost parallel, which is the hardest case in which the hint still decides the
    // roll.
    const std::vector<std::pair<Vec3, Vec3>> cases = {
        {{0, 0, 1}, {0, 1, 0}},    {{1, 0, 0}, {0, 1, 0}},      {{0, 0, -1}, {0, 1, 0}},
        {{3, 4, 5}, {0, 1, 0}},    {{-2, -7, 0.5f}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 2}},
        {{0.2f, 1, 0}, {1, 1, 0}}, {{0, 1, 0.001f}, {0, 1, 0}},
    };
    for (const auto& [direction, hint] : cases) {
        SCOPED_TRACE(testing::Message() << "forward (" << direction.x << ", " << direction.y << ", "
                                        << direction.z << ")");
        const Quat q = LookRotation(direction, hint);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        const Vec3 forward = glm::normalize(direction);
        ExpectNearVec(Forward(q), forward, 1e-5f);
        // Removes the part of the hint that runs along forward; what remains is the perpendicular
        // direction closest to the hint. For direction (0, 1, 0.001) and hint (0, 1, 0) that is
        // about (0, 0.001, -1). A parallel hint would leave a zero vector and normalise to NaN, so
        // those pairs have their own test.
        const Vec3 hintAcross = glm::normalize(hint - glm::dot(hint, forward) * forward);
        // Looser than the forward check, because for the almost parallel pair the subtraction
        // cancels nearly everything and magnifies rounding errors.
        ExpectNearVec(Up(q), hintAcross, 1e-4f);
    }
}

TEST(MathLookRotation, InvertsForwardAndUpOfAnyRotation) {
    Random random(99);
    for (int i = 0; i < 500; ++i) {
        const Quat q = RandomRotation(random);
        SCOPED_TRACE(testing::Message() << "sample " << i);
        // Up(q) is already perpendicular to Forward(q), so the hint needs no correction and must
        // fix the roll exactly as q has it.
        ExpectSameRotation(LookRotation(Forward(q), Up(q)), q, 1e-5f);
        if (HasFailure()) return;
    }
}

TEST(MathLookRotation, ZeroForwardGivesIdentity) {
    const Quat q = LookRotation(Vec3(0.0f), kWorldUp);
    // A tolerance of 0 demands the exact identity, not something close to it.
    ExpectSameRotation(q, glm::identity<Quat>(), 0.0f);
}

// With the hint parallel, opposite or zero, no roll is preferred, so only what holds for any
// choice is checked: unit length, the exact forward direction and an up perpendicular to it.
TEST(MathLookRotation, ForwardParallelToUpStillGivesAValidRotation) {
    const std::vector<std::pair<Vec3, Vec3>> cases = {
        {{0, 1, 0}, {0, 1, 0}},  {{0, -1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, -1}, {0, 0, 1}}, {{2, 0, 0}, {-1, 0, 0}}, {{1, 2, 3}, {0, 0, 0}},
    };
    for (const auto& [direction, hint] : cases) {
        SCOPED_TRACE(testing::Message() << "forward (" << direction.x << ", " << direction.y << ", "
                                        << direction.z << ")");
        const Quat q = LookRotation(direction, hint);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        ExpectNearVec(Forward(q), glm::normalize(direction), 1e-5f);
        EXPECT_NEAR(glm::dot(Up(q), Forward(q)), 0.0f, 1e-5f);
    }
}

// Pins the roll chosen when looking along world up: right stays world right. Positive pitch looks
// down, so looking up is -90.
TEST(MathLookRotation, LookingStraightUpIsAPurePitch) {
    ExpectSameRotation(LookRotation(kWorldUp, kWorldUp), EulerToQuat({-90.0f, 0.0f, 0.0f}));
    ExpectSameRotation(LookRotation(-kWorldUp, kWorldUp), EulerToQuat({90.0f, 0.0f, 0.0f}));
}

// ---- Interpolation ---------------------------------------------------------------------------

TEST(MathInterpolation, SlerpShortestTakesTheShortArc) {
    const Quat from = EulerToQuat({0.0f, 10.0f, 0.0f});
    const Quat to = EulerToQuat({0.0f, 350.0f, 0.0f});
    // Both the quaternion and its negation must take the 20 degree arc through yaw 0.
    for (const Quat target : {to, -to}) {
        ExpectSameRotation(SlerpShortest(from, target, 0.5f), glm::identity<Quat>());
        // A quarter of the 20 degree arc is 5 degrees, which leads from yaw 10 to yaw 5.
        ExpectSameRotation(SlerpShortest(from, target, 0.25f), EulerToQuat({0.0f, 5.0f, 0.0f}));
    }
}

TEST(MathInterpolation, SlerpShortestHitsEndsAndOvershoots) {
    const Quat from = EulerToQuat({0.0f, 0.0f, 0.0f});
    const Quat to = EulerToQuat({0.0f, 40.0f, 0.0f});
    // t is not clamped: 1.5 carries on to 40 x 1.5 = 60, and -0.5 goes back to -20.
    const std::vector<std::pair<float, float>> yawAtT = {
        {0.0f, 0.0f}, {1.0f, 40.0f}, {0.5f, 20.0f}, {1.5f, 60.0f}, {-0.5f, -20.0f}};
    for (const auto& [t, yaw] : yawAtT) {
        SCOPED_TRACE(testing::Message() << "t = " << t);
        const Quat q = SlerpShortest(from, to, t);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        ExpectSameRotation(q, EulerToQuat({0.0f, yaw, 0.0f}));
    }
}

TEST(MathInterpolation, SlerpShortestOfNearlyEqualRotationsStaysUnit) {
    const Quat from = EulerToQuat({10.0f, 20.0f, 30.0f});
    // The quaternions are less than a millionth of a radian apart, so the cosine between them
    // rounds to 1 in float. Plain slerp divides by the sine of that angle, which would be zero or
    // mostly noise here.
    const Quat to = EulerToQuat({10.0f, 20.0001f, 30.0f});
    EXPECT_NEAR(glm::length(SlerpShortest(from, to, 1.7f)), 1.0f, 1e-6f);
}

TEST(MathInterpolation, LerpEulerIsNumericSoItCanMakeAFullTurn) {
    const Vec3 from(0.0f, 165.0f, 0.0f);
    const Vec3 to(0.0f, -195.0f, 0.0f);
    // Halfway between 165 and -195 is -15.
    ExpectNearVec(LerpEuler(from, to, 0.5f), {0.0f, -15.0f, 0.0f}, 1e-5f);
    ExpectNearVec(LerpEuler(from, to, 165.0f / 360.0f), {0.0f, 0.0f, 0.0f}, 1e-4f);
    // An overshoot is not clamped: 165 - 1.25 x 360 = -285. The result is not wrapped into 0 to
    // 360 either.
    ExpectNearVec(LerpEuler(from, to, 1.25f), {0.0f, -285.0f, 0.0f}, 1e-4f);
    // The ends are the same orientation, yet halfway the object faces the other way from 165,
    // where the shortest arc between the same ends would never move.
    ExpectSameRotation(EulerToQuat(from), EulerToQuat(to));
    ExpectSameRotation(EulerToQuat(LerpEuler(from, to, 0.5f)), EulerToQuat({0.0f, 345.0f, 0.0f}));
    ExpectSameRotation(SlerpShortest(EulerToQuat(from), EulerToQuat(to), 0.5f), EulerToQuat(from));
}

// ---- Angles ----------------------------------------------------------------------------------

TEST(MathAngles, WrapDegrees360) {
    // The -1e-6 entry is the subtle one: adding 360 to it rounds to exactly 360 in float, which
    // must still come out as 0.
    const std::vector<std::pair<float, float>> cases = {
        {0.0f, 0.0f},     {-0.0f, 0.0f},  {360.0f, 0.0f},   {720.0f, 0.0f}, {-360.0f, 0.0f},
        {-30.0f, 330.0f}, {725.0f, 5.0f}, {359.5f, 359.5f}, {-1e-6f, 0.0f}, {-190.0f, 170.0f},
    };
    for (const auto& [input, expected] : cases) {
        const float wrapped = WrapDegrees360(input);
        EXPECT_NEAR(wrapped, expected, 1e-4f) << "input " << input;
        EXPECT_GE(wrapped, 0.0f) << "input " << input;
        EXPECT_LT(wrapped, 360.0f) << "input " << input;
        // Negative zero compares equal to 0 and passes the checks above, so the sign bit is tested
        // separately.
        EXPECT_FALSE(std::signbit(wrapped)) << "input " << input;
    }
}

TEST(MathAngles, DeltaAngleIsTheShortestSignedTurn) {
    struct Case {
        float from, to, expected;
    };
    // Results lie above -180 and up to 180 inclusive. Half a turn is therefore +180 in either
    // direction, as 0 to 180 and 180 to 0 show, and 0 to 181 becomes 181 - 360 = -179.
    const std::vector<Case> cases = {
        {10, 350, -20}, {350, 10, 20}, {30, 30, 0},    {0, 180, 180},  {180, 0, 180},
        {0, 181, -179}, {0, 540, 180}, {-720, 45, 45}, {90, -90, 180}, {-170, 170, -20},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DeltaAngle(c.from, c.to), c.expected, 1e-4f) << c.from << " -> " << c.to;
    }
}

}  // namespace
}  // namespace engine
