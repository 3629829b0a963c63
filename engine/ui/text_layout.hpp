#pragma once
// Lays a text out in a rectangle: which glyph of a glyph atlas goes where, in canvas units.
//
// The font size is the em in canvas units. Lines break at "\n" and, where a line would be
// wider than the rectangle, at its last space (a single word wider than the rectangle runs
// past it). The block of lines (from the first line's ascender to the last line's descender)
// sits in the rectangle by the anchor, each line aligned on its own. A character the atlas
// lacks is drawn as "?" (or left out when there is no "?"), with a warning the first time
// each one is met.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/types.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct GlyphQuad {
    char32_t codepoint = 0;
    // Where the glyph's atlas cell lands on the canvas (origin bottom-left, y up).
    UiRect rect;
    // The cell in the atlas image, as fractions of its size: u to the right, v down from the
    // image's first row, so the rectangle's top-left corner takes uvTopLeft.
    Vec2 uvTopLeft{0, 0};
    Vec2 uvBottomRight{0, 0};
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    // The pen's extent of each line, left to right, in canvas units.
    std::vector<float> lineWidths;
    // The block the lines fill: from the widest line's left to its right, from the first
    // line's ascender to the last line's descender.
    UiRect bounds;
};

TextLayout LayoutText(const GlyphAtlas& atlas, std::string_view utf8, float fontSize,
                      const UiRect& rect, TextAnchor anchor = TextAnchor::MiddleCenter);

}  // namespace engine
