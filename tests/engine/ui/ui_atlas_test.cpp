// The atlases as the build made them, and what their loaders make of broken files: every
// problem is an error naming the file, never a crash.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/settings/utf8.hpp"
#include "engine/ui/atlas_image.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "tests/engine/ui/ui_atlas_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using ui_atlas_test::BuiltUiDir;

// Atlas pixels of a glyph's cell inside its outline.
int InkOf(const engine::GlyphAtlas& atlas, const engine::Glyph& g) {
    // Counts strictly above onEdge, so a pixel exactly on the outline is not ink. The cell must
    // lie inside the image, as no coordinate is checked here. A cell without width or height gives
    // 0.
    int ink = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
            if (*atlas.image.Pixel(x, y) > atlas.onEdge) ++ink;
    return ink;
}

TEST(ShippedGlyphAtlas, HasInkForEveryCharacterTheGameShows) {
    const engine::GlyphAtlas atlas = ui_atlas_test::ShippedGlyphs();
    // ShippedGlyphs reports a failed load but still returns an atlas, so the test stops here
    // instead of failing once per character.
    ASSERT_FALSE(atlas.glyphs.empty());
    // The caption, the counters and the scene's own texts at their largest.
    const std::vector<std::string> texts{"关卡 27", "关卡 1000", "30/30", "0/30",        "-1/30",
                                         "100%",    "0%",        "Next",  "Tap to start"};
    for (const std::string& text : texts) {
        for (char32_t c : engine::DecodeUtf8(text)) {
            const engine::Glyph* g = atlas.Find(c);
            // A missing glyph ends the test, since the lines below read through the pointer.
            ASSERT_NE(g, nullptr) << text << ": U+" << std::hex << unsigned(c);
            // A space must be in the atlas, as just checked, but it has nothing to draw.
            if (c == U' ') continue;
            // The limit of 20 pixels, instead of one, also catches a glyph that came out as a few
            // stray dots.
            EXPECT_GT(InkOf(atlas, *g), 20) << text << ": U+" << std::hex << unsigned(c);
            EXPECT_GT(g->advance, 0);
        }
    }
}

TEST(ShippedGlyphAtlas, HoldsEveryPrintableAsciiCharacterWithInk) {
    const engine::GlyphAtlas atlas = ui_atlas_test::ShippedGlyphs();
    // From 0x21 to 0x7E: the space before the range has no ink, and 0x7F is a control character.
    for (char32_t c = 0x21; c < 0x7F; ++c) {
        const engine::Glyph* g = atlas.Find(c);
        ASSERT_NE(g, nullptr) << "U+" << std::hex << unsigned(c);
        EXPECT_GT(InkOf(atlas, *g), 0) << "U+" << std::hex << unsigned(c);
    }
    // Both Chinese characters are full-width, and the font's lines are taller than its em.
    EXPECT_NEAR(atlas.Find(U'关')->advance, atlas.emPixels, 1);
    EXPECT_GT(atlas.LineHeight(), atlas.emPixels);
}

// The last glyph is the telling one: if writer and reader disagreed on the size of a record, the
// error would add up along the list and be largest there. Values are compared exactly, because a
// round trip must not round anything.
TEST(ShippedGlyphAtlas, MetricsSurviveAnEncodeAndDecode) {
    const engine::GlyphAtlas atlas = ui_atlas_test::ShippedGlyphs();
    engine::GlyphAtlas again;
    std::string error;
    ASSERT_TRUE(engine::DecodeGlyphMetrics(engine::EncodeGlyphMetrics(atlas), "x", again, error))
        << error;
    ASSERT_EQ(again.glyphs.size(), atlas.glyphs.size());
    EXPECT_EQ(again.glyphs.back().codepoint, atlas.glyphs.back().codepoint);
    EXPECT_EQ(again.glyphs.back().advance, atlas.glyphs.back().advance);
    EXPECT_EQ(again.ascent, atlas.ascent);
}

// A metrics file with one thing broken, and a phrase of the error it must give.
struct MetricsCase {
    // Printed when a check fails, to tell which case it was.
    const char* what;
    // Damages a good file's bytes in place.
    std::function<void(std::string&)> breakIt;
    const char* phrase;
};

// Overwrites four bytes with the lowest byte first: 2 at offset 4 becomes 02 00 00 00. The string
// must already reach to at + 4, as nothing is appended.
void PutU32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Copies the float's bit pattern with memcpy, which is allowed where reading it through a uint32_t
// pointer would not be, then stores it like an integer.
void PutF32(std::string& bytes, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(bytes, at, bits);
}

constexpr size_t kHeader = 48;  // where the first glyph starts
// Bytes per glyph record, which begins with the code point. The second glyph therefore starts at
// 48 + 24 = 72.
constexpr size_t kGlyph = 24;

// Each case starts from a valid file and changes one thing, so the error can come from that alone.
// The offsets are written out by hand, so a change to the file's layout means changing them and
// the two constants above as well.
TEST(GlyphMetricsFile, EachKindOfDamageIsAnErrorNamingTheFile) {
    const std::string good = engine::EncodeGlyphMetrics(ui_atlas_test::ShippedGlyphs());
    // The huge count is caught by comparing lengths: 0xFFFFFFFF records of 24 bytes do not fit in
    // 32 bits, and the file is nowhere near that long. Writing 0x20 into the second record shows
    // that code points must strictly rise, so a repeated one is refused too. 0xD800 is a UTF-16
    // surrogate and no character by itself.
    const std::vector<MetricsCase> cases{
        {"empty", [](std::string& b) { b.clear(); }, "not a glyph metrics file"},
        {"another format", [](std::string& b) { b[0] = 'P'; }, "not a glyph metrics file"},
        {"cut short", [](std::string& b) { b.resize(b.size() - 5); }, "bytes where"},
        {"a byte too many", [](std::string& b) { b.push_back(0); }, "bytes where"},
        {"a newer version", [](std::string& b) { PutU32(b, 4, 2); }, "version 2"},
        {"no em", [](std::string& b) { PutF32(b, 8, 0); }, "emPixels"},
        {"a NaN ascent",
         [](std::string& b) { PutF32(b, 12, std::numeric_limits<float>::quiet_NaN()); },
         "not a finite number"},
        {"no image", [](std::string& b) { PutU32(b, 32, 0); }, "image size"},
        {"a huge glyph count", [](std::string& b) { PutU32(b, 40, 0xFFFFFFFF); }, "bytes where"},
        {"a glyph out of the image",
         [](std::string& b) { PutU32(b, kHeader + kGlyph + 4, 0xFFF0FFF0); }, "outside"},
        {"glyphs out of order", [](std::string& b) { PutU32(b, kHeader + kGlyph, 0x20); },
         "out of order"},
        {"a surrogate", [](std::string& b) { PutU32(b, kHeader, 0xD800); }, "not a character"},
    };
    for (const MetricsCase& c : cases) {
        // A fresh copy for each case, so damage does not pile up.
        std::string bytes = good;
        c.breakIt(bytes);
        engine::GlyphAtlas out;
        out.name = "kept";
        std::string error;
        EXPECT_FALSE(engine::DecodeGlyphMetrics(bytes, "ui/brovik-ui.glyphs", out, error))
            << c.what;
        // rfind with position 0 looks at the very start of the string, which makes this a test for
        // the prefix.
        EXPECT_EQ(error.rfind("ui/brovik-ui.glyphs: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.phrase), std::string::npos) << c.what << ": " << error;
        // A failed decode must not leave the glyphs read before the damage was found.
        EXPECT_TRUE(out.glyphs.empty()) << c.what;
    }
}

// Overwriting has to be asked for: without the option copy_file throws when the target exists, as
// font.png does in the test below.
void Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}
// Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of the
// statement, so the file is complete when a loader opens it.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// The steps build on each other in one folder: first metrics without an image, then an image that
// is no PNG, then a real PNG of the wrong size, and last an image without metrics.
TEST(GlyphAtlasFiles, AMissingOrWrongImageIsAnErrorNamingIt) {
    engine::testing::TempDir temp;
    // Copied under another name, so the errors must be made from the name passed to the loader.
    Copy(BuiltUiDir() / "brovik-ui.glyphs", temp.Path() / "font.glyphs");
    engine::GlyphAtlas out;
    std::string error;
    EXPECT_FALSE(engine::LoadGlyphAtlas(temp.Path(), "font", out, error));
    EXPECT_NE(error.find("font.png: cannot be read"), std::string::npos) << error;

    Write(temp.Path() / "font.png", "not a picture at all");
    EXPECT_FALSE(engine::LoadGlyphAtlas(temp.Path(), "font", out, error));
    EXPECT_NE(error.find("font.png: not a PNG image"), std::string::npos) << error;

    // The sprite atlas's image has another size.
    Copy(BuiltUiDir() / "sprites.png", temp.Path() / "font.png");
    EXPECT_FALSE(engine::LoadGlyphAtlas(temp.Path(), "font", out, error));
    EXPECT_NE(error.find("font.png: the image is"), std::string::npos) << error;
    EXPECT_NE(error.find("where font.glyphs says"), std::string::npos) << error;
    // The metrics were valid by themselves, yet nothing of them may remain once the image is
    // refused.
    EXPECT_TRUE(out.glyphs.empty());

    // The image stays behind, so only the metrics can be named as missing.
    std::filesystem::remove(temp.Path() / "font.glyphs");
    EXPECT_FALSE(engine::LoadGlyphAtlas(temp.Path(), "font", out, error));
    EXPECT_NE(error.find("font.glyphs: cannot be read"), std::string::npos) << error;
}

// A whole manifest as text, with a label for failures and a phrase the error must contain.
struct ManifestCase {
    const char* what;
    const char* text;
    const char* phrase;
};

// In the cell outside, 60 + 8 = 68 passes the image's width of 64. The borders of 5 on the left
// and right make 10, more than the sprite's 8. Errors about a sprite give its index, and for a
// single number the index inside rect too.
TEST(SpriteManifestFile, EachKindOfDamageIsAnErrorNamingTheFileAndThePlace) {
    const std::vector<ManifestCase> cases{
        {"not JSON", "{\"image\": ", "sprites.json"},
        {"no sprites", R"({"image": {"width": 64, "height": 64}})",
         "needs \"image\" and \"sprites\""},
        {"a misspelt key", R"({"image": {"width": 64, "height": 64}, "sprite": []})", "sprite"},
        {"no width", R"({"image": {"height": 64}, "sprites": []})", "no \"width\""},
        {"a cell outside",
         R"({"image": {"width": 64, "height": 64}, "sprites": [{"name": "A", "rect": [60, 0, 8, 8]}]})",
         "sprites[0].rect: lies outside"},
        {"a fraction",
         R"({"image": {"width": 64, "height": 64}, "sprites": [{"name": "A", "rect": [0.5, 0, 8, 8]}]})",
         "sprites[0].rect[0]"},
        {"borders too wide",
         R"({"image": {"width": 64, "height": 64}, "sprites": [{"name": "A", "rect": [0, 0, 8, 8], "border": [5, 0, 5, 0]}]})",
         "sprites[0].border: is wider"},
        {"a name twice",
         R"({"image": {"width": 64, "height": 64}, "sprites": [{"name": "A", "rect": [0, 0, 8, 8]}, {"name": "A", "rect": [8, 0, 8, 8]}]})",
         "given twice"},
        {"no name",
         R"({"image": {"width": 64, "height": 64}, "sprites": [{"rect": [0, 0, 8, 8]}]})",
         "sprites[0]"},
    };
    for (const ManifestCase& c : cases) {
        engine::SpriteAtlas out;
        std::string error;
        // The manifest is decoded from text alone. The path is there for the messages, and no such
        // file has to exist.
        EXPECT_FALSE(engine::DecodeSpriteManifest(c.text, "ui/sprites.json", out, error)) << c.what;
        EXPECT_EQ(error.rfind("ui/sprites.json", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.phrase), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ShippedSpriteAtlas, ManifestSurvivesAnEncodeAndDecodeAndFindsByName) {
    const engine::SpriteAtlas atlas = ui_atlas_test::ShippedSprites();
    ASSERT_FALSE(atlas.sprites.empty());
    engine::SpriteAtlas again;
    std::string error;
    ASSERT_TRUE(
        engine::DecodeSpriteManifest(engine::EncodeSpriteManifest(atlas), "x", again, error))
        << error;
    ASSERT_EQ(again.sprites.size(), atlas.sprites.size());
    const engine::Sprite* next = again.Find("UI/ButtonNext");
    ASSERT_NE(next, nullptr);
    // This sprite has borders in the shipped manifest, so it also shows that they come through the
    // round trip.
    EXPECT_TRUE(next->Sliced());
    // An unknown name gives null, not an error.
    EXPECT_EQ(again.Find("UI/Nothing"), nullptr);
}

}  // namespace
