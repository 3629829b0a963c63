/*
 * Writes a font's glyph metrics as bytes, reads them back and looks glyphs up in the result.
 * Loading decodes the metrics into a local atlas first, then loads the image against the size
 * those metrics gave. Decoding checks as it goes: magic and version, header values, total length,
 * then each glyph and kerning pair against the one before it. The strictly increasing order
 * enforced there is what the binary searches of Find and Kerning depend on. Encoder and decoder
 * must keep the same fields in the same sequence.
 */
#include "engine/ui/glyph_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace engine {
namespace {

constexpr char kMagic[4] = {'B', 'R', 'G', 'A'};
constexpr uint32_t kVersion = 1;
// 48 bytes: magic, version, five floats, onEdge with its three padding bytes, then image width,
// height and the two counts. These sizes must follow any change to the encoder, since the
// decoder's length check is built on them.
constexpr size_t kHeaderBytes = 4 + 4 + 5 * 4 + 4 + 4 * 4;
constexpr size_t kGlyphBytes = 4 + 4 * 2 + 3 * 4;
constexpr size_t kKerningBytes = 3 * 4;
constexpr char32_t kLastCodepoint = 0x10FFFF;

class ByteWriter {
  public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    // Low byte first whatever the host's byte order: 0x1234 is written as 34 12. U32 and F32 build
    // on this.
    void U16(uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    std::string Take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

// Reads values in order; the caller has checked that the bytes are long enough.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    uint8_t U8() { return static_cast<uint8_t>(bytes_[at_++]); }
    uint16_t U16() {
        // Read in a statement of its own because the operands of | have no fixed evaluation order;
        // in one expression the two bytes could be swapped.
        const uint16_t low = U8();
        return static_cast<uint16_t>(low | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

  private:
    std::string_view bytes_;
    size_t at_ = 0;
};

bool Finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

std::string CodepointName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// The problem with the header's values, or empty.
std::string HeaderProblem(const GlyphAtlas& a) {
    // Must come before the range checks: NaN compares false with everything, so it would pass each
    // "<= 0" test below.
    if (!Finite({a.emPixels, a.ascent, a.descent, a.lineGap, a.distanceScale}))
        return "a metric is not a finite number";
    if (a.emPixels <= 0) return "emPixels " + std::to_string(a.emPixels) + " is not above 0";
    if (a.LineHeight() <= 0) return "the line height (ascent - descent + lineGap) is not above 0";
    if (a.distanceScale <= 0) return "distanceScale is not above 0";
    return {};
}

std::string GlyphProblem(const Glyph& g, const GlyphAtlas& a, const Glyph* previous) {
    const std::string which = "glyph " + CodepointName(g.codepoint);
    // Surrogates (D800 to DFFF) are halves of UTF-16 pairs, not characters.
    if (g.codepoint > kLastCodepoint || (g.codepoint >= 0xD800 && g.codepoint <= 0xDFFF))
        return which + " is not a character";
    // Equal code points are refused as well, so a glyph can't appear twice.
    if (previous && g.codepoint <= previous->codepoint)
        return which + " is out of order (after " + CodepointName(previous->codepoint) + ")";
    if (!Finite({g.left, g.top, g.advance})) return which + ": a metric is not a finite number";
    // The 16-bit fields are widened to int before adding, so the sum can't wrap. In an image 1024
    // wide, x 1000 with width 24 just fits and width 25 is refused.
    if (g.x + g.width > a.image.width || g.y + g.height > a.image.height)
        return which + ": its cell lies outside the " + std::to_string(a.image.width) + "x" +
               std::to_string(a.image.height) + " image";
    return {};
}

std::string KerningProblem(const KerningPair& k, const KerningPair* previous) {
    const std::string which =
        "kerning pair " + CodepointName(k.first) + " " + CodepointName(k.second);
    if (!std::isfinite(k.adjust)) return which + ": the adjustment is not a finite number";
    // Compares first, then second: (A, V) comes before (A, W), and both before (B, A). Repeated
    // pairs are refused.
    if (previous && std::tie(k.first, k.second) <= std::tie(previous->first, previous->second))
        return which + " is out of order";
    return {};
}

}  // namespace

const Glyph* GlyphAtlas::Find(char32_t codepoint) const {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), codepoint,
                               [](const Glyph& g, char32_t c) { return g.codepoint < c; });
    // The search stops at the first glyph not below the code point, which may be a later one or
    // the end, so equality is still checked. The pointer is into `glyphs` and lasts only until
    // that vector changes.
    return it != glyphs.end() && it->codepoint == codepoint ? &*it : nullptr;
}

float GlyphAtlas::Kerning(char32_t first, char32_t second) const {
    auto it = std::lower_bound(kerning.begin(), kerning.end(), std::pair{first, second},
                               [](const KerningPair& k, const std::pair<char32_t, char32_t>& p) {
                                   return std::tie(k.first, k.second) < std::tie(p.first, p.second);
                               });
    return it != kerning.end() && it->first == first && it->second == second ? it->adjust : 0;
}

bool GlyphAtlas::FirstReportOfMissing(char32_t codepoint) const {
    // insert reports true only when the code point was not yet in the set, so asking is also what
    // marks it as reported.
    return reportedMissing_.insert(codepoint).second;
}

// Checks and sorts nothing: glyphs and kerning pairs go out in the order they are held, and the
// decoder refuses them unless that order is already increasing.
std::string EncodeGlyphMetrics(const GlyphAtlas& a) {
    ByteWriter w;
    for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
    w.U32(kVersion);
    for (float v : {a.emPixels, a.ascent, a.descent, a.lineGap, a.distanceScale}) w.F32(v);
    w.U8(a.onEdge);
    // Padding that brings onEdge up to four bytes, so the values after it start at offset 32.
    for (int i = 0; i < 3; ++i) w.U8(0);
    w.U32(static_cast<uint32_t>(a.image.width));
    w.U32(static_cast<uint32_t>(a.image.height));
    w.U32(static_cast<uint32_t>(a.glyphs.size()));
    w.U32(static_cast<uint32_t>(a.kerning.size()));
    for (const Glyph& g : a.glyphs) {
        w.U32(g.codepoint);
        for (uint16_t v : {g.x, g.y, g.width, g.height}) w.U16(v);
        for (float v : {g.left, g.top, g.advance}) w.F32(v);
    }
    for (const KerningPair& k : a.kerning) {
        w.U32(k.first);
        w.U32(k.second);
        w.F32(k.adjust);
    }
    return w.Take();
}

bool DecodeGlyphMetrics(std::string_view bytes, const std::string& file, GlyphAtlas& out,
                        std::string& error) {
    auto fail = [&](const std::string& problem) {
        error = file + ": " + problem;
        return false;
    };
    // The length test comes first: ByteReader has no bounds checks, and the header reads below
    // rely on these 48 bytes being there.
    if (bytes.size() < kHeaderBytes || bytes.substr(0, 4) != std::string_view(kMagic, 4))
        return fail("not a glyph metrics file (no \"BRGA\" header)");
    ByteReader r(bytes.substr(4));
    if (const uint32_t version = r.U32(); version != kVersion)
        return fail("version " + std::to_string(version) + " is not the supported version " +
                    std::to_string(kVersion));
    GlyphAtlas a;
    a.emPixels = r.F32();
    a.ascent = r.F32();
    a.descent = r.F32();
    a.lineGap = r.F32();
    a.distanceScale = r.F32();
    a.onEdge = r.U8();
    for (int i = 0; i < 3; ++i) r.U8();
    const uint32_t width = r.U32();
    const uint32_t height = r.U32();
    // Counts are held in 64 bits so that the length computed from them can't overflow, even at the
    // largest 32-bit count.
    const uint64_t glyphCount = r.U32();
    const uint64_t kerningCount = r.U32();
    if (const std::string problem = HeaderProblem(a); !problem.empty()) return fail(problem);
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return fail("image size " + std::to_string(width) + "x" + std::to_string(height) +
                    " is not 1 to 16384 pixels a side");
    // 2 glyphs and 1 kerning pair take 48 + 2 * 24 + 12 = 108 bytes. Requiring exactly that before
    // the resizes keeps a corrupt count from causing a huge allocation and keeps every later read
    // inside the bytes; trailing data is refused too.
    const uint64_t expected =
        kHeaderBytes + glyphCount * kGlyphBytes + kerningCount * kKerningBytes;
    if (bytes.size() != expected)
        return fail(std::to_string(bytes.size()) + " bytes where " + std::to_string(glyphCount) +
                    " glyphs and " + std::to_string(kerningCount) + " kerning pairs take " +
                    std::to_string(expected));
    // Set before the glyph loop, because GlyphProblem tests each cell against this size.
    a.image.width = static_cast<int>(width);
    a.image.height = static_cast<int>(height);
    a.glyphs.resize(glyphCount);
    for (Glyph& g : a.glyphs) {
        g.codepoint = r.U32();
        g.x = r.U16();
        g.y = r.U16();
        g.width = r.U16();
        g.height = r.U16();
        g.left = r.F32();
        g.top = r.F32();
        g.advance = r.F32();
        // The first element has no predecessor; the others sit right after theirs in the vector.
        const Glyph* previous = &g == a.glyphs.data() ? nullptr : &g - 1;
        if (const std::string problem = GlyphProblem(g, a, previous); !problem.empty())
            return fail(problem);
    }
    a.kerning.resize(kerningCount);
    for (KerningPair& k : a.kerning) {
        k.first = r.U32();
        k.second = r.U32();
        k.adjust = r.F32();
        const KerningPair* previous = &k == a.kerning.data() ? nullptr : &k - 1;
        if (const std::string problem = KerningProblem(k, previous); !problem.empty())
            return fail(problem);
    }
    // `out` is first touched here, so a refused file leaves it as it was. On success it keeps only
    // its name: its old pixels and its record of reported characters are replaced.
    a.name = std::move(out.name);
    out = std::move(a);
    return true;
}

bool LoadGlyphAtlas(const std::filesystem::path& directory, const std::string& name,
                    GlyphAtlas& out, std::string& error) {
    const std::filesystem::path metricsFile = directory / (name + ".glyphs");
    const std::filesystem::path imageFile = directory / (name + ".png");
    std::string bytes;
    if (!ReadContentFile(metricsFile, bytes, error)) return false;
    GlyphAtlas atlas;
    atlas.name = name;
    if (!DecodeGlyphMetrics(bytes, metricsFile.string(), atlas, error)) return false;
    // One channel, the grey distance field. The expected width and height come from the metrics
    // just decoded, so this can't run before them.
    if (!LoadAtlasImageSized(imageFile, 1, atlas.image.width, atlas.image.height, metricsFile,
                             atlas.image, error))
        return false;
    out = std::move(atlas);
    return true;
}

}  // namespace engine
