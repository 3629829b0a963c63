/*
 * Draws each requested character of a TrueType font as a signed distance field and packs the
 * fields into one single-channel image, with the metrics and kerning needed to set text.
 * BuildFontAtlas runs the steps in order: look up and render the glyphs, collect kerning, pack,
 * then copy the pixels. The lists of characters, glyph indices, rendered glyphs, sizes and packed
 * corners run in parallel, so entry i means the same character in each.
 */
#include "tools/uibuild/font_atlas.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"

#include "engine/settings/utf8.hpp"
#include "tools/uibuild/shelf_pack.hpp"

namespace uibuild {
namespace {

// The field's value on the outline itself; higher is inside, lower is outside.
constexpr uint8_t kOnEdge = 128;
constexpr int kLargestAtlas = 4096;
constexpr int kGap = 1;

// One rendered glyph before packing.
struct Rendered {
    engine::Glyph glyph;
    // Stays empty for a glyph without an outline, such as a space.
    std::vector<uint8_t> field;  // width x height values, rows top first
};

std::string Describe(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

Rendered Render(const stbtt_fontinfo& font, int index, char32_t c, float scale, int margin) {
    Rendered r;
    r.glyph.codepoint = c;
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
    r.glyph.advance = static_cast<float>(advance) * scale;
    int width = 0, height = 0, xoff = 0, yoff = 0;
    // The scale makes the field fall from 128 on the outline to 0 at `margin` pixels outside it:
    // with a margin of 8, 16 steps a pixel. The margin must not be 0. The result is null when
    // there is nothing to draw, and the glyph then keeps just its advance.
    unsigned char* field = stbtt_GetGlyphSDF(
        &font, scale, index, margin, kOnEdge,
        static_cast<float>(kOnEdge) / static_cast<float>(margin), &width, &height, &xoff, &yoff);
    if (field) {
        r.field.assign(field, field + static_cast<size_t>(width) * height);
        // stb_truetype allocated the buffer, so it is released here once copied.
        stbtt_FreeSDF(field, nullptr);
        r.glyph.width = static_cast<uint16_t>(width);
        r.glyph.height = static_cast<uint16_t>(height);
        r.glyph.left = static_cast<float>(xoff);
        // stb_truetype counts y downwards from the baseline, so an offset of -30 becomes a top of
        // 30 above it. Both offsets already include the margin.
        r.glyph.top = static_cast<float>(-yoff);
    }
    return r;
}

// Tries every ordered pair, since A before V and V before A are separate entries; 100 characters
// take 10,000 lookups. Pairs without kerning are not stored.
void Kerning(const stbtt_fontinfo& font, const std::vector<int>& indices,
             const std::u32string& characters, float scale, engine::GlyphAtlas& atlas) {
    for (size_t a = 0; a < characters.size(); ++a) {
        for (size_t b = 0; b < characters.size(); ++b) {
            const int units = stbtt_GetGlyphKernAdvance(&font, indices[a], indices[b]);
            if (units != 0)
                atlas.kerning.push_back(
                    {characters[a], characters[b], static_cast<float>(units) * scale});
        }
    }
}

}  // namespace

std::u32string CharsetOf(std::string_view utf8) {
    // The set both drops repeats and sorts by code point: "BA", a line break and "A" give "AB".
    std::set<char32_t> unique;
    for (char32_t c : engine::DecodeUtf8(utf8))
        if (c >= 0x20 && c != 0x7F) unique.insert(c);
    return {unique.begin(), unique.end()};
}

bool BuildFontAtlas(const std::string& fontBytes, const std::string& fontName,
                    const std::u32string& characters, const FontAtlasSettings& settings,
                    engine::GlyphAtlas& out, std::string& error) {
    const auto* data = reinterpret_cast<const unsigned char*>(fontBytes.data());
    stbtt_fontinfo font;
    // A plain font file starts at offset 0. Unknown data gives -1 and a font collection a later
    // offset, so both are refused.
    if (stbtt_GetFontOffsetForIndex(data, 0) != 0 || !stbtt_InitFont(&font, data, 0)) {
        error = fontName + ": not a TrueType font";
        return false;
    }
    // Converts font units to atlas pixels: with 2048 units to the em and 48 pixels, an advance of
    // 1024 becomes 24.
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, settings.emPixels);
    // Filled apart from `out`, which stays untouched if a later step fails.
    engine::GlyphAtlas atlas;
    atlas.emPixels = settings.emPixels;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    atlas.ascent = static_cast<float>(ascent) * scale;
    atlas.descent = static_cast<float>(descent) * scale;
    atlas.lineGap = static_cast<float>(lineGap) * scale;
    atlas.onEdge = kOnEdge;
    // Must stay the same ratio that Render passes to stb_truetype, or it no longer describes the
    // stored values.
    atlas.distanceScale = static_cast<float>(kOnEdge) / static_cast<float>(settings.margin);

    std::vector<int> indices;
    std::vector<Rendered> rendered;
    for (char32_t c : characters) {
        const int index = stbtt_FindGlyphIndex(&font, static_cast<int>(c));
        // Index 0 is the font's missing-glyph entry, so the build stops here instead of packing a
        // placeholder shape.
        if (index == 0) {
            error = fontName + " has no glyph for " + Describe(c) + "; regenerate it with " +
                    "tools/uibuild/subset_font.sh";
            return false;
        }
        indices.push_back(index);
        rendered.push_back(Render(font, index, c, scale, settings.margin));
    }
    Kerning(font, indices, characters, scale, atlas);

    std::vector<PackSize> sizes;
    for (const Rendered& r : rendered) sizes.push_back({r.glyph.width, r.glyph.height});
    const std::optional<Packing> packing = PackShelves(sizes, kGap, kLargestAtlas);
    if (!packing) {
        error = fontName + ": the glyphs do not fit into a " + std::to_string(kLargestAtlas) +
                " pixel atlas";
        return false;
    }
    atlas.image.width = packing->width;
    atlas.image.height = packing->height;
    atlas.image.channels = 1;
    // Zero reads as far outside any outline, so the space between glyphs stays blank.
    atlas.image.pixels.assign(static_cast<size_t>(packing->width) * packing->height, 0);
    for (size_t i = 0; i < rendered.size(); ++i) {
        engine::Glyph g = rendered[i].glyph;
        g.x = static_cast<uint16_t>(packing->corners[i].x);
        g.y = static_cast<uint16_t>(packing->corners[i].y);
        // Copied row by row because the glyph and the atlas differ in width: at x 100, y 50 in an
        // atlas 512 wide, row 2 begins at 52 * 512 + 100 = 26724.
        for (int row = 0; row < g.height; ++row)
            std::copy_n(rendered[i].field.data() + static_cast<size_t>(row) * g.width, g.width,
                        atlas.image.pixels.data() +
                            static_cast<size_t>(g.y + row) * atlas.image.width + g.x);
        atlas.glyphs.push_back(g);
    }
    // The name comes from the caller through `out`, and has to be taken over before the next line
    // replaces everything there.
    atlas.name = std::move(out.name);
    out = std::move(atlas);
    return true;
}

}  // namespace uibuild
