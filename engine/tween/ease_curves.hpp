#pragma once
// The easing curves of engine/math/easing.hpp, written for the tween pass.
//
// Every running tween evaluates its curve once per frame, so the pass cannot afford a call
// into another library per tween, libm's sin and exp2 (which handle every float there is), or
// branches on the curve's argument (as good as random from one tween to the next). The curves
// here are the same formulas with branches turned into selects; sin and exp2 are polynomials
// good to 1e-6 over the arguments the curves use. The pass evaluates whole batches of
// one curve at a time (EaseBatch), which compilers turn into vector code. A test holds both
// forms to engine::Evaluate.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/math/easing.hpp"

namespace engine::tween_detail {

// The bits of a float and back, by copy: the web toolchain's library has no std::bit_cast.
inline uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
inline float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// a or b by masking bits: compilers turn a plain conditional on floats back into a branch,
// which mispredicts half the time when the condition is as good as random.
inline float Select(bool condition, float a, float b) {
    const uint32_t mask = 0u - static_cast<uint32_t>(condition);
    return FloatOf((BitsOf(a) & mask) | (BitsOf(b) & ~mask));
}

inline constexpr float kHalfPi = 1.57079632679f;

// Rounds to the nearest whole number for |x| below 1000, without a branch or a libm call.
inline int RoundSmall(float x) {
    return static_cast<int>(x + 1024.5f) - 1024;
}

// sin(x) to within 1e-6 for |x| up to 30 (the elastic phases stay within 25). x is brought into
// [-pi/2, pi/2] by whole half turns; there sin(r) / r is a polynomial in r^2 fitted on
// Chebyshev nodes, evaluated in two halves so that the multiplications overlap.
inline float FastSin(float x) {
    constexpr float kInversePi = 0.318309886184f;
    constexpr float kPiHigh = 3.14159274101f;  // pi rounded to float, and what that leaves out
    constexpr float kPiLow = -8.74227766e-8f;
    const int k = RoundSmall(x * kInversePi);
    const float kf = static_cast<float>(k);
    const float r = (x - kf * kPiHigh) - kf * kPiLow;
    const float r2 = r * r;
    const float r4 = r2 * r2;
    const float low = 9.999999957e-01f + r2 * -1.666665797e-01f;
    const float high = 8.333050617e-03f + r2 * -1.980904636e-04f + r4 * 2.605166275e-06f;
    const float s = r * (low + r4 * high);
    // An odd number of half turns flips the sign; done on the bits, as k's parity is random.
    const uint32_t sign = static_cast<uint32_t>(k) << 31;
    return FloatOf(BitsOf(s) ^ sign);
}

// 2^x to about 1e-7 (relative) for x in [-120, 120] (the curves use [-10, 0]): the nearest
// whole power goes into the exponent bits, the rest (within half a unit) into a fitted
// polynomial of degree 5.
inline float FastExp2(float x) {
    const int whole = RoundSmall(x);
    const float f = x - static_cast<float>(whole);
    const float f2 = f * f;
    const float low = 1.000000075e+00f + f * 6.931472067e-01f;
    const float mid = 2.402210736e-01f + f * 5.550327214e-02f;
    const float high = 9.676037098e-03f + f * 1.340043217e-03f;
    const float p = low + f2 * (mid + f2 * high);
    const uint32_t bits = (static_cast<uint32_t>(whole) + 127u) << 23;
    return p * FloatOf(bits);
}

inline constexpr float kBackOvershoot = 1.70158f;
inline constexpr float kInOutBackOvershoot = kBackOvershoot * 1.525f;
inline constexpr float kElasticPeriod = 0.3f;
inline constexpr float kInOutElasticPeriod = 0.45f;

inline float InSine(float t) {
    return 1.0f - FastSin(t * kHalfPi + kHalfPi);
}
inline float InQuad(float t) {
    return t * t;
}
inline float InCubic(float t) {
    return t * t * t;
}
inline float InQuart(float t) {
    return (t * t) * (t * t);
}
inline float InQuint(float t) {
    return (t * t) * (t * t) * t;
}
inline float InExpo(float t) {
    return FastExp2(10.0f * t - 10.0f);
}
inline float InCirc(float t) {
    return 1.0f - std::sqrt((1.0f - t) * (1.0f + t));
}
inline float InBackWith(float t, float s) {
    return t * t * ((s + 1.0f) * t - s);
}
inline float InBack(float t) {
    return InBackWith(t, kBackOvershoot);
}
inline float InBackForInOut(float t) {
    return InBackWith(t, kInOutBackOvershoot);
}
inline float InElasticWith(float t, float period) {
    constexpr float kTwoPi = 6.28318530718f;
    const float phase = (t - 1.0f - period * 0.25f) * (kTwoPi / period);
    return -FastExp2(10.0f * (t - 1.0f)) * FastSin(phase);
}
inline float InElastic(float t) {
    return InElasticWith(t, kElasticPeriod);
}
inline float InElasticForInOut(float t) {
    return InElasticWith(t, kInOutElasticPeriod);
}
// Four parabolic hops of shrinking height.
inline float OutBounce(float t) {
    constexpr float kScale = 7.5625f;
    constexpr float kStep = 2.75f;
    const bool second = t >= 1.0f / kStep;
    const bool third = t >= 2.0f / kStep;
    const bool fourth = t >= 2.5f / kStep;
    const float centre = Select(fourth, 2.625f / kStep,
                                Select(third, 2.25f / kStep, Select(second, 1.5f / kStep, 0.0f)));
    const float base =
        Select(fourth, 0.984375f, Select(third, 0.9375f, Select(second, 0.75f, 0.0f)));
    const float u = t - centre;
    return kScale * u * u + base;
}
inline float InBounce(float t) {
    return 1.0f - OutBounce(1.0f - t);
}

template <float (*In)(float)>
inline float Out(float t) {
    return 1.0f - In(1.0f - t);
}

// One evaluation of the In curve, on whichever half t is in.
template <float (*In)(float)>
inline float InOut(float t) {
    const bool first = t < 0.5f;
    const float half = In(Select(first, 2.0f * t, 2.0f - 2.0f * t)) * 0.5f;
    return Select(first, half, 1.0f - half);
}

inline float Identity(float t) {
    return t;
}

// Indexed by Ease; for t in [0, 1] only (the callers take care of the ends and of anything
// outside).
using Curve = float (*)(float);
inline constexpr Curve kCurves[kEaseCount] = {
    Identity,
    InSine,
    Out<InSine>,
    InOut<InSine>,
    InQuad,
    Out<InQuad>,
    InOut<InQuad>,
    InCubic,
    Out<InCubic>,
    InOut<InCubic>,
    InQuart,
    Out<InQuart>,
    InOut<InQuart>,
    InQuint,
    Out<InQuint>,
    InOut<InQuint>,
    InExpo,
    Out<InExpo>,
    InOut<InExpo>,
    InCirc,
    Out<InCirc>,
    InOut<InCirc>,
    InBack,
    Out<InBack>,
    InOut<InBackForInOut>,
    InElastic,
    Out<InElastic>,
    InOut<InElasticForInOut>,
    InBounce,
    OutBounce,
    InOut<InBounce>,
};

// Same contract as engine::Evaluate: exactly 0 for t <= 0 (and NaN), exactly 1 for t >= 1.
inline float EaseAt(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const auto index = static_cast<size_t>(ease);
    return index < kEaseCount ? kCurves[index](t) : t;
}

// out[i] = EaseAt(ease, t[i]) for i < count.
void EaseBatch(Ease ease, const float* t, float* out, size_t count);

}  // namespace engine::tween_detail
