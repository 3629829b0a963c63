#include "engine/ui/ui_quads.hpp"

#include <algorithm>

namespace engine {
namespace {

// A stretch of the target that shows a stretch of the source, both from the low end.
struct Segment {
    float target0, target1;
    float source0, source1;
};

// How a target `target` units long shows a source `source` pixels long whose borders `low`
// and `high` keep their size (shrunk together when the target is shorter than both): up to
// three segments, each mapped linearly.
int SliceSegments(float target, float source, float low, float high, Segment out[3]) {
    if (low + high <= 0) {
        out[0] = {0, target, 0, source};
        return 1;
    }
    const float shrink = std::min(1.0f, target / (low + high));
    const float lowT = low * shrink;
    const float highT = high * shrink;
    const Segment all[3] = {{0, lowT, 0, low},
                            {lowT, target - highT, low, source - high},
                            {target - highT, target, source - high, source}};
    int count = 0;
    for (const Segment& s : all)
        if (s.target1 > s.target0) out[count++] = s;
    return count;
}

// Cuts a segment off at `end` of the target, the source in proportion.
bool CutAt(Segment& s, float end) {
    if (s.target0 >= end) return false;
    if (s.target1 > end) {
        s.source1 =
            s.source0 + (s.source1 - s.source0) * (end - s.target0) / (s.target1 - s.target0);
        s.target1 = end;
    }
    return true;
}

bool Visible(const UiRect& r, Vec4 color) {
    return r.max.x > r.min.x && r.max.y > r.min.y && color.a > 0;
}

}  // namespace

void AppendSpriteQuads(const Sprite* sprite, const UiRect& rect, Vec4 tint, float fill,
                       const UiPlacement& placement, std::vector<UiQuad>& out) {
    const Vec2 size = rect.Size();
    const float shown = size.x * std::clamp(fill, 0.0f, 1.0f);
    if (size.x <= 0 || size.y <= 0 || shown <= 0 || tint.a <= 0) return;
    if (!sprite) {
        UiQuad quad;
        quad.rect = placement.Apply(UiRect{rect.min, {rect.min.x + shown, rect.max.y}});
        quad.color = tint;
        if (Visible(quad.rect, tint)) out.push_back(quad);
        return;
    }
    Segment columns[3], rows[3];
    const auto w = static_cast<float>(sprite->width);
    const auto h = static_cast<float>(sprite->height);
    const int columnCount = SliceSegments(size.x, w, sprite->border.x, sprite->border.z, columns);
    const int rowCount = SliceSegments(size.y, h, sprite->border.y, sprite->border.w, rows);
    const Vec4 cell(sprite->x, sprite->y, sprite->x + sprite->width, sprite->y + sprite->height);
    for (int r = 0; r < rowCount; ++r) {
        const Segment& row = rows[r];
        for (int c = 0; c < columnCount; ++c) {
            Segment column = columns[c];
            if (!CutAt(column, shown)) continue;
            UiQuad quad;
            quad.kind = UiQuadKind::Sprite;
            quad.rect = placement.Apply(UiRect{rect.min + Vec2(column.target0, row.target0),
                                               rect.min + Vec2(column.target1, row.target1)});
            // The source's rows count up from the sprite's bottom; the atlas's from its top.
            quad.texelTopLeft = {cell.x + column.source0, cell.w - row.source1};
            quad.texelBottomRight = {cell.x + column.source1, cell.w - row.source0};
            quad.cell = cell;
            quad.color = tint;
            if (Visible(quad.rect, tint)) out.push_back(quad);
        }
    }
}

void AppendTextQuads(const GlyphAtlas& atlas, const TextLayout& layout, Vec4 color,
                     const TextOutline& outline, const UiPlacement& placement,
                     std::vector<UiQuad>& out) {
    const Vec2 imageSize(atlas.image.width, atlas.image.height);
    const bool outlined = outline.width > 0 && outline.color.a > 0;
    // The outline fades with the text.
    const Vec4 outlineColor(Vec3(outline.color), outline.color.a * color.a);
    for (int pass = outlined ? 0 : 1; pass < 2; ++pass) {
        for (const GlyphQuad& glyph : layout.quads) {
            UiQuad quad;
            quad.kind = UiQuadKind::Glyph;
            quad.rect = placement.Apply(glyph.rect);
            quad.texelTopLeft = glyph.uvTopLeft * imageSize;
            quad.texelBottomRight = glyph.uvBottomRight * imageSize;
            quad.cell = Vec4(quad.texelTopLeft, quad.texelBottomRight);
            quad.color = pass == 0 ? outlineColor : color;
            quad.edgeOffset = pass == 0 ? outline.width * placement.scale.x : 0;
            if (Visible(quad.rect, quad.color) && quad.cell.z > quad.cell.x) out.push_back(quad);
        }
    }
}

}  // namespace engine
