#pragma once
// Pictures of the interface atlases on the CPU: the atlases themselves, and a compositor that
// draws the interface's quads (engine/ui/ui_quads.hpp) onto an image the way the renderer's
// interface pass draws them, for previews and for tests that look at pixels.

#include "engine/math/types.hpp"
#include "engine/ui/atlas_image.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/ui_quads.hpp"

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

    // Quads, in order, sampling the two atlases (either may be null when no quad needs it).
    // Pixel centres inside a quad's rectangle take its colour: the sprite's bilinear sample
    // (mixed with premultiplied alpha) times the colour, or for a glyph the colour where the
    // distance field, in screen pixels and pushed out by the quad's edge offset, is inside
    // the edge, smoothed over one pixel.
    void Draw(const std::vector<engine::UiQuad>& quads, const engine::SpriteAtlas* sprites,
              const engine::GlyphAtlas* glyphs);

  private:
    // Blends a straight-alpha colour over the pixel at canvas point column x, row y (y up).
    void Blend(int x, int y, engine::Vec4 color);
    void DrawQuad(const engine::UiQuad& quad, const engine::SpriteAtlas* sprites,
                  const engine::GlyphAtlas* glyphs);

    engine::AtlasImage image_;
};

}  // namespace uibuild
