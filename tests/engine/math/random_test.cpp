/*
 * Checks the seeded generator, the ranges built on it and the helpers that turn raw bits into
 * floats. Repeatability is tested by drawing sequences from separately seeded generators and
 * comparing them. Uniformity is tested by sorting draws into buckets and passing the counts to
 * ChiSquare. Apart from the entropy test, the seeds are fixed, so a statistical check gives the
 * same verdict on each run and its limit need not allow for chance failures.
 */
#include "engine/math/random.hpp"

#include <bit>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Advances the caller's generator by count steps, so a second call continues the sequence and does
// not repeat it.
std::vector<uint64_t> Draw(Random& random, int count) {
    std::vector<uint64_t> values;
    for (int i = 0; i < count; ++i) values.push_back(random.NextU64());
    return values;
}

// Pearson's statistic against equal expected counts.
double ChiSquare(const std::vector<int>& counts) {
    // Counts of {12, 8} give an expected 10 and a result of 4/10 + 4/10 = 0.8; a perfectly even
    // split gives 0. At least one count must be above zero, or the division by expected has no
    // meaning.
    double total = 0.0;
    for (const int count : counts) total += count;
    const double expected = total / static_cast<double>(counts.size());
    double sum = 0.0;
    for (const int count : counts) sum += (count - expected) * (count - expected) / expected;
    return sum;
}

TEST(MathRandom, SameSeedGivesTheSameSequence) {
    Random first(42);
    Random second(42);
    EXPECT_EQ(Draw(first, 1000), Draw(second, 1000));
}

TEST(MathRandom, DifferentSeedsGiveDifferentSequences) {
    Random first(42);
    Random second(43);
    EXPECT_NE(Draw(first, 16), Draw(second, 16));
}

TEST(MathRandom, ReseedingRestartsTheSequence) {
    Random random(5);
    const std::vector<uint64_t> firstRun = Draw(random, 100);
    // Moves the state on through the other kinds of draw as well, so that Seed() has to discard
    // whatever they leave behind.
    random.Range(0, 10);
    random.Value();
    random.Seed(5);
    EXPECT_EQ(Draw(random, 100), firstRun);
}

TEST(MathRandom, DefaultSeedIsOne) {
    Random implicit;
    Random explicitOne(1);
    EXPECT_EQ(Draw(implicit, 10), Draw(explicitOne, 10));
}

TEST(MathRandom, SeedIsExpandedBySplitMix64AndScrambledByStarStar) {
    // The published splitmix64 outputs for state 0; xoshiro256** returns rotl(s[1] * 5, 7) * 9
    // before its first state update, and s[1] is the second splitmix64 output.
    constexpr uint64_t kSecondSplitMixOfZero = 0x6e789e6aa1b965f4ull;
    Random random(0);
    EXPECT_EQ(random.NextU64(), std::rotl(kSecondSplitMixOfZero * 5, 7) * 9);
    // A zero seed must not leave xoshiro in its all-zero fixed point.
    const std::vector<uint64_t> values = Draw(random, 8);
    // A set drops duplicates, so equal sizes mean that the eight values differ; a stuck state
    // would repeat one value.
    EXPECT_EQ(std::set<uint64_t>(values.begin(), values.end()).size(), values.size());
}

TEST(MathRandom, EntropySeedsDiffer) {
    Random first;
    Random second;
    first.SeedFromEntropy();
    second.SeedFromEntropy();
    EXPECT_NE(Draw(first, 4), Draw(second, 4));
}

TEST(MathRandom, SharedRandomIsOneInstance) {
    Random& shared = SharedRandom();
    EXPECT_EQ(&shared, &SharedRandom());
    // Seeds through one reference and draws through new calls, so the match with the reference
    // generator holds only if the calls share state. The second draw shows that a call does not
    // restart the sequence.
    shared.Seed(77);
    Random reference(77);
    EXPECT_EQ(SharedRandom().NextU64(), reference.NextU64());
    EXPECT_EQ(SharedRandom().NextU64(), reference.NextU64());
}

TEST(MathRandom, RangeIntStaysInHalfOpenBoundsAndReachesEveryValue) {
    struct Bounds {
        int min, max;
    };
    // Besides ordinary spans this takes negative bounds, a span with a single value (7) and spans
    // touching both ends of int, where careless arithmetic on the bounds would overflow.
    for (const Bounds bounds : {Bounds{0, 10}, Bounds{-5, 5}, Bounds{-3, -1}, Bounds{7, 8},
                                Bounds{INT_MAX - 4, INT_MAX}, Bounds{INT_MIN, INT_MIN + 3}}) {
        SCOPED_TRACE(testing::Message() << "[" << bounds.min << ", " << bounds.max << ")");
        Random random(11);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int value = random.Range(bounds.min, bounds.max);
            ASSERT_GE(value, bounds.min);
            ASSERT_LT(value, bounds.max);
            seen.insert(value);
        }
        // The widest span has 10 values, so 2000 draws are ample to hit each one, and the
        // subtraction stays within int.
        EXPECT_EQ(seen.size(), static_cast<size_t>(bounds.max - bounds.min));
    }
}

// The width INT_MAX - INT_MIN is 2^32 - 1 and does not fit in an int, so the range has to be
// computed in an unsigned or wider type.
TEST(MathRandom, RangeIntCoversTheWholeIntRange) {
    Random random(3);
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < 100; ++i) {
        const int value = random.Range(INT_MIN, INT_MAX);
        EXPECT_LT(value, INT_MAX);
        sawNegative |= value < 0;
        sawPositive |= value > 0;
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawPositive);
}

// For ints, max <= min counts as empty and yields min, even with swapped bounds: (5, 2) gives 5.
// The float overload differs and accepts its bounds in either order.
TEST(MathRandom, RangeIntWithEmptyRangeReturnsMin) {
    Random random(1);
    EXPECT_EQ(random.Range(3, 3), 3);
    EXPECT_EQ(random.Range(5, 2), 5);
    EXPECT_EQ(random.Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(MathRandom, RangeIntIsRoughlyUniform) {
    // Fixed seed, so the statistic is the same on every run; 9 degrees of freedom put the
    // 99.99th percentile near 33.7.
    Random random(2024);
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 100000; ++i) ++counts[static_cast<size_t>(random.Range(0, 10))];
    EXPECT_LT(ChiSquare(counts), 40.0);
}

TEST(MathRandom, RangeIntIsUnbiasedWhenTheSpanDoesNotDivide2To32) {
    // A span of 3 * 2^30 exposes both classic faults: taking bits % span doubles the odds of the
    // lowest third, and multiply-shift without the rejection step doubles every third value.
    constexpr int kMin = INT_MIN;
    constexpr int64_t kSpan = 3ll << 30;
    // -2^31 + 3 * 2^30 = 2^30, which fits in an int again; the sum itself is formed in 64 bits.
    constexpr int kMax = static_cast<int>(kMin + kSpan);
    Random random(8);
    std::vector<int> byThird(3, 0);
    std::vector<int> byResidue(3, 0);
    for (int i = 0; i < 30000; ++i) {
        // Widened before subtracting, because the offset can reach 3 * 2^30 - 1, more than an int
        // holds.
        const int64_t offset = static_cast<int64_t>(random.Range(kMin, kMax)) - kMin;
        ++byThird[static_cast<size_t>(offset / (1ll << 30))];
        // Each fault shows up in only one of the two groupings: the modulo fault in the thirds,
        // the missing rejection in the residues.
        ++byResidue[static_cast<size_t>(offset % 3)];
    }
    // Two degrees of freedom: 20 is beyond the 99.99th percentile; either fault scores ~3700.
    EXPECT_LT(ChiSquare(byThird), 20.0);
    EXPECT_LT(ChiSquare(byResidue), 20.0);
}

TEST(MathRandom, UnitFromBitsReachesBothEndsExactly) {
    EXPECT_EQ(UnitFromBits(0u), 0.0f);
    EXPECT_EQ(UnitFromBits(0xFFFFFFu), 1.0f);
    // The 24-bit value is divided by 2^24 - 1, not 2^24, so that the top value gives exactly 1.
    // The middle is therefore 8388608 / 16777215, a hair above 0.5.
    EXPECT_NEAR(UnitFromBits(0x800000u), 0.5f, 1e-7f);
    // Only the low 24 bits count.
    EXPECT_EQ(UnitFromBits(0xFF000000u), 0.0f);
    EXPECT_EQ(UnitFromBits(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(UnitFromBits(0x12800000u), UnitFromBits(0x800000u));
}

TEST(MathRandom, UnitFromBitsIsStrictlyIncreasing) {
    // Every one of the 2^24 steps must give a distinct float, or some values are twice as likely.
    float previous = UnitFromBits(0u);
    for (uint32_t bits = 1; bits <= 0xFFFFFFu; ++bits) {
        const float value = UnitFromBits(bits);
        // Written as a negated "greater", so that an equal value and a NaN both fail.
        if (!(value > previous)) FAIL() << "no increase at bits " << bits;
        previous = value;
    }
}

TEST(MathRandom, LerpInclusiveIsExactAtBothEnds) {
    struct Case {
        float a, b;
    };
    // The pairs include reversed and equal ends, ends of very different size, and -3.4e38 to
    // 3.4e38, where b - a overflows a float to infinity and the plain a + (b - a) * t would break.
    for (const Case c : {Case{0.1f, 0.7f}, Case{-3.3f, 1e-3f}, Case{7.0f, -2.9f},
                         Case{1e-30f, 1e30f}, Case{-3.4e38f, 3.4e38f}, Case{2.5f, 2.5f}}) {
        SCOPED_TRACE(testing::Message() << c.a << " .. " << c.b);
        EXPECT_EQ(LerpInclusive(c.a, c.b, 0.0f), c.a);
        EXPECT_EQ(LerpInclusive(c.a, c.b, 1.0f), c.b);
        // Steps of 0x1111 take 3841 samples across the 24-bit range. The last one stops short of
        // 0xFFFFFF, so the upper end is covered by the check for t = 1 above.
        for (uint32_t bits = 0; bits <= 0xFFFFFFu; bits += 0x1111u) {
            const float value = LerpInclusive(c.a, c.b, UnitFromBits(bits));
            ASSERT_GE(value, std::min(c.a, c.b));
            ASSERT_LE(value, std::max(c.a, c.b));
        }
    }
}

// Both ends may be returned, unlike the int overload, which leaves out max. Swapped bounds
// describe the same interval, and equal bounds return that value.
TEST(MathRandom, RangeFloatStaysInClosedBounds) {
    Random random(12);
    for (int i = 0; i < 10000; ++i) {
        const float forward = random.Range(-1.5f, 4.0f);
        ASSERT_GE(forward, -1.5f);
        ASSERT_LE(forward, 4.0f);
        const float reversed = random.Range(4.0f, -1.5f);
        ASSERT_GE(reversed, -1.5f);
        ASSERT_LE(reversed, 4.0f);
        const float unit = random.Value();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
    }
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}

TEST(MathRandom, ValueIsRoughlyUniform) {
    Random random(31);
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 100000; ++i) {
        const auto bucket = static_cast<size_t>(random.Value() * 10.0f);
        // Value() can return exactly 1, which gives bucket 10, one past the end of counts; it is
        // put into the last bucket. A value of 0.37 goes to bucket 3.
        ++counts[std::min<size_t>(bucket, 9)];
    }
    EXPECT_LT(ChiSquare(counts), 40.0);
}

}  // namespace
}  // namespace engine
