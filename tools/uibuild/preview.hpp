#pragma once
// Pictures of the interface atlases on the CPU: the atlases themselves, and a compositor that
// draws sprites and laid-out text onto an image the way a renderer draws them on the canvas
// (one pixel a canvas unit), for previews and for tests that look at pixels.

#include "engine/math/types.hpp"
#include "engine/ui/atlas_image.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/text_layout.hpp"
#include "engine/ui/ui_rect.hpp"

namespace uibuild {

// The glyph atlas as RGBA: each glyph's outline in white over its distance field in grey.
engine::AtlasImage GlyphAtlasPreview(const engine::GlyphAtlas& atlas);
// The sprite atlas as RGBA over a grey checkerboard that shows where it is transparent.
engine::AtlasImage SpriteAtlasPreview(const engine::SpriteAtlas& atlas);

class Compositor {
  public:
    // An opaque image, its colour going from `top` to `bottom`.
    Compositor(int width, int height, engine::Vec4 top, engine::Vec4 bottom);

    const engine::AtlasImage& Image() const { return image_; }

    // A sprite stretched (or nine-sliced) into `rect`, tinted, shown from the left up to
    // `fill` of its width (a horizontal gauge). A null sprite draws the tint alone.
    void DrawSprite(const engine::SpriteAtlas& atlas, const engine::Sprite* sprite,
                    const engine::UiRect& rect, engine::Vec4 tint, float fill = 1);
    // Laid-out text in `color`, under it an outline `outline` canvas units wide.
    void DrawText(const engine::GlyphAtlas& atlas, const engine::TextLayout& layout,
                  engine::Vec4 color, engine::Vec4 outlineColor, float outline);

  private:
    // Blends a straight-alpha colour over the pixel at canvas point column x, row y (y up).
    void Blend(int x, int y, engine::Vec4 color);

    engine::AtlasImage image_;
};

}  // namespace uibuild
