// The world's textures: the built road texture as the game tiles it, the texture sources'
// errors, and uibuild's refusal of a scene that names a texture no source makes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/texture/texture_set.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/uibuild/texture_source.hpp"

namespace uibuild::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The folder is read from the environment at run time, so BROVIK_CONTENT_DIR has to be set before
// the test binary starts.
std::filesystem::path BuiltContent() {
    return std::getenv("BROVIK_CONTENT_DIR");
}

// Searches depth first and tests an object before its children, so the first match in document
// order wins. The pointer leads into `objects` itself and holds only as long as that JSON lives
// unchanged; null means no object has the name.
const Json* FindObject(const Json& objects, const std::string& name) {
    for (const Json& o : objects) {
        // The default "" lets an object without a name be passed over instead of throwing.
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (const Json* found = FindObject(o["children"], name)) return found;
    }
    return nullptr;
}

// Mean of the three colour channels, 0 to 255, of the one texel that holds (u, v), with no
// filtering. The product is cut to a whole number: u 0.055 of 256 texels is 14.08, so column 14.
// The clamp is for u or v of 1, which would land one past the last texel.
float Brightness(const engine::AtlasImage& image, float u, float v) {
    const uint8_t* p = image.Pixel(std::min(image.width - 1, static_cast<int>(u * image.width)),
                                   std::min(image.height - 1, static_cast<int>(v * image.height)));
    return (p[0] + p[1] + p[2]) / 3.0f;
}

// Mean step per colour channel between two rows, from 0 for equal rows up to 255; the fourth
// channel is left out. The bytes widen to int before the subtraction, so a negative difference
// survives until std::abs.
float RowDifference(const engine::AtlasImage& image, int a, int b) {
    float sum = 0;
    for (int x = 0; x < image.width; ++x)
        for (int c = 0; c < 3; ++c) sum += std::abs(image.Pixel(x, a)[c] - image.Pixel(x, b)[c]);
    return sum / (image.width * 3);
}

// One tile of the road's texture covers the level-1 road's width and a short stretch of it,
// with texels about square there; it repeats along the road without a seam; its painted
// lines are where the source puts them.
TEST(BuiltTextures, TheRoadsAsphaltTilesTheRoadAsTheSceneScalesIt) {
    std::vector<engine::Texture> textures;
    std::vector<std::string> problems;
    ASSERT_TRUE(engine::LoadTextureSet(BuiltContent() / "textures", textures, problems));
    // The load can succeed and still report problems, so both are checked. The message is built
    // only when the assertion fails, so front() is not called on an empty list.
    ASSERT_TRUE(problems.empty()) << problems.front();

    std::ifstream in(BuiltContent() / "scenes/game.json");
    const Json scene = Json::parse(in);
    std::vector<std::string> named;
    for (const Json& m : scene["materials"])
        if (m.contains("texture")) named.push_back(m["texture"]);
    // Without this a scene that names no texture would pass the loop below with nothing checked.
    ASSERT_THAT(named, ::testing::Contains("Road/Asphalt"));
    for (const std::string& name : named) {
        EXPECT_TRUE(std::any_of(textures.begin(), textures.end(),
                                [&](const engine::Texture& t) { return t.name == name; }))
            << name << " is named by a material and not built";
    }

    const auto road = std::find_if(textures.begin(), textures.end(), [](const engine::Texture& t) {
        return t.name == "Road/Asphalt";
    });
    // The iterator is dereferenced next, so a missing road has to end the test here.
    ASSERT_NE(road, textures.end());
    const engine::AtlasImage& image = road->image;
    const Json* plane = FindObject(scene["objects"], "Green Plane");
    ASSERT_NE(plane, nullptr);
    const std::vector<float> scale = (*plane)["transform"]["scale"];
    // If no material is called Road this stays null, and reading its tiling as a list of floats
    // throws, which fails the test.
    Json material;
    for (const Json& m : scene["materials"])
        if (m["name"] == "Road") material = m;
    const std::vector<float> tiling = material["tiling"];
    // The plane's scale is its extent and the tiling is the number of repeats over it, so the
    // quotient is the size of one repeat: an extent of 6 with 4 repeats gives 1.5. The second
    // tiling number goes with the third scale number, because the road lies along z.
    const float tileWidth = scale[0] / tiling[0];   // world units across
    const float tileLength = scale[2] / tiling[1];  // world units along
    EXPECT_FLOAT_EQ(tileWidth, 1.5f);
    EXPECT_LE(tileLength, 4 * tileWidth) << "a tile much longer than the road is wide";
    // Texels are square when the image has the same proportions as the tile it covers. A tile of
    // 1.5 by 6 units would need a ratio of 0.25, as 256 by 1024 texels have. The cast keeps the
    // division from being done in whole numbers.
    EXPECT_NEAR(static_cast<float>(image.width) / image.height, tileWidth / tileLength, 0.01f);

    // The last row runs into the first as smoothly as nine in ten rows inside the tile follow
    // the row before (the others are the dash's ends).
    std::vector<float> inside;
    for (int y = 1; y < image.height; ++y) inside.push_back(RowDifference(image, y - 1, y));
    std::sort(inside.begin(), inside.end());
    // Sorting puts the ninth decile at this index: 1024 rows give 1023 differences, and 1023 * 9 /
    // 10 is 920. Multiplying first matters, as 9 / 10 alone is 0 in whole numbers.
    EXPECT_LE(RowDifference(image, image.height - 1, 0), inside[inside.size() * 9 / 10]);

    // A quarter of the way across lies between the left edge line and the centre line, so this
    // samples bare asphalt. It shares its row with the dash sample below, which then differs only
    // in u.
    const float asphalt = Brightness(image, 0.25f, 0.5f);
    EXPECT_LT(asphalt, 110) << "dark asphalt";
    // The edge lines have to be unbroken, so they are sampled at the top, inside and near the
    // bottom of the tile, at columns mirrored about the centre: 0.055 and 1 - 0.055.
    for (float v : {0.0f, 0.3f, 0.99f}) {
        EXPECT_GT(Brightness(image, 0.055f, v), 200) << "the left edge line at v " << v;
        EXPECT_GT(Brightness(image, 0.945f, v), 200) << "the right edge line at v " << v;
    }
    EXPECT_GT(Brightness(image, 0.5f, 0.5f), 200) << "the centre line's dash";
    EXPECT_LT(Brightness(image, 0.5f, 0.05f), 110) << "the gap between dashes";
}

// One source file that has to be refused: the case's name, the path and text to write, and a part
// of the error expected for it.
struct BadSource {
    const char* name;
    const char* file;
    const char* text;
    const char* message;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// BadSource; without it a failing case would be shown as raw bytes.
void PrintTo(const BadSource& source, std::ostream* out) {
    *out << source.name;
}

class TextureSourceErrors : public ::testing::TestWithParam<BadSource> {};

// Each case has a fresh folder holding just its own file, so the error can come from nothing else.
TEST_P(TextureSourceErrors, NameTheFileThePlaceAndTheProblem) {
    engine::testing::TempDir temp;
    temp.Write(GetParam().file, GetParam().text);
    std::vector<TextureSource> sources;
    std::string error;
    ASSERT_FALSE(ReadTextureSources(temp.Path(), sources, error));
    EXPECT_THAT(error, HasSubstr(GetParam().file));
    EXPECT_THAT(error, HasSubstr(GetParam().message));
}

// The case names become test names, so they must be unique and hold only letters and digits. The
// grain case shows that a cell has to divide both sides: 8 divides the height 8 but leaves 4 over
// from the width 12, so the pattern would break at the tile's edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureSourceErrors,
    ::testing::Values(
        BadSource{"NoFill", "A.json", R"({"size": [4, 4]})", "needs \"size\" and \"fill\""},
        BadSource{"SizeTooLarge", "A.json", R"({"size": [4, 5000], "fill": "#000000"})",
                  "size[1]: must be a whole number from 1 to 2048"},
        BadSource{"BadColour", "A.json", R"({"size": [4, 4], "fill": "#00gg00"})",
                  "fill: expected a colour"},
        BadSource{"MisspeltKey", "A.json", R"({"size": [4, 4], "fill": "#000000", "rect": []})",
                  "rect"},
        BadSource{
            "SpanBackwards", "A.json",
            R"({"size": [4, 4], "fill": "#000000", "rects": [{"u": [0.6, 0.4], "v": [0, 1], "color": "#ffffff"}]})",
            "rects[0].u: must run from 0 to 1"},
        BadSource{"GrainThatWouldNotTile", "A.json",
                  R"({"size": [12, 8], "fill": "#000000", "grain": [{"cell": 8, "amount": 3}]})",
                  "grain[0].cell: 8 does not divide the size 12x8"},
        BadSource{"NotAName", "Road/As.phalt.json", R"({"size": [4, 4], "fill": "#000000"})",
                  "is not a texture name"},
        BadSource{"NotJson", "A.json", R"({"size": [4, 4],)", "A.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextureSources, TheSameFileGivesTheSamePixelsAndTheGrainStaysSubtle) {
    engine::testing::TempDir temp;
    temp.Write(
        "Ground/Grit.json",
        R"({"size": [16, 16], "fill": "#808080", "grain": [{"cell": 4, "amount": 6}], "seed": 3})");
    std::vector<TextureSource> sources;
    std::string error;
    ASSERT_TRUE(ReadTextureSources(temp.Path(), sources, error)) << error;
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].name, "Ground/Grit");
    const engine::AtlasImage a = RenderTexture(sources[0]);
    // A second render from the same source has to match byte for byte, grain included.
    EXPECT_EQ(a.pixels, RenderTexture(sources[0]).pixels);
    int lowest = 255, highest = 0;
    // There are four bytes a texel, so i * 4 is the first channel of texel i. The bounds start at
    // the opposite ends of the range, so the first texel sets both.
    for (int i = 0; i < 16 * 16; ++i) {
        lowest = std::min<int>(lowest, a.pixels[i * 4]);
        highest = std::max<int>(highest, a.pixels[i * 4]);
    }
    // The fill #808080 is 128 in each channel and the grain's amount is 6, so values may run from
    // 122 to 134.
    EXPECT_GE(lowest, 128 - 6);
    EXPECT_LE(highest, 128 + 6);
    EXPECT_GT(highest, lowest) << "no grain";
}

// uibuild textures stops the build when a scene's material names a texture without a source.
TEST(TextureBuild, ASceneNamingATextureWithoutASourceIsRefused) {
    engine::testing::TempDir temp;
    temp.Write("sources/Road/Asphalt.json", R"({"size": [4, 4], "fill": "#404040"})");
    temp.Write(
        "scene.json",
        R"({"materials": [{"name": "Road", "texture": "Road/Asphalt"}, {"name": "Lawn", "texture": "Ground/Grass"}], "objects": []})");
    const std::filesystem::path log = temp.Path() / "log.txt";
    // The shell runs this line, so the paths are quoted against spaces, and the error stream goes
    // to a file the test can read back.
    const std::string command =
        std::string("'") + BROVIK_UIBUILD + "' textures --sources '" +
        (temp.Path() / "sources").string() + "' --out-dir '" + (temp.Path() / "out").string() +
        "' --scene '" + (temp.Path() / "scene.json").string() + "' 2> '" + log.string() + "'";
    // A tool that failed to start would also give a non-zero status, so the messages checked below
    // are what prove the refusal.
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream in(log);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string errors((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // Materials count from 0: materials[0] has its source, and only the second one is at fault.
    EXPECT_THAT(errors, HasSubstr("materials[1] names the texture \"Ground/Grass\""));
    EXPECT_THAT(errors, HasSubstr("Ground/Grass.json"));
    // What was built is there, as the engine loads it.
    std::vector<engine::Texture> textures;
    std::vector<std::string> problems;
    ASSERT_TRUE(engine::LoadTextureSet(temp.Path() / "out", textures, problems));
    // The refusal does not hold back the texture that does have a source: exactly that one is in
    // the output folder.
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].name, "Road/Asphalt");
}

}  // namespace
}  // namespace uibuild::test
