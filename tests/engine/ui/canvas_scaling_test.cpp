#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "engine/input/input.hpp"
#include "tests/engine/ui/ui_fixture.hpp"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Screen {
    const char* name;
    Vec2 pixels;
    CanvasScaleMode mode;
    float match;
    float scale;  // pixels per canvas unit, worked out by hand
};
void PrintTo(const Screen& s, std::ostream* out) {
    *out << s.name;
}

class CanvasScaling : public UiFixture, public ::testing::WithParamInterface<Screen> {
  public:
    CanvasScaling() {
        const Screen& s = GetParam();
        run.GetInput().SetScreenSize(s.pixels.x, s.pixels.y);
        canvas->scaleMode = s.mode;
        canvas->matchWidthOrHeight = s.match;
    }
};

TEST_P(CanvasScaling, ButtonsAreHitWhereTheyAppearOnThisScreen) {
    const Screen& s = GetParam();
    EXPECT_NEAR(canvas->ScaleFactor(s.pixels), s.scale, 1e-3);
    const float k = s.scale;
    const Vec2 middle = s.pixels * 0.5f;

    // Play is centred, 200 units to either side and 100 up and down. (On a landscape screen
    // matching width the canvas is so short that its lower half lies under Settings.)
    Tap(middle + Vec2(190 * k, 0));
    Tap(middle + Vec2(0, 95 * k));
    EXPECT_THAT(ClickedNames(), ElementsAre("Play", "Play"));
    clicks.clear();
    Tap(middle + Vec2(210 * k, 0));
    Tap(middle + Vec2(0, 105 * k));
    EXPECT_THAT(clicks, IsEmpty());

    // Settings sits 100 units above the bottom edge, Shop 50 units in from the top-right
    // corner, however wide or tall the screen is.
    Tap({middle.x, 175 * k});
    Tap(s.pixels - Vec2(150 * k, 150 * k));
    Tap(s.pixels - Vec2(40 * k, 40 * k));
    EXPECT_THAT(ClickedNames(), ElementsAre("Settings", "Shop"));
}

INSTANTIATE_TEST_SUITE_P(
    Ui, CanvasScaling,
    ::testing::Values(
        Screen{"Reference", {1080, 1920}, CanvasScaleMode::ScaleWithScreenSize, 0, 1},
        Screen{"TwiceTheReference", {2160, 3840}, CanvasScaleMode::ScaleWithScreenSize, 0, 2},
        Screen{"TallPhoneMatchWidth", {1080, 2400}, CanvasScaleMode::ScaleWithScreenSize, 0, 1},
        Screen{
            "TallPhoneMatchHeight", {1080, 2400}, CanvasScaleMode::ScaleWithScreenSize, 1, 1.25f},
        Screen{"TallPhoneHalfway",
               {1080, 2400},
               CanvasScaleMode::ScaleWithScreenSize,
               0.5f,
               1.118034f},
        Screen{"LandscapeMatchWidth",
               {1920, 1080},
               CanvasScaleMode::ScaleWithScreenSize,
               0,
               1.777778f},
        Screen{
            "LandscapeMatchHeight", {1920, 1080}, CanvasScaleMode::ScaleWithScreenSize, 1, 0.5625f},
        Screen{
            "TabletHalfway", {1536, 2048}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1.231681f},
        Screen{"SmallPhone", {540, 960}, CanvasScaleMode::ScaleWithScreenSize, 0, 0.5f},
        Screen{"ConstantPixelSize", {2160, 3840}, CanvasScaleMode::ConstantPixelSize, 0, 1}),
    [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::testing
