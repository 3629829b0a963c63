// Text laid out with the shipped glyph atlas: glyphs inside the rectangle where the anchor
// puts them, widths that grow with the text, lines that wrap, and one warning for each
// character the atlas lacks.

#include "engine/ui/text_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "tests/engine/ui/ui_atlas_fixture.hpp"

namespace {

using engine::TextAnchor;
using engine::UiRect;
using engine::Vec2;

// Slack for float rounding, in the units of the layout rectangle.
constexpr float kTolerance = 1e-3f;

// Silences the log on stderr while a test runs. The switch is static, so the destructor has to
// turn it back on or later tests in the same process would stay silent. A LogCapture still
// receives the messages meanwhile.
class TextLayoutTest : public ::testing::Test {
  protected:
    TextLayoutTest() { engine::Log::SetStderrEnabled(false); }
    ~TextLayoutTest() override { engine::Log::SetStderrEnabled(true); }

    // Loaded anew for each test, since the test framework builds a fresh fixture every time.
    engine::GlyphAtlas atlas = ui_atlas_test::ShippedGlyphs();
    const UiRect rect{{100, 200}, {700, 310}};  // the stage caption's 600 x 110
};

// Touching edges count as inside, with the tolerance allowed on every side.
bool Inside(const UiRect& inner, const UiRect& outer) {
    return inner.min.x >= outer.min.x - kTolerance && inner.min.y >= outer.min.y - kTolerance &&
           inner.max.x <= outer.max.x + kTolerance && inner.max.y <= outer.max.y + kTolerance;
}

// An anchor together with the share of the spare room that lies left of the text block (x) and
// below it (y). As y grows upwards, an upper anchor has y 1.
struct AnchorCase {
    TextAnchor anchor;
    // 0 left, 0.5 centre, 1 right; 1 upper, 0.5 middle, 0 lower.
    float x;
    float y;
};

// The spare room is the rectangle's size less the block's, and the block's minimum must sit at the
// anchor's share of it. A block 200 wide in the 600 wide rectangle leaves 400, so a centred one
// starts 200 in and a right-aligned one 400 in.
TEST_F(TextLayoutTest, EveryAnchorPutsTheBlockAtItsPlaceInTheRectangle) {
    const std::vector<AnchorCase> cases{
        {TextAnchor::UpperLeft, 0, 1},          {TextAnchor::UpperCenter, 0.5f, 1},
        {TextAnchor::UpperRight, 1, 1},         {TextAnchor::MiddleLeft, 0, 0.5f},
        {TextAnchor::MiddleCenter, 0.5f, 0.5f}, {TextAnchor::MiddleRight, 1, 0.5f},
        {TextAnchor::LowerLeft, 0, 0},          {TextAnchor::LowerCenter, 0.5f, 0},
        {TextAnchor::LowerRight, 1, 0}};
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        // LayoutText is found through its engine::GlyphAtlas argument, so it needs no namespace
        // here.
        const engine::TextLayout layout = LayoutText(atlas, "关卡 27", 64, rect, c.anchor);
        ASSERT_EQ(layout.quads.size(), 4u);  // the space draws nothing
        const Vec2 free = rect.Size() - layout.bounds.Size();
        EXPECT_NEAR(layout.bounds.min.x, rect.min.x + free.x * c.x, kTolerance);
        EXPECT_NEAR(layout.bounds.min.y, rect.min.y + free.y * c.y, kTolerance);
        for (const engine::GlyphQuad& q : layout.quads) {
            // The ink lies inside: the cell's margin may reach past the rectangle.
            const float margin = 128.0f / atlas.distanceScale * 64 / atlas.emPixels;
            // A quad covers the whole atlas cell. Its margin, scaled by font size over emPixels
            // like the cell itself, is taken off all four sides before the check.
            const UiRect ink{q.rect.min + margin, q.rect.max - margin};
            EXPECT_TRUE(Inside(ink, rect)) << "glyph U+" << std::hex << unsigned(q.codepoint);
        }
    }
}

// The same text at twice the size must come out exactly twice as wide, so nothing in the
// horizontal layout may depend on anything but the scale.
TEST_F(TextLayoutTest, GlyphsRunLeftToRightOnOneBaselineAtTheFontSize) {
    const engine::TextLayout small = LayoutText(atlas, "30/30", 32, rect);
    const engine::TextLayout large = LayoutText(atlas, "30/30", 64, rect);
    // No spaces in the text, so there is one quad per character. The assertion also guards the
    // indexing below.
    ASSERT_EQ(large.quads.size(), 5u);
    for (size_t i = 1; i < large.quads.size(); ++i)
        EXPECT_GT(large.quads[i].rect.min.x, large.quads[i - 1].rect.min.x);
    // Digits share a baseline and a height.
    EXPECT_NEAR(large.quads[0].rect.min.y, large.quads[1].rect.min.y, kTolerance);
    EXPECT_NEAR(large.lineWidths[0], 2 * small.lineWidths[0], kTolerance);
    // A single line is LineHeight less lineGap tall, scaled to the font size: the gap belongs
    // between lines and must not be counted in the block.
    EXPECT_NEAR(large.bounds.Size().y,
                64 * atlas.LineHeight() / atlas.emPixels - 64 * atlas.lineGap / atlas.emPixels,
                kTolerance);
}

TEST_F(TextLayoutTest, WidthsGrowWithTheText) {
    const std::vector<std::string> texts{"1", "10", "100", "100%", "关卡 1", "关卡 27", "关卡 270"};
    // Starting from zero also requires the first text to have some width.
    float previous = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // at() throws if no line came back, which fails the test instead of reading past the end.
        const float width = LayoutText(atlas, texts[i], 48, rect).lineWidths.at(0);
        // Entry 4 starts a second series with other characters, so its width says nothing against
        // "100%" before it. It is still stored as previous, for the next entry to be compared
        // with.
        if (i != 4) {
            EXPECT_GT(width, previous) << texts[i];
        }
        previous = width;
    }
}

// Multiplying a uv by the image size turns it back into atlas pixels. The image counts rows
// downwards, so the top-left corner has the cell's own x and y and the bottom-right one has the
// width and height added.
TEST_F(TextLayoutTest, UvsPointAtTheGlyphsCellInTheAtlas) {
    const engine::TextLayout layout = LayoutText(atlas, "%", 48, rect);
    ASSERT_EQ(layout.quads.size(), 1u);
    const engine::Glyph* g = atlas.Find(U'%');
    ASSERT_NE(g, nullptr);
    // Within float rounding: the atlas's height need not be a power of two.
    const Vec2 image(atlas.image.width, atlas.image.height);
    const auto expectTexel = [](Vec2 texel, float x, float y) {
        EXPECT_NEAR(texel.x, x, 1e-3f);
        EXPECT_NEAR(texel.y, y, 1e-3f);
    };
    expectTexel(layout.quads[0].uvTopLeft * image, g->x, g->y);
    expectTexel(layout.quads[0].uvBottomRight * image, g->x + g->width, g->y + g->height);
    // The quad is as wide as the full cell, margin included, scaled from emPixels to the font
    // size.
    EXPECT_NEAR(layout.quads[0].rect.Size().x, g->width * 48 / atlas.emPixels, kTolerance);
}

TEST_F(TextLayoutTest, LinesBreakAtNewLinesAndWrapAtSpacesInsideTheWidth) {
    // Narrow enough that the longer sentence cannot fit on one line at size 56, while "to start"
    // still can.
    const UiRect narrow{{0, 0}, {300, 400}};
    const engine::TextLayout broken = LayoutText(atlas, "Tap\nto start", 56, narrow);
    EXPECT_EQ(broken.lineWidths.size(), 2u);
    const engine::TextLayout wrapped = LayoutText(atlas, "Tap to start the run", 56, narrow);
    // A lower limit, since the exact number of lines depends on the font's widths.
    ASSERT_GE(wrapped.lineWidths.size(), 2u);
    for (float w : wrapped.lineWidths) EXPECT_LE(w, narrow.Size().x);
    // Lines go down the rectangle.
    EXPECT_GT(wrapped.quads.front().rect.min.y, wrapped.quads.back().rect.min.y);
    // One word wider than the rectangle stays on its line.
    EXPECT_EQ(LayoutText(atlas, "Brovik", 200, narrow).lineWidths.size(), 1u);
}

TEST_F(TextLayoutTest, AMissingCharacterIsDrawnAsAQuestionMarkWithOneWarning) {
    // Has to exist before the first layout, because the one warning is given there and not
    // repeated.
    engine::LogCapture log;
    const engine::TextLayout first = LayoutText(atlas, "é1", 48, rect);
    // The character stands in another place and another call, yet it must not be reported again.
    const engine::TextLayout again = LayoutText(atlas, "1é", 48, rect);
    ASSERT_EQ(first.quads.size(), 2u);
    EXPECT_EQ(first.quads[0].codepoint, U'?');
    EXPECT_EQ(again.quads[1].codepoint, U'?');
    const std::vector<std::string> warnings = log.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("U+00E9"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("brovik-ui"), std::string::npos) << warnings[0];
    // Bytes that are not UTF-8 read as U+FFFD, reported once too.
    LayoutText(atlas, "\xff\xfe", 48, rect);
    // Counts the earlier warning too: one for U+00E9 and one for U+FFFD, however many bad bytes
    // there were. It is asserted because the next line reads the second entry.
    ASSERT_EQ(log.Texts(engine::LogLevel::Warning).size(), 2u);
    EXPECT_NE(log.Texts(engine::LogLevel::Warning)[1].find("U+FFFD"), std::string::npos);
}

// A size of zero or below gives an empty result even though the text has characters to draw.
TEST_F(TextLayoutTest, NothingIsLaidOutForEmptyTextOrASizeNotAboveZero) {
    EXPECT_TRUE(LayoutText(atlas, "", 48, rect).quads.empty());
    EXPECT_TRUE(LayoutText(atlas, "100%", 0, rect).quads.empty());
    EXPECT_TRUE(LayoutText(atlas, "100%", -5, rect).quads.empty());
}

}  // namespace
