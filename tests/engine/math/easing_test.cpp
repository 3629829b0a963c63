/*
 * Checks the easing curves and the mapping between enumerators and names. Properties that hold for
 * the whole set, such as exact end points, run over a list built from kEaseCount, so a newly added
 * ease is included without editing those tests. The shape of the curves is pinned by a table of
 * known values, and the names by a second table; both tests fail if an ease has no row.
 */
#include "engine/math/easing.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Relies on the enumerators being numbered from 0 to kEaseCount - 1 without gaps.
std::vector<Ease> AllEases() {
    std::vector<Ease> eases;
    for (int i = 0; i < kEaseCount; ++i) eases.push_back(static_cast<Ease>(i));
    return eases;
}

// Goes by the name, so a new symmetric ease is picked up by the symmetry test only if its name
// starts with "InOut".
bool IsInOut(Ease ease) {
    return EaseName(ease).starts_with("InOut");
}

TEST(MathEasing, EveryEaseHitsItsEndPointsExactly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Ease ease : AllEases()) {
        SCOPED_TRACE(std::string(EaseName(ease)));
        // Compared without tolerance: a tween that ends at t = 1 must land on its target and not a
        // rounding error beside it.
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
        // Input outside 0..1 is clamped to the nearer end, and NaN counts as 0, so it cannot
        // spread into positions computed from the result.
        EXPECT_EQ(Evaluate(ease, -0.25f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 3.0f), 1.0f);
        EXPECT_EQ(Evaluate(ease, nan), 0.0f);
    }
}

TEST(MathEasing, EveryEaseIsContinuousAtItsEndPoints) {
    // Expo jumps by 2^-10 at its ends by formula and Circ leaves them vertically (sqrt(2e-6)
    // away one step in); everything must still approach 0 and 1.
    for (const Ease ease : AllEases()) {
        SCOPED_TRACE(std::string(EaseName(ease)));
        // The tolerance of 2e-3 is just wide enough for the two steepest cases: 2^-10 is about
        // 0.00098 for Expo and sqrt(2e-6) about 0.0014 for Circ.
        EXPECT_NEAR(Evaluate(ease, 1e-6f), 0.0f, 2e-3f);
        EXPECT_NEAR(Evaluate(ease, 1.0f - 1e-6f), 1.0f, 2e-3f);
    }
}

// The expected value is a double, so the float result is compared with a reference that has almost
// no rounding error of its own.
struct MidValue {
    Ease ease;
    float t;
    double expected;
};

TEST(MathEasing, KnownValuesOfThePennerCurves) {
    // The numbers follow from the usual formulas. InBack at 0.5 is 2.70158 * 0.125 - 1.70158 *
    // 0.25 = -0.0876975. OutBounce at 0.2 lies on the first hop, 7.5625 * 0.04 = 0.3025. In curves
    // mirror Out curves, so InBounce at 0.5 is 1 - 0.765625 = 0.234375. InOut curves squeeze the
    // In curve into the first half: InOutBounce at 0.25 is 0.234375 / 2 = 0.1171875.
    const std::vector<MidValue> cases = {
        {Ease::Linear, 0.3f, 0.3},
        {Ease::InSine, 0.5f, 1.0 - std::sqrt(0.5)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5)},
        {Ease::InOutSine, 0.25f, (1.0 - std::sqrt(0.5)) / 2.0},
        {Ease::InQuad, 0.5f, 0.25},
        {Ease::OutQuad, 0.5f, 0.75},
        {Ease::InOutQuad, 0.25f, 0.125},
        {Ease::InOutQuad, 0.75f, 0.875},
        {Ease::InCubic, 0.5f, 0.125},
        {Ease::OutCubic, 0.5f, 0.875},
        {Ease::InOutCubic, 0.25f, 0.0625},
        {Ease::InQuart, 0.5f, 0.0625},
        {Ease::OutQuart, 0.5f, 0.9375},
        {Ease::InOutQuart, 0.25f, 0.03125},
        {Ease::InQuint, 0.5f, 0.03125},
        {Ease::OutQuint, 0.5f, 0.96875},
        {Ease::InOutQuint, 0.25f, 0.015625},
        {Ease::InExpo, 0.5f, 0.03125},
        {Ease::OutExpo, 0.5f, 0.96875},
        {Ease::InOutExpo, 0.25f, 0.015625},
        {Ease::InCirc, 0.5f, 1.0 - std::sqrt(0.75)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75)},
        {Ease::InOutCirc, 0.25f, (1.0 - std::sqrt(0.75)) / 2.0},
        {Ease::InBack, 0.5f, -0.0876975},
        {Ease::OutBack, 0.5f, 1.0876975},
        {Ease::InOutBack, 0.25f, -0.0996818},
        // 2^-5 * sin(30 degrees) after the phase shifts of period 0.3.
        {Ease::InElastic, 0.5f, -0.015625},
        {Ease::OutElastic, 0.5f, 1.015625},
        // 2^-6 * sin(50 degrees) with the InOut period 0.45.
        {Ease::InOutElastic, 0.25f, 0.0119694},
        {Ease::InOutElastic, 0.5f, 0.5},
        // One sample on each of the four hops.
        {Ease::OutBounce, 0.2f, 0.3025},
        {Ease::OutBounce, 0.5f, 0.765625},
        {Ease::OutBounce, 0.9f, 0.988125},
        {Ease::OutBounce, 0.95f, 0.98453125},
        {Ease::InBounce, 0.5f, 0.234375},
        {Ease::InOutBounce, 0.25f, 0.1171875},
        {Ease::InOutBounce, 0.75f, 0.8828125},
    };
    std::set<Ease> covered;
    for (const MidValue& c : cases) {
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 2e-6)
            << EaseName(c.ease) << "(" << c.t << ")";
        covered.insert(c.ease);
    }
    // Makes the table complete: an ease added to the enum without a row above fails here by name.
    for (const Ease ease : AllEases()) {
        EXPECT_TRUE(covered.contains(ease)) << EaseName(ease) << " has no known value";
    }
}

// Only the input is clamped, not the result, so code that uses these eases must cope with values
// outside 0..1. OutElastic at 0.1, for example, is 1 + 2^-1 * sin(30 degrees) = 1.25.
TEST(MathEasing, BackAndElasticOvershoot) {
    EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InOutBack, 0.1f), 0.0f);
    EXPECT_GT(Evaluate(Ease::InOutBack, 0.9f), 1.0f);
    EXPECT_GT(Evaluate(Ease::OutElastic, 0.1f), 1.0f);
}

TEST(MathEasing, InOutEasesArePointSymmetric) {
    for (const Ease ease : AllEases()) {
        if (!IsInOut(ease)) continue;
        SCOPED_TRACE(std::string(EaseName(ease)));
        // Checks f(1 - t) = 1 - f(t) on 1001 points. At i = 500 both sides use t = 0.5, which
        // forces the two halves to meet at 0.5.
        for (int i = 0; i <= 1000; ++i) {
            const float t = static_cast<float>(i) / 1000.0f;
            ASSERT_NEAR(Evaluate(ease, 1.0f - t), 1.0f - Evaluate(ease, t), 1e-6f) << "t = " << t;
        }
    }
}

TEST(MathEasing, NamesMatchTheEnumerators) {
    const std::vector<std::pair<Ease, std::string_view>> names = {
        {Ease::Linear, "Linear"},           {Ease::InSine, "InSine"},
        {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
        {Ease::InQuad, "InQuad"},           {Ease::OutQuad, "OutQuad"},
        {Ease::InOutQuad, "InOutQuad"},     {Ease::InCubic, "InCubic"},
        {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
        {Ease::InQuart, "InQuart"},         {Ease::OutQuart, "OutQuart"},
        {Ease::InOutQuart, "InOutQuart"},   {Ease::InQuint, "InQuint"},
        {Ease::OutQuint, "OutQuint"},       {Ease::InOutQuint, "InOutQuint"},
        {Ease::InExpo, "InExpo"},           {Ease::OutExpo, "OutExpo"},
        {Ease::InOutExpo, "InOutExpo"},     {Ease::InCirc, "InCirc"},
        {Ease::OutCirc, "OutCirc"},         {Ease::InOutCirc, "InOutCirc"},
        {Ease::InBack, "InBack"},           {Ease::OutBack, "OutBack"},
        {Ease::InOutBack, "InOutBack"},     {Ease::InElastic, "InElastic"},
        {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
        {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
        {Ease::InOutBounce, "InOutBounce"},
    };
    // Stops the test when an enumerator has been added without a name here; the loop below would
    // not notice the gap.
    ASSERT_EQ(names.size(), static_cast<size_t>(kEaseCount));
    for (const auto& [ease, name] : names) {
        EXPECT_EQ(EaseName(ease), name);
        EXPECT_EQ(EaseFromName(name), ease) << name;
    }
}

// The lookup wants the exact name: no case folding, no trimming, no prefixes. "Unknown" is
// rejected too, although EaseName returns it for values outside the enum, so that placeholder does
// not parse back into an ease.
TEST(MathEasing, UnknownNamesAreRejected) {
    for (const std::string_view name : {"", "outbounce", "OUTBOUNCE", "OutBounce ", " Linear",
                                        "InOutBounc", "Unknown", "InOutBounceX"}) {
        EXPECT_EQ(EaseFromName(name), std::nullopt) << "'" << name << "'";
    }
}

TEST(MathEasing, ValuesOutsideTheEnumAreHandled) {
    const auto bogus = static_cast<Ease>(kEaseCount + 5);
    EXPECT_EQ(EaseName(bogus), "Unknown");
    // A value outside the enum falls back to a linear curve, hence 0.25 in and 0.25 out.
    EXPECT_EQ(Evaluate(bogus, 0.25f), 0.25f);
    EXPECT_EQ(Evaluate(bogus, 1.0f), 1.0f);
}

}  // namespace
}  // namespace engine
