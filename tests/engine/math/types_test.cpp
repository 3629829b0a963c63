/*
 * Checks that Rgba8 survives conversion to floats and back, and how FromFloat treats values
 * outside 0 to 1 and NaN.
 */
#include "engine/math/types.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(MathRgba8, ToFloatDividesEachChannelBy255) {
    const Vec4 color = Rgba8{255, 0, 51, 102}.ToFloat();
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 0.0f);
    EXPECT_FLOAT_EQ(color.b, 0.2f);
    EXPECT_FLOAT_EQ(color.a, 0.4f);
}

TEST(MathRgba8, EveryChannelValueSurvivesAFloatRoundTrip) {
    for (int value = 0; value <= 255; ++value) {
        const auto v = static_cast<uint8_t>(value);
        // Green runs opposite to the others and never equals them, as 255 is odd, so swapping it
        // with another channel shows.
        const Rgba8 color{v, static_cast<uint8_t>(255 - value), v, v};
        EXPECT_EQ(Rgba8::FromFloat(color.ToFloat()), color) << "channel value " << value;
    }
}

TEST(MathRgba8, FromFloatClampsAndRoundsToNearest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN becomes 0, and 0.5 x 255 = 127.5 rounds up to 128.
    EXPECT_EQ(Rgba8::FromFloat({-1.0f, 2.0f, nan, 0.5f}), (Rgba8{0, 255, 0, 128}));
    EXPECT_EQ(Rgba8::FromFloat({0.499f / 255.0f, 0.501f / 255.0f, 254.6f / 255.0f, 1.0f}),
              (Rgba8{0, 1, 255, 255}));
}

TEST(MathRgba8, DefaultIsOpaqueBlack) {
    EXPECT_EQ(Rgba8{}, (Rgba8{0, 0, 0, 255}));
}

}  // namespace
}  // namespace engine
