#pragma once
// A font as the user interface draws it: every glyph rendered once into one grey atlas image
// as a signed distance field, plus the metrics that place the glyphs. A distance field scales
// to any size with crisp edges: a shader (or the CPU compositor of the previews) takes the
// outline where the value crosses `onEdge` and smooths over about one screen pixel.
//
// The tool tools/uibuild makes the two files from a font at build time:
//   <name>.png     the atlas, one grey channel
//   <name>.glyphs  the metrics, little-endian:
//     "BRGA", u32 version (1)
//     f32 emPixels, ascent, descent, lineGap, distanceScale; u8 onEdge, 3 bytes of zero
//     u32 imageWidth, imageHeight, glyphCount, kerningCount
//     glyphCount x  { u32 codepoint; u16 x, y, width, height; f32 left, top, advance }
//     kerningCount x { u32 first, second; f32 adjust }
// with the glyphs in increasing code point order and the kerning pairs in increasing
// (first, second) order. Lengths are in atlas pixels at `emPixels` pixels an em.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/atlas_image.hpp"

namespace engine {

struct Glyph {
    char32_t codepoint = 0;
    // The glyph's cell in the atlas image, in pixels from its top-left corner. The cell holds
    // the distance field's margin round the outline; an empty cell (a space) draws nothing.
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // From the pen (on the baseline) to the cell's top-left corner: x to the right, y up.
    float left = 0;
    float top = 0;
    // How far the pen moves on after this glyph.
    float advance = 0;
};

struct KerningPair {
    char32_t first = 0;
    char32_t second = 0;
    // Added to the first glyph's advance when the second follows it.
    float adjust = 0;
};

struct GlyphAtlas {
    // The atlas's name in messages (its file name without the extension).
    std::string name;
    // Pixels per em the glyphs were rendered at: a text of font size S is drawn at
    // S / emPixels canvas units per atlas pixel.
    float emPixels = 0;
    // The font's ascender above the baseline and descender below it (negative), and the gap
    // between lines.
    float ascent = 0;
    float descent = 0;
    float lineGap = 0;
    // A pixel's value is onEdge + distanceScale x (its distance inside the outline, in atlas
    // pixels), clamped to 0..255.
    uint8_t onEdge = 128;
    float distanceScale = 0;
    std::vector<Glyph> glyphs;
    std::vector<KerningPair> kerning;
    AtlasImage image;

    float LineHeight() const { return ascent - descent + lineGap; }
    // The glyph for a code point, or null.
    const Glyph* Find(char32_t codepoint) const;
    // The advance adjustment between two code points (0 for most pairs).
    float Kerning(char32_t first, char32_t second) const;
    // True the first time a missing code point is reported for this atlas, so that each
    // missing character is warned about once.
    bool FirstReportOfMissing(char32_t codepoint) const;

  private:
    mutable std::set<char32_t> reportedMissing_;
};

// The metrics file's bytes for an atlas (everything but the image's pixels).
std::string EncodeGlyphMetrics(const GlyphAtlas& atlas);
// Reads metrics file bytes into `out` (not its image). A file that is cut short, has a wrong
// header, values out of range or glyph cells outside the image is refused: false, with
// `error` naming `file` and the problem.
bool DecodeGlyphMetrics(std::string_view bytes, const std::string& file, GlyphAtlas& out,
                        std::string& error);
// Loads <directory>/<name>.glyphs and <directory>/<name>.png and checks that they belong
// together. False with `error` naming the file at fault.
bool LoadGlyphAtlas(const std::filesystem::path& directory, const std::string& name,
                    GlyphAtlas& out, std::string& error);

}  // namespace engine
