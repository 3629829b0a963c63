#include "engine/math/rotation.hpp"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtx/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace engine {

namespace {

// Below this cos(pitch) the yaw/roll split is pure float noise: a quaternion built from
// pitch 90 in float already leaves about 1e-7 here. Treating the band as the singularity costs
// at most a few 1e-5 radians in the read-back rotation.
constexpr double kGimbalCosPitch = 1e-5;

constexpr double kSnapToZeroDegrees = 1e-4;

// A cross product shorter than this (relative to |up|) means forward and up are parallel.
constexpr float kParallelTolerance = 1e-6f;

constexpr float kMinForwardLength = 1e-12f;

float ReadBackDegrees(double radians) {
    double degrees = std::fmod(glm::degrees(radians), 360.0);
    if (degrees < 0.0) degrees += 360.0;
    if (degrees < kSnapToZeroDegrees || degrees > 360.0 - kSnapToZeroDegrees) return 0.0f;
    return static_cast<float>(degrees);
}

}  // namespace

Quat EulerToQuat(Vec3 degrees) {
    // A zero angle is the identity, whose product changes nothing but the sign of a zero, so
    // it is left out: most rotations set in play turn about one axis.
    const Vec3 radians = glm::radians(degrees);
    Quat q(1.0f, 0.0f, 0.0f, 0.0f);
    bool any = false;
    auto turn = [&](float angle, Vec3 axis) {
        if (angle == 0.0f) return;
        const Quat r = glm::angleAxis(angle, axis);
        q = any ? q * r : r;
        any = true;
    };
    turn(radians.y, kWorldUp);
    turn(radians.x, kWorldRight);
    turn(radians.z, kWorldForward);
    return q;
}

Vec3 QuatToEuler(Quat q) {
    // Double precision keeps the extraction exact enough that the only error left is rounding
    // the result to float.
    const glm::dmat3 basis = glm::mat3_cast(glm::normalize(glm::dquat(q)));
    const glm::dvec3& right = basis[0];
    const glm::dvec3& up = basis[1];
    const glm::dvec3& forward = basis[2];

    // With R = Ry * Rx * Rz: forward = (cos x sin y, -sin x, cos x cos y),
    // right.y = cos x sin z and up.y = cos x cos z.
    const double cosPitch = std::hypot(forward.x, forward.z);
    if (cosPitch < kGimbalCosPitch) {
        // Here R = Ry(y -/+ z) * Rx(+-90), so right = (cos yaw, 0, -sin yaw) for roll 0.
        const double pitch = forward.y < 0.0 ? glm::half_pi<double>() : -glm::half_pi<double>();
        const double yaw = std::atan2(-right.z, right.x);
        return {ReadBackDegrees(pitch), ReadBackDegrees(yaw), 0.0f};
    }
    const double pitch = std::atan2(-forward.y, cosPitch);
    const double yaw = std::atan2(forward.x, forward.z);
    const double roll = std::atan2(right.y, up.y);
    return {ReadBackDegrees(pitch), ReadBackDegrees(yaw), ReadBackDegrees(roll)};
}

Vec3 Forward(Quat q) {
    return q * kWorldForward;
}

Vec3 Right(Quat q) {
    return q * kWorldRight;
}

Vec3 Up(Quat q) {
    return q * kWorldUp;
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const float forwardLength = glm::length(forward);
    if (!(forwardLength > kMinForwardLength)) return glm::identity<Quat>();
    const Vec3 newForward = forward / forwardLength;

    // glm::quatLookAtLH builds the same frame but does not normalise a short right vector,
    // which skews the result when up is nearly parallel to forward.
    const Vec3 right = glm::cross(up, newForward);
    const float rightLength = glm::length(right);
    if (!(rightLength > kParallelTolerance * glm::length(up))) {
        return glm::rotation(kWorldForward, newForward);
    }
    const Vec3 newRight = right / rightLength;
    const Vec3 newUp = glm::cross(newForward, newRight);
    return glm::normalize(glm::quat_cast(glm::mat3(newRight, newUp, newForward)));
}

Quat SlerpShortest(Quat a, Quat b, float t) {
    // glm::slerp flips too, but the short arc is this function's promise, so it does not rest on
    // one glm version's behaviour.
    if (glm::dot(a, b) < 0.0f) b = -b;
    // For nearly equal inputs glm falls back to an unnormalised linear blend.
    return glm::normalize(glm::slerp(a, b, t));
}

Vec3 LerpEuler(Vec3 a, Vec3 b, float t) {
    return glm::mix(a, b, t);
}

float WrapDegrees360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    // A tiny negative plus 360 rounds to 360 itself; -0 should read as plain 0.
    if (wrapped >= 360.0f || wrapped == 0.0f) return 0.0f;
    return wrapped;
}

float DeltaAngle(float a, float b) {
    const float delta = WrapDegrees360(b - a);
    return delta > 180.0f ? delta - 360.0f : delta;
}

}  // namespace engine
