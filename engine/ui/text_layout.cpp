/*
 * Turns UTF-8 text into glyph quads in two steps. The text is first decoded, matched to glyphs and
 * broken into lines, all measured in atlas pixels; the block of lines is then placed by the
 * anchor, and a pen walks along each line laying down quads in canvas units. One factor, the font
 * size over the atlas's em, converts between the two units. Line breaking, line widths and pen
 * movement share the same advance calculation, kerning included, so a change to it affects all
 * three together.
 */
#include "engine/ui/text_layout.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/log/log.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

constexpr char32_t kReplacement = U'?';

// One character of a line: its glyph (null when nothing is drawn) and its code point.
struct Placed {
    char32_t codepoint;
    const Glyph* glyph;
};
using Line = std::vector<Placed>;

// Encodes one code point in one to four bytes, six bits to each trailing byte: U+00E9 gives 0xC3
// (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string Utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// Null when the atlas has neither the character nor "?". `text` serves the warning alone.
const Glyph* GlyphFor(const GlyphAtlas& atlas, char32_t c, std::string_view text) {
    if (const Glyph* g = atlas.Find(c)) return g;
    const Glyph* stand_in = atlas.Find(kReplacement);
    if (atlas.FirstReportOfMissing(c)) {
        char code[16];
        // Pads to at least four hex digits, as in U+00E9; the longest result, "U+" with eight
        // digits and the terminator, takes 11 of the 16 bytes.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        Log::Warning("glyph atlas \"" + atlas.name + "\" has no glyph for " + code + " \"" +
                     EscapeForLog(Utf8Of(c)) + "\" (in the text \"" + EscapeForLog(text) +
                     "\"); it is drawn as " + (stand_in ? "\"?\"" : "nothing"));
    }
    return stand_in;
}

float Advance(const GlyphAtlas& atlas, const Line& line, size_t i) {
    const Placed& p = line[i];
    if (!p.glyph) return 0;
    float advance = p.glyph->advance;
    if (i + 1 < line.size() && line[i + 1].glyph)
        advance += atlas.Kerning(p.glyph->codepoint, line[i + 1].glyph->codepoint);
    return advance;
}

// The pen's extent of a line, in atlas pixels.
float Width(const GlyphAtlas& atlas, const Line& line) {
    float width = 0;
    for (size_t i = 0; i < line.size(); ++i) width += Advance(atlas, line, i);
    return width;
}

// Splits `line` where it grows wider than `maxWidth` (atlas pixels), at its last space.
std::vector<Line> Wrap(const GlyphAtlas& atlas, Line line, float maxWidth) {
    std::vector<Line> lines;
    while (true) {
        // The line's size stands for "none yet" in both variables.
        size_t lastSpace = line.size();
        size_t breakAt = line.size();
        float width = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i].codepoint == U' ') lastSpace = i;
            width += Advance(atlas, line, i);
            // A space may overhang the edge, and a line with no space so far never breaks, because
            // `lastSpace` is then not below `i`. With advances of 10, no kerning and a limit of
            // 35, "ab cd" reaches 40 at "c" and breaks at index 2, giving "ab" and "cd".
            if (width > maxWidth && line[i].codepoint != U' ' && lastSpace < i) {
                breakAt = lastSpace;
                break;
            }
        }
        if (breakAt == line.size()) break;
        lines.emplace_back(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(breakAt));
        // The space at the break is dropped with the part before it, so the rest gets shorter on
        // each round and the loop ends.
        line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(breakAt) + 1);
    }
    // Pushed even when empty, so there is at least one line; LayoutText relies on this when it
    // subtracts 1 from the line count.
    lines.push_back(std::move(line));
    return lines;
}

std::vector<Line> Lines(const GlyphAtlas& atlas, std::string_view utf8, float maxWidth) {
    std::vector<Line> lines;
    Line current;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c == U'\n') {
            for (Line& l : Wrap(atlas, std::move(current), maxWidth)) lines.push_back(std::move(l));
            // Brings the moved-from vector back to a known empty state before it is filled again.
            current.clear();
            continue;
        }
        current.push_back({c, GlyphFor(atlas, c, utf8)});
    }
    // The text after the last newline is a line too: "a\n" gives two lines, the second empty.
    for (Line& l : Wrap(atlas, std::move(current), maxWidth)) lines.push_back(std::move(l));
    return lines;
}

// 0 for left (or upper), 0.5 for centre (or middle), 1 for right (or lower).
float HorizontalShare(TextAnchor anchor) {
    // Relies on TextAnchor's order, three columns to a row: LowerCenter is 7, so 7 % 3 = 1 gives
    // 0.5 here and 7 / 3 = 2 gives 1 in VerticalShare.
    return static_cast<float>(static_cast<int>(anchor) % 3) * 0.5f;
}
float VerticalShare(TextAnchor anchor) {
    return static_cast<float>(static_cast<int>(anchor) / 3) * 0.5f;
}

GlyphQuad QuadFor(const GlyphAtlas& atlas, const Glyph& g, Vec2 pen, float scale) {
    const Vec2 topLeft{pen.x + g.left * scale, pen.y + g.top * scale};
    const Vec2 size = Vec2(g.width, g.height) * scale;
    const Vec2 image(atlas.image.width, atlas.image.height);
    GlyphQuad quad;
    quad.codepoint = g.codepoint;
    // Canvas y runs up, so the height is subtracted to reach the rectangle's lower edge, while the
    // atlas's v runs down.
    quad.rect = {{topLeft.x, topLeft.y - size.y}, {topLeft.x + size.x, topLeft.y}};
    quad.uvTopLeft = Vec2(g.x, g.y) / image;
    quad.uvBottomRight = Vec2(g.x + g.width, g.y + g.height) / image;
    return quad;
}

}  // namespace

TextLayout LayoutText(const GlyphAtlas& atlas, std::string_view utf8, float fontSize,
                      const UiRect& rect, TextAnchor anchor) {
    TextLayout layout;
    // Written as a negation so that a NaN font size is refused as well; the em check keeps the
    // division below from dividing by zero.
    if (!(fontSize > 0) || atlas.emPixels <= 0) return layout;
    const float scale = fontSize / atlas.emPixels;
    // The width goes in as atlas pixels: font size 16 on an em of 32 gives scale 0.5, so a
    // rectangle 100 wide allows 200.
    const std::vector<Line> lines = Lines(atlas, utf8, rect.Size().x / scale);

    const float lineHeight = atlas.LineHeight() * scale;
    const float blockHeight =
        (atlas.ascent - atlas.descent) * scale + lineHeight * static_cast<float>(lines.size() - 1);
    // The share is applied to the spare height: a block of 40 in a rectangle of 100 starts 30
    // below the top when in the middle. A block taller than the rectangle has negative spare
    // height and, in the middle, overhangs equally at both ends.
    const float top = rect.max.y - (rect.Size().y - blockHeight) * VerticalShare(anchor);
    // Left and right start out swapped so that the first line's extent replaces both.
    layout.bounds = {{rect.max.x, top - blockHeight}, {rect.min.x, top}};

    float baseline = top - atlas.ascent * scale;
    for (const Line& line : lines) {
        const float width = Width(atlas, line) * scale;
        Vec2 pen{rect.min.x + (rect.Size().x - width) * HorizontalShare(anchor), baseline};
        layout.lineWidths.push_back(width);
        layout.bounds.min.x = std::min(layout.bounds.min.x, pen.x);
        layout.bounds.max.x = std::max(layout.bounds.max.x, pen.x + width);
        for (size_t i = 0; i < line.size(); ++i) {
            const Glyph* g = line[i].glyph;
            if (!g) continue;
            // A glyph with an empty cell draws nothing but still moves the pen.
            if (g->width > 0 && g->height > 0)
                layout.quads.push_back(QuadFor(atlas, *g, pen, scale));
            pen.x += Advance(atlas, line, i) * scale;
        }
        baseline -= lineHeight;
    }
    return layout;
}

}  // namespace engine
