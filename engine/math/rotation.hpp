#pragma once

#include "engine/math/types.hpp"

// Rotations in a left-handed world: x right, y up, z forward. Rotations follow the standard
// rotation matrices, so a positive yaw (about y) turns forward towards right and a positive
// pitch (about x) turns forward towards down. Euler angles are in degrees as (pitch, yaw, roll)
// = (x, y, z).

namespace engine {

inline constexpr Vec3 kWorldRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kWorldForward{0.0f, 0.0f, 1.0f};

// Rolls about z first, then pitches about x, then yaws about y: q = qy * qx * qz.
Quat EulerToQuat(Vec3 degrees);

// Reads a rotation back as Euler degrees such that EulerToQuat(QuatToEuler(q)) is the same
// rotation as q (possibly as -q).
// Every rotation has two triples, (x, y, z) and (180 - x, y + 180, z + 180). The one whose pitch
// lies in [-90, 90] is chosen and then each component is wrapped into [0, 360): (0, -30, 0) reads
// back as (0, 330, 0) and (100, 0, 0) as (80, 180, 180). A component within 1e-4 degrees of a
// whole turn reads as exactly 0, so float noise never shows up as 359.9999.
// Looking straight up or down (pitch within about 0.0006 degrees of 90 or -90) yaw and roll spin
// about the same axis and cannot be told apart; the whole turn is then reported as yaw, with
// pitch exactly 90 or 270 and roll 0.
Vec3 QuatToEuler(Quat q);

// Where the world axes end up under a rotation; q is expected to be unit length.
Vec3 Forward(Quat q);
Vec3 Right(Quat q);
Vec3 Up(Quat q);

// The rotation taking world forward onto `forward`, with its up as close to `up` as possible.
// Neither vector has to be unit length. A zero forward gives the identity. When `forward` is
// parallel to `up` (or `up` is zero) the hint says nothing about roll, so the smallest rotation
// from world forward onto `forward` is used instead.
Quat LookRotation(Vec3 forward, Vec3 up = kWorldUp);

// Spherical interpolation along the shorter of the two arcs between a and b. t is not clamped, so
// easing curves that overshoot carry the rotation past b (or back beyond a).
Quat SlerpShortest(Quat a, Quat b, float t);

// Plain per-component interpolation of Euler angles. Nothing is wrapped, which is the point: an
// animation from 165 to -195 degrees of yaw makes one full turn.
Vec3 LerpEuler(Vec3 a, Vec3 b, float t);

// The same angle in [0, 360).
float WrapDegrees360(float degrees);

// The shortest signed turn from angle a to angle b, in (-180, 180].
float DeltaAngle(float a, float b);

}  // namespace engine
