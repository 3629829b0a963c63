// The built game scene's binary form against its JSON: the bytes are exactly the encoding of
// the JSON document, and both load, with every type of the app registered, to the same objects
// and components.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/binary_scene.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/scene_file.hpp"
#include "tests/support/scene_compare.hpp"

namespace {

namespace fs = std::filesystem;

// With the variable unset this is the relative path "scenes".
fs::path BuiltScenes() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return fs::path(dir ? dir : "") / "scenes";
}

// Binary mode keeps line ends as they are, which the byte comparison needs. A file that cannot be
// opened gives an empty string, so callers must check for that themselves.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(BuiltBinaryGameScene, IsTheEncodingOfTheBuiltJson) {
    const std::string text = ReadBytes(BuiltScenes() / "game.json");
    ASSERT_FALSE(text.empty());
    nlohmann::json doc;
    engine::json_document::Problem problem;
    ASSERT_TRUE(engine::json_document::Parse(text, doc, problem)) << problem.what;
    const std::string binary = ReadBytes(BuiltScenes() / "game.bscene");
    // Comparing inside EXPECT_TRUE keeps a failure from printing both binary strings.
    EXPECT_TRUE(binary == engine::binary_scene::Encode(doc));
    // The limit is 60 percent of the JSON: for 1,000 bytes of text the binary must stay below 500
    // + 100 = 600.
    EXPECT_LT(binary.size(), text.size() / 2 + text.size() / 10);
}

TEST(BuiltBinaryGameScene, LoadsToTheSameObjectsAndComponentsAsTheJson) {
    engine::Log::SetStderrEnabled(false);
    RegisterAppTypes();
    engine::Engine e;
    engine::Scene fromJson("json");
    engine::Scene fromBinary("binary");
    std::string error;
    ASSERT_TRUE(engine::LoadSceneFile(BuiltScenes() / "game.json", fromJson, &error)) << error;
    ASSERT_TRUE(engine::LoadSceneFile(BuiltScenes() / "game.bscene", fromBinary, &error)) << error;
    // Two scenes that both came out empty would compare equal, so the JSON one must first prove to
    // hold something.
    EXPECT_GT(fromJson.Roots().size(), 3u);
    EXPECT_EQ(engine::testing::RootsDifference(fromJson.Roots(), fromBinary.Roots()), "");
    engine::Log::SetStderrEnabled(true);
}

}  // namespace
