#include "engine/input/mouse_pointer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"

namespace engine {
namespace {

struct LetterboxCase {
    int width, height;
    PixelRect expected;
};

TEST(Letterbox, FitsNineBySixteenCentredWithBarsOnTheSpareSide) {
    const std::vector<LetterboxCase> cases = {
        {540, 960, {0, 0, 540, 960}},     // exactly portrait: no bars
        {1080, 960, {270, 0, 540, 960}},  // too wide: bars left and right
        {540, 1200, {0, 120, 540, 960}},  // too tall: bars above and below
        {541, 960, {0, 0, 540, 960}},     // one spare column goes to the right bar
        {960, 540, {328, 0, 303, 540}},   // landscape: a narrow column in the middle
        {1, 1, {0, 0, 1, 1}},             // never smaller than a pixel
        {0, 960, {0, 0, 0, 0}},           // nothing to draw into
    };
    for (const LetterboxCase& c : cases) {
        EXPECT_EQ(Letterbox(c.width, c.height, 9, 16), c.expected) << c.width << "x" << c.height;
    }
}

// A 1080x960 window: the game's 540x960 screen starts 270 pixels in from the left.
constexpr int kWindowHeight = 960;
constexpr PixelRect kWide{270, 0, 540, 960};

TEST(WindowToViewport, CountsFromTheViewportsBottomLeftAndRefusesTheBars) {
    struct Case {
        Vec2 window;
        std::optional<Vec2> viewport;
    };
    const std::vector<Case> cases = {
        {{270, 0}, Vec2{0, 960}},      // the viewport's top-left corner
        {{810, 960}, Vec2{540, 0}},    // its bottom-right corner
        {{540, 720}, Vec2{270, 240}},  // the lower half, where the title screen takes a touch
        {{100, 500}, std::nullopt},    // the left bar
        {{900, 500}, std::nullopt},    // the right bar
    };
    for (const Case& c : cases) {
        const std::optional<Vec2> got = WindowToViewport(c.window, kWindowHeight, kWide);
        ASSERT_EQ(got.has_value(), c.viewport.has_value()) << c.window.x << "," << c.window.y;
        if (got) {
            EXPECT_EQ(*got, *c.viewport);
        }
    }
    EXPECT_EQ(WindowToViewportClamped({100, 500}, kWindowHeight, kWide), Vec2(0, 460));
    // A tall window's bars are above and below.
    EXPECT_FALSE(WindowToViewport({270, 50}, 1200, PixelRect{0, 120, 540, 960}));
    EXPECT_EQ(WindowToViewport({270, 1080}, 1200, PixelRect{0, 120, 540, 960}), Vec2(270, 0));
}

// The mouse through the Input service, as the game reads it.
class MouseInput : public ::testing::Test {
  protected:
    void SetUp() override {
        mouse.SetViewport(kWide, kWindowHeight);
        input.SetScreenSize(static_cast<float>(kWide.width), static_cast<float>(kWide.height));
        input.SetSource(&mouse);
        input.AddDragListener(nullptr, [this](float dx) { drags.push_back(dx); });
    }
    void TearDown() override { input.SetSource(nullptr); }
    void Frame() { e.Step(1.0f / 60.0f); }

    Engine e;
    Input& input = e.GetService<Input>();
    MousePointer mouse;
    std::vector<float> drags;
};

TEST_F(MouseInput, APressDragAndReleaseInTheViewportIsAFingersDrag) {
    mouse.Press({540, 720});
    Frame();
    EXPECT_TRUE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), Vec2(270, 240));

    mouse.MoveTo({675, 720});  // a quarter of the viewport's width to the right
    Frame();
    EXPECT_TRUE(input.PointerHeld());
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_FLOAT_EQ(drags[0], 0.25f);

    mouse.MoveTo({1000, 720});  // off to the right bar: held at the viewport's edge
    Frame();
    EXPECT_EQ(input.PointerPosition(), Vec2(540, 240));

    mouse.Release({1000, 720});
    Frame();
    EXPECT_TRUE(input.PointerUp());
}

TEST_F(MouseInput, APressOnABarIsNoTouchAndMovesWithoutAButtonDragNothing) {
    mouse.Press({100, 720});
    Frame();
    mouse.MoveTo({600, 720});
    Frame();
    mouse.Release({600, 720});
    Frame();
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_FALSE(input.PointerUp());
    EXPECT_TRUE(drags.empty());
}

TEST_F(MouseInput, AClickBetweenTwoFramesIsStillSeenAsADownFrameThenAnUpFrame) {
    mouse.Press({540, 720});
    mouse.Release({540, 720});
    Frame();
    EXPECT_TRUE(input.PointerDown());
    Frame();
    EXPECT_TRUE(input.PointerUp());
    Frame();
    EXPECT_FALSE(input.PointerHeld());
}

}  // namespace
}  // namespace engine
