/*
 * Maps progress t to an eased value for each Ease, and converts between eases and their names.
 * Only the In curves are written as formulas, apart from bounce, which starts from its Out form;
 * the Out and InOut templates derive the rest by mirroring. Evaluate settles the end points first
 * and then picks the curve, so the helpers need not be exact at 0.
 */
#include "engine/math/easing.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBackOvershoot = 1.70158f;
// InOut halves its curve, which would halve the backward dip too. The larger overshoot, about
// 2.595, dips to about -0.2, so the halved result still reaches about -0.1, as InBack does.
constexpr float kInOutBackOvershoot = kBackOvershoot * 1.525f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kInOutElasticPeriod = 0.45f;

// The In curves only ever see t in (0, 1]; Evaluate handles the end points.

float InSine(float t) {
    return 1.0f - std::cos(t * kPi * 0.5f);
}
float InQuad(float t) {
    return t * t;
}
float InCubic(float t) {
    return t * t * t;
}
float InQuart(float t) {
    return (t * t) * (t * t);
}
float InQuint(float t) {
    return (t * t) * (t * t) * t;
}
float InExpo(float t) {
    // Tends to 2^-10, about 0.001, as t nears 0; the exact 0 at the start comes from Evaluate.
    return std::exp2(10.0f * t - 10.0f);
}
// (1 - t)(1 + t) rather than 1 - t * t, which cancels most of its digits near t = 1.
float InCirc(float t) {
    return 1.0f - std::sqrt((1.0f - t) * (1.0f + t));
}

float InBackWith(float t, float overshoot) {
    // Negative while t is below overshoot / (overshoot + 1), about 0.63 for InBack, and exactly 1
    // at t = 1 in principle, as the bracket is then 1.
    return t * t * ((overshoot + 1.0f) * t - overshoot);
}
float InBack(float t) {
    return InBackWith(t, kBackOvershoot);
}
float InBackForInOut(float t) {
    return InBackWith(t, kInOutBackOvershoot);
}

// Amplitude 1, so the phase shift is a quarter period.
float InElasticWith(float t, float period) {
    // At t = 1 the phase is -pi/2, whose sine is -1, so the curve ends at 1 whatever the period.
    const float phase = (t - 1.0f - period * 0.25f) * (2.0f * kPi / period);
    return -std::exp2(10.0f * (t - 1.0f)) * std::sin(phase);
}
float InElastic(float t) {
    return InElasticWith(t, kElasticPeriod);
}
float InElasticForInOut(float t) {
    return InElasticWith(t, kInOutElasticPeriod);
}

// Bounce is naturally written as the Out curve: four parabolic hops of shrinking height.
float OutBounce(float t) {
    // kScale is kStep squared, so the first hop reaches 1 at t = 1 / 2.75. Each later hop is
    // centred on its own low point and its offset makes it meet 1 at both edges: the second adds
    // 7.5625 * (0.5 / 2.75)^2 = 0.25 to 0.75. Changing one constant breaks the joins.
    constexpr float kScale = 7.5625f;
    constexpr float kStep = 2.75f;
    if (t < 1.0f / kStep) return kScale * t * t;
    if (t < 2.0f / kStep) {
        t -= 1.5f / kStep;
        return kScale * t * t + 0.75f;
    }
    if (t < 2.5f / kStep) {
        t -= 2.25f / kStep;
        return kScale * t * t + 0.9375f;
    }
    t -= 2.625f / kStep;
    return kScale * t * t + 0.984375f;
}
float InBounce(float t) {
    return 1.0f - OutBounce(1.0f - t);
}

template <float (*In)(float)>
float Out(float t) {
    // With InQuad, t = 0.25 gives 1 - 0.75 * 0.75 = 0.4375.
    return 1.0f - In(1.0f - t);
}

// The second half is the first half rotated about (0.5, 0.5), so symmetry holds to rounding.
template <float (*In)(float)>
float InOut(float t) {
    // Both branches pass In a value in (0, 1]. With InQuad, 0.25 gives 0.125 and 0.75 gives 0.875;
    // t = 0.5 takes the second branch and gives 1 - In(1) * 0.5.
    return t < 0.5f ? In(2.0f * t) * 0.5f : 1.0f - In(2.0f - 2.0f * t) * 0.5f;
}

// The order must match the enumerators of Ease, because the lookups below use the enum value as
// the index. The assert checks just the last entry.
constexpr std::array<std::string_view, kEaseCount> kEaseNames = {
    "Linear",      "InSine",    "OutSine",    "InOutSine",    "InQuad",   "OutQuad",
    "InOutQuad",   "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",  "OutQuart",
    "InOutQuart",  "InQuint",   "OutQuint",   "InOutQuint",   "InExpo",   "OutExpo",
    "InOutExpo",   "InCirc",    "OutCirc",    "InOutCirc",    "InBack",   "OutBack",
    "InOutBack",   "InElastic", "OutElastic", "InOutElastic", "InBounce", "OutBounce",
    "InOutBounce",
};
// A new enumerator without a name would otherwise silently read as "".
static_assert(kEaseNames.back() == "InOutBounce");

}  // namespace

float Evaluate(Ease ease, float t) {
    // Written as a negation so that NaN also returns 0. Only the input is limited: back and
    // elastic curves still go outside 0 to 1 in between.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return InSine(t);
        case Ease::OutSine:
            return Out<InSine>(t);
        case Ease::InOutSine:
            return InOut<InSine>(t);
        case Ease::InQuad:
            return InQuad(t);
        case Ease::OutQuad:
            return Out<InQuad>(t);
        case Ease::InOutQuad:
            return InOut<InQuad>(t);
        case Ease::InCubic:
            return InCubic(t);
        case Ease::OutCubic:
            return Out<InCubic>(t);
        case Ease::InOutCubic:
            return InOut<InCubic>(t);
        case Ease::InQuart:
            return InQuart(t);
        case Ease::OutQuart:
            return Out<InQuart>(t);
        case Ease::InOutQuart:
            return InOut<InQuart>(t);
        case Ease::InQuint:
            return InQuint(t);
        case Ease::OutQuint:
            return Out<InQuint>(t);
        case Ease::InOutQuint:
            return InOut<InQuint>(t);
        case Ease::InExpo:
            return InExpo(t);
        case Ease::OutExpo:
            return Out<InExpo>(t);
        case Ease::InOutExpo:
            return InOut<InExpo>(t);
        case Ease::InCirc:
            return InCirc(t);
        case Ease::OutCirc:
            return Out<InCirc>(t);
        case Ease::InOutCirc:
            return InOut<InCirc>(t);
        case Ease::InBack:
            return InBack(t);
        case Ease::OutBack:
            return Out<InBack>(t);
        case Ease::InOutBack:
            return InOut<InBackForInOut>(t);
        case Ease::InElastic:
            return InElastic(t);
        case Ease::OutElastic:
            return Out<InElastic>(t);
        case Ease::InOutElastic:
            return InOut<InElasticForInOut>(t);
        case Ease::InBounce:
            return InBounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOut<InBounce>(t);
    }
    return t;  // a value cast from outside the enum
}

std::optional<Ease> EaseFromName(std::string_view name) {
    // The match is exact, including case, and an unknown name gives an empty optional.
    for (int i = 0; i < kEaseCount; ++i) {
        if (kEaseNames[static_cast<size_t>(i)] == name) return static_cast<Ease>(i);
    }
    return std::nullopt;
}

std::string_view EaseName(Ease ease) {
    // A negative value becomes a huge index here, so the single upper check covers both
    // directions.
    const auto index = static_cast<size_t>(ease);
    return index < kEaseNames.size() ? kEaseNames[index] : "Unknown";
}

}  // namespace engine
