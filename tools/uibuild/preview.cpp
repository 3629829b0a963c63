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
    const float fx = at.x - 0.5f;
    const float fy = at.y - 0.5f;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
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
    if (sum.a <= 0) return {0, 0, 0, 0};
    return {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a};
}

float SampleGrey(const engine::AtlasImage& image, Vec2 at, int x0, int y0, int x1, int y1) {
    float sum = 0;
    Bilinear(at, x0, y0, x1, y1, [&](int px, int py, float weight) {
        sum += static_cast<float>(*image.Pixel(px, py)) * weight;
    });
    return sum;
}

// Where a point `t` units into a target `target` units long falls in a source `source`
// pixels long with borders `low` and `high` that keep their size (shrunk together when the
// target is shorter than both).
float SliceMap(float t, float target, float source, float low, float high) {
    if (low + high <= 0) return t / target * source;
    const float shrink = std::min(1.0f, target / (low + high));
    const float lowT = low * shrink;
    const float highT = high * shrink;
    if (t < lowT) return t / shrink;
    if (t > target - highT) return source - (target - t) / shrink;
    const float middleT = target - lowT - highT;
    const float middleS = source - low - high;
    return low + (middleT > 0 ? (t - lowT) / middleT * middleS : 0);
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
    const int row = image_.height - 1 - y;
    if (x < 0 || x >= image_.width || row < 0 || row >= image_.height || color.a <= 0) return;
    uint8_t* p = image_.pixels.data() + (static_cast<size_t>(row) * image_.width + x) * 4;
    for (int c = 0; c < 3; ++c) p[c] = Byte(color[c] * color.a + p[c] / 255.0f * (1 - color.a));
}

void Compositor::DrawSprite(const engine::SpriteAtlas& atlas, const engine::Sprite* sprite,
                            const engine::UiRect& rect, Vec4 tint, float fill) {
    const Vec2 size = rect.Size();
    if (size.x <= 0 || size.y <= 0) return;
    const float right = rect.min.x + size.x * std::clamp(fill, 0.0f, 1.0f);
    const int x0 = std::max(0, static_cast<int>(std::floor(rect.min.x)));
    const int x1 = std::min(image_.width, static_cast<int>(std::ceil(right)));
    const int y0 = std::max(0, static_cast<int>(std::floor(rect.min.y)));
    const int y1 = std::min(image_.height, static_cast<int>(std::ceil(rect.max.y)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Vec2 at{x + 0.5f, y + 0.5f};
            if (at.x < rect.min.x || at.x >= right || at.y < rect.min.y || at.y >= rect.max.y)
                continue;
            Vec4 color = tint;
            if (sprite) {
                const Vec2 t = at - rect.min;
                const float sx =
                    SliceMap(t.x, size.x, sprite->width, sprite->border.x, sprite->border.z);
                const float sy =
                    SliceMap(t.y, size.y, sprite->height, sprite->border.y, sprite->border.w);
                const Vec2 source{sprite->x + sx, sprite->y + (sprite->height - sy)};
                color *= SampleRgba(atlas.image, source, sprite->x, sprite->y,
                                    sprite->x + sprite->width, sprite->y + sprite->height);
            }
            Blend(x, y, color);
        }
    }
}

void Compositor::DrawText(const engine::GlyphAtlas& atlas, const engine::TextLayout& layout,
                          Vec4 color, Vec4 outlineColor, float outline) {
    const Vec2 imageSize(atlas.image.width, atlas.image.height);
    // Every outline first, so that no glyph's outline covers its neighbour.
    for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
        for (const engine::GlyphQuad& q : layout.quads) {
            const Vec2 cellMin = q.uvTopLeft * imageSize;
            const Vec2 cellMax = q.uvBottomRight * imageSize;
            const float unitsPerPixel = q.rect.Size().x / (cellMax.x - cellMin.x);
            const int x0 = std::max(0, static_cast<int>(std::floor(q.rect.min.x)));
            const int x1 = std::min(image_.width, static_cast<int>(std::ceil(q.rect.max.x)));
            const int y0 = std::max(0, static_cast<int>(std::floor(q.rect.min.y)));
            const int y1 = std::min(image_.height, static_cast<int>(std::ceil(q.rect.max.y)));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const Vec2 t = (Vec2(x + 0.5f, y + 0.5f) - q.rect.min) / q.rect.Size();
                    if (t.x < 0 || t.x >= 1 || t.y < 0 || t.y >= 1) continue;
                    const Vec2 source{cellMin.x + t.x * (cellMax.x - cellMin.x),
                                      cellMax.y - t.y * (cellMax.y - cellMin.y)};
                    const float value =
                        SampleGrey(atlas.image, source, static_cast<int>(cellMin.x),
                                   static_cast<int>(cellMin.y), static_cast<int>(cellMax.x),
                                   static_cast<int>(cellMax.y));
                    // Distance inside the outline, in canvas units.
                    const float inside =
                        (value - atlas.onEdge) / atlas.distanceScale * unitsPerPixel;
                    Vec4 c = pass == 0 ? outlineColor : color;
                    c.a *= std::clamp(inside + (pass == 0 ? outline : 0) + 0.5f, 0.0f, 1.0f);
                    Blend(x, y, c);
                }
            }
        }
    }
}

}  // namespace uibuild
