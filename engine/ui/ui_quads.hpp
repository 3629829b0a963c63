#pragma once
// The user interface as textured quads: what the GPU's interface pass and the CPU compositor
// of the previews both draw, so that the two look the same. The quads come from sprites
// (stretched, nine-sliced and cut at a fill amount) and from laid-out text (a glyph over its
// outline), and are then placed on the screen.
//
// A quad's rectangle is in screen pixels (origin bottom-left, y up). Its atlas coordinates are
// in pixels of the atlas image, from its top-left corner, for the rectangle's top-left and
// bottom-right corners, mapped linearly in between; samples are taken from inside `cell`
// only, so neighbours in the atlas never bleed in.

#include <cstdint>
#include <vector>

#include "engine/math/types.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/text_layout.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

enum class UiQuadKind : uint8_t {
    Solid,    // the colour alone
    Sprite,   // the colour times the sprite atlas (straight alpha)
    Glyph,    // the colour where the glyph atlas's distance field is inside the edge
    Picture,  // the colour times `picture` (a fed image, such as a video frame)
};

struct UiQuad {
    UiQuadKind kind = UiQuadKind::Solid;
    UiRect rect;
    Vec2 texelTopLeft{0, 0};
    Vec2 texelBottomRight{0, 0};
    // The sprite's or glyph's cell in the atlas, pixels from the top-left: min x, min y, max x,
    // max y.
    Vec4 cell{0, 0, 0, 0};
    // Straight alpha.
    Vec4 color{1, 1, 1, 1};
    // Glyphs: how far out from the font's outline the edge lies, in screen pixels (an outline
    // quad's width; 0 for the glyph itself).
    float edgeOffset = 0;
    // Pictures: the pixels, in place of an atlas (texels and cell are in its pixels), and
    // their serial (FeedPicture).
    const AtlasImage* picture = nullptr;
    uint64_t pictureSerial = 0;

    // Glyphs: screen pixels per atlas pixel, which turns the distance field into pixels.
    float PixelsPerTexel() const { return rect.Size().x / (cell.z - cell.x); }
};

// The outline drawn under every text, so that white text reads on any scenery.
struct TextOutline {
    Vec4 color{0.16f, 0.08f, 0.32f, 0.85f};
    float width = 5;  // canvas units
};

// A 2D placement: p -> p * scale + offset. It takes canvas units to screen pixels, with the
// scaling of the elements on the way.
struct UiPlacement {
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};

    Vec2 Apply(Vec2 p) const { return p * scale + offset; }
    UiRect Apply(const UiRect& r) const { return {Apply(r.min), Apply(r.max)}; }
    // This placement after `inner` (inner first).
    UiPlacement After(const UiPlacement& inner) const {
        return {scale * inner.scale, Apply(inner.offset)};
    }
    // Scales by `factor` about `centre` before this placement.
    UiPlacement ScaledAbout(Vec2 centre, Vec2 factor) const {
        return After({factor, centre - centre * factor});
    }
};

// A sprite drawn into `rect` (canvas units), tinted, shown from the left up to `fill` (0..1)
// of its width: one quad, or up to nine for a nine-sliced sprite (its borders keep their
// size, shrunk together when the rectangle is smaller than both). A null sprite gives one
// solid quad of the tint. Nothing for an empty rectangle or fill.
void AppendSpriteQuads(const Sprite* sprite, const UiRect& rect, Vec4 tint, float fill,
                       const UiPlacement& placement, std::vector<UiQuad>& out);

// A laid-out text's glyph quads in `color`: first an outline quad under every glyph, then the
// glyphs, so that no glyph's outline covers its neighbour. The outline takes on the text's
// alpha as well as its own.
void AppendTextQuads(const GlyphAtlas& atlas, const TextLayout& layout, Vec4 color,
                     const TextOutline& outline, const UiPlacement& placement,
                     std::vector<UiQuad>& out);

}  // namespace engine
