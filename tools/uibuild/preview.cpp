/*
 * Draws on the CPU what the atlases hold and what quads made from them look like. The two preview
 * functions turn an atlas into an opaque picture of the same size. The Compositor starts from an
 * opaque gradient; Draw sends the quads one by one through DrawQuad, which samples the quad's
 * source for each covered pixel and hands the colour to Blend. Later quads therefore cover earlier
 * ones. Quads live in a space with y up, image rows run down, and Blend does the flip.
 */
#include "tools/uibuild/preview.hpp"

#include <algorithm>
#include <cmath>

namespace uibuild {
namespace {

using engine::Vec2;
using engine::Vec4;

// Bilinear filtering at pixel coordinates with centres on half units, reading only pixels of
// the cell from (x0, y0) to (x1, y1): `mix(px, py, weight)` is called for the four neighbours.
template <class Mix>
void Bilinear(Vec2 at, int x0, int y0, int x1, int y1, Mix mix) {
    // Taking off half a unit puts pixel centres on whole numbers: at 3.5 all the weight falls on
    // pixel 3, and at 4.0 pixels 3 and 4 get half each.
    const float fx = at.x - 0.5f;
    const float fy = at.y - 0.5f;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    // The four weights add up to 1. Neighbours beyond the cell are clamped to its edge pixels, so
    // nothing from an adjacent cell of the atlas bleeds in.
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            mix(std::clamp(ix + dx, x0, x1 - 1), std::clamp(iy + dy, y0, y1 - 1),
                (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty));
}

// Premultiplied while mixing, so that transparent neighbours do not darken edges.
Vec4 SampleRgba(const engine::AtlasImage& image, Vec2 at, int x0, int y0, int x1, int y1) {
    Vec4 sum{0, 0, 0, 0};
    Bilinear(at, x0, y0, x1, y1, [&](int px, int py, float weight) {
        const uint8_t* p = image.Pixel(px, py);
        const float a = static_cast<float>(p[3]) / 255.0f;
        sum += Vec4(p[0] / 255.0f * a, p[1] / 255.0f * a, p[2] / 255.0f * a, a) * weight;
    });
    // Where nothing is visible there is no colour to recover, and dividing by the zero alpha would
    // give NaN.
    if (sum.a <= 0) return {0, 0, 0, 0};
    return {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a};
}

// The result stays on the field's 0 to 255 scale, so that it can be compared with the atlas's
// onEdge directly.
float SampleGrey(const engine::AtlasImage& image, Vec2 at, int x0, int y0, int x1, int y1) {
    float sum = 0;
    Bilinear(at, x0, y0, x1, y1, [&](int px, int py, float weight) {
        sum += static_cast<float>(*image.Pixel(px, py)) * weight;
    });
    return sum;
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

engine::AtlasImage GlyphAtlasPreview(const engine::GlyphAtlas& atlas) {
    const engine::AtlasImage& field = atlas.image;
    engine::AtlasImage out{
        field.width, field.height, 4,
        std::vector<uint8_t>(static_cast<size_t>(field.width) * field.height * 4)};
    for (int y = 0; y < field.height; ++y) {
        for (int x = 0; x < field.width; ++x) {
            const float value = *field.Pixel(x, y);
            // A value equal to onEdge gives 0.5; half a distanceScale above it reaches 1 and half
            // below it reaches 0, which smooths the outline.
            const float inside =
                std::clamp((value - atlas.onEdge) / atlas.distanceScale + 0.5f, 0.0f, 1.0f);
            const float grey = 0.1f + 0.35f * value / 255.0f;
            uint8_t* p = out.pixels.data() + (static_cast<size_t>(y) * field.width + x) * 4;
            const float v = grey + (1 - grey) * inside;
            p[0] = Byte(v * 0.95f);
            p[1] = Byte(v * 0.97f);
            p[2] = Byte(v);
            p[3] = 255;
        }
    }
    return out;
}

engine::AtlasImage SpriteAtlasPreview(const engine::SpriteAtlas& atlas) {
    engine::AtlasImage out = atlas.image;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            uint8_t* p = out.pixels.data() + (static_cast<size_t>(y) * out.width + x) * 4;
            // Squares of 16 pixels: at (16, 0) the sum is 1 and the square is dark, at (16, 16) it
            // is 2 and light.
            const float check = ((x / 16 + y / 16) % 2) ? 0.55f : 0.75f;
            const float a = p[3] / 255.0f;
            for (int c = 0; c < 3; ++c) p[c] = Byte(p[c] / 255.0f * a + check * (1 - a));
            p[3] = 255;
        }
    }
    return out;
}

Compositor::Compositor(int width, int height, Vec4 top, Vec4 bottom)
    : image_{width, height, 4, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)} {
    for (int row = 0; row < height; ++row) {
        // The share is row over height, so the last row stops just short of the bottom colour:
        // with 4 rows the shares are 0, 0.25, 0.5 and 0.75.
        const Vec4 c =
            top + (bottom - top) * (static_cast<float>(row) / static_cast<float>(height));
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image_.pixels.data() + (static_cast<size_t>(row) * width + x) * 4;
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = 255;
        }
    }
}

void Compositor::Blend(int x, int y, Vec4 color) {
    // Canvas y counts up from the bottom: in an image 100 rows high, y 0 is row 99.
    const int row = image_.height - 1 - y;
    if (x < 0 || x >= image_.width || row < 0 || row >= image_.height || color.a <= 0) return;
    uint8_t* p = image_.pixels.data() + (static_cast<size_t>(row) * image_.width + x) * 4;
    // The alpha byte is left alone, as the constructor made the canvas opaque.
    for (int c = 0; c < 3; ++c) p[c] = Byte(color[c] * color.a + p[c] / 255.0f * (1 - color.a));
}

void Compositor::Draw(const std::vector<engine::UiQuad>& quads, const engine::SpriteAtlas* sprites,
                      const engine::GlyphAtlas* glyphs) {
    for (const engine::UiQuad& quad : quads) DrawQuad(quad, sprites, glyphs);
}

void Compositor::DrawQuad(const engine::UiQuad& quad, const engine::SpriteAtlas* sprites,
                          const engine::GlyphAtlas* glyphs) {
    const engine::UiRect& r = quad.rect;
    const Vec2 size = r.Size();
    // An empty rectangle covers nothing, and its size is a divisor below.
    if (size.x <= 0 || size.y <= 0) return;
    const bool sprite = quad.kind == engine::UiQuadKind::Sprite && sprites;
    const engine::AtlasImage* picture =
        quad.kind == engine::UiQuadKind::Picture ? quad.picture : nullptr;
    const bool glyph = quad.kind == engine::UiQuadKind::Glyph;
    // Without its atlas a glyph is skipped, since falling through would fill its whole rectangle
    // with the plain colour.
    if (glyph && !glyphs) return;
    const int cx0 = static_cast<int>(quad.cell.x), cy0 = static_cast<int>(quad.cell.y);
    const int cx1 = static_cast<int>(quad.cell.z), cy1 = static_cast<int>(quad.cell.w);
    // The rectangle is rounded outwards and cut to the canvas; Contains then decides by pixel
    // centre.
    const int x0 = std::max(0, static_cast<int>(std::floor(r.min.x)));
    const int x1 = std::min(image_.width, static_cast<int>(std::ceil(r.max.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.min.y)));
    const int y1 = std::min(image_.height, static_cast<int>(std::ceil(r.max.y)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Vec2 at{x + 0.5f, y + 0.5f};
            if (!r.Contains(at)) continue;
            const Vec2 t = (at - r.min) / size;
            // t runs up the screen; the atlas's rows run down.
            const Vec2 texel{
                quad.texelTopLeft.x + t.x * (quad.texelBottomRight.x - quad.texelTopLeft.x),
                quad.texelBottomRight.y + t.y * (quad.texelTopLeft.y - quad.texelBottomRight.y)};
            Vec4 color = quad.color;
            if (sprite) {
                color *= SampleRgba(sprites->image, texel, cx0, cy0, cx1, cy1);
            } else if (picture) {
                color *= SampleRgba(*picture, texel, cx0, cy0, cx1, cy1);
            } else if (glyph) {
                const float value = SampleGrey(glyphs->image, texel, cx0, cy0, cx1, cy1);
                // Distance inside the outline, in screen pixels.
                const float inside =
                    (value - glyphs->onEdge) / glyphs->distanceScale * quad.PixelsPerTexel();
                // On the outline with no offset the coverage is 0.5, and it reaches 0 half a pixel
                // outside. An edge offset of 2 moves that same falloff two pixels outwards.
                color.a *= std::clamp(inside + quad.edgeOffset + 0.5f, 0.0f, 1.0f);
            }
            Blend(x, y, color);
        }
    }
}

}  // namespace uibuild
