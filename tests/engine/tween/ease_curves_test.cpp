// The tween pass's own easing curves against the engine's reference curves.

#include "engine/tween/ease_curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace engine::tween_detail {
namespace {

// Steps through -0.2 to 1.2 by thousandths, counting in integers so that no rounding error builds
// up. Values close to 0, 0.5 and 1, where curves may clamp or change branch, and the non-finite
// ones are added.
std::vector<float> Arguments() {
    std::vector<float> t;
    for (int i = -200; i <= 1200; ++i) t.push_back(static_cast<float>(i) / 1000.0f);
    for (const float edge : {1e-7f, 1e-4f, 0.4999999f, 0.5f, 0.5000001f, 0.9999f, 0.9999999f}) {
        t.push_back(edge);
    }
    t.push_back(std::numeric_limits<float>::quiet_NaN());
    t.push_back(-std::numeric_limits<float>::infinity());
    t.push_back(std::numeric_limits<float>::infinity());
    return t;
}

TEST(TweenEaseCurves, MatchTheEnginesCurvesOneByOneAndInBatches) {
    const std::vector<float> t = Arguments();
    std::vector<float> batch(t.size());
    // The cast relies on the Ease values running from 0 to kEaseCount - 1 without gaps.
    for (int e = 0; e < kEaseCount; ++e) {
        const auto ease = static_cast<Ease>(e);
        SCOPED_TRACE(std::string(EaseName(ease)));
        EaseBatch(ease, t.data(), batch.data(), t.size());
        for (size_t i = 0; i < t.size(); ++i) {
            const float reference = Evaluate(ease, t[i]);
            EXPECT_NEAR(EaseAt(ease, t[i]), reference, 5e-7f) << "t = " << t[i];
            EXPECT_NEAR(batch[i], reference, 5e-7f) << "t = " << t[i] << " in a batch";
            // Written as a negation so that NaN counts as an end too. EXPECT_EQ fails on NaN
            // results, so the curves must turn a NaN argument into a number.
            if (!(t[i] > 0.0f) || t[i] >= 1.0f) {
                EXPECT_EQ(EaseAt(ease, t[i]), reference) << "the ends are exact";
                EXPECT_EQ(batch[i], reference) << "the ends are exact in a batch";
            }
        }
    }
}

TEST(TweenEaseCurves, SineAndPowersOfTwoHoldTheirPrecisionOverTheirRange) {
    double worstSin = 0;
    for (float x = -30.0f; x <= 30.0f; x += 0.001f) {
        // The reference takes the same float x, so drift in the loop's steps does not count as
        // error.
        worstSin = std::fmax(worstSin, std::fabs(FastSin(x) - std::sin(double(x))));
    }
    EXPECT_LT(worstSin, 1e-6);
    double worstExp = 0;
    for (float x = -120.0f; x <= 120.0f; x += 0.0007f) {
        // The error is relative because the results span 2^-120 to 2^120, where one absolute bound
        // would mean nothing.
        worstExp = std::fmax(worstExp, std::fabs(FastExp2(x) / std::exp2(double(x)) - 1.0));
    }
    EXPECT_LT(worstExp, 5e-7);
}

}  // namespace
}  // namespace engine::tween_detail
