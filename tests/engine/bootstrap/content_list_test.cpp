/*
 * Checks ReadSceneList against a scenes.json written into a fresh temporary content folder. A good
 * list comes back as paths joined to that folder, in the order written. A bad one has to return
 * false and leave an error that names both the file and what is wrong with it.
 */
#include "engine/bootstrap/content_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(SceneList, NamesTheScenesInsideTheContentFolder) {
    testing::TempDir content;
    content.Write("scenes.json", R"({"scenes": ["scenes/boot.json", "scenes/game.json"]})");
    std::vector<std::filesystem::path> scenes;
    std::string error;
    ASSERT_TRUE(ReadSceneList(content.Path(), scenes, error)) << error;
    EXPECT_THAT(scenes, ElementsAre(content.Path() / "scenes/boot.json",
                                    content.Path() / "scenes/game.json"));
}

TEST(SceneList, ABadListIsAnErrorNamingTheFileAndWhatIsWrong) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
        const char* says;
    };
    // The last case is a single name of 70,000 letters: 64 KiB is 65,536 bytes, so the name alone
    // passes the cap while the JSON around it stays well formed.
    const Case cases[] = {
        {"no file", "", "is --content pointing at the content folder?"},
        {"not JSON", "{\"scenes\": [", "scenes.json"},
        {"not an object", "[]", "not a JSON object"},
        {"no scenes", R"({"scenes": []})", "must be a non-empty list"},
        {"not a name", R"({"scenes": [3]})", "scenes[0] must be a file name"},
        {"outside the folder", R"({"scenes": ["../elsewhere.json"]})",
         "must stay inside the content folder"},
        {"over its cap", R"({"scenes": [")" + std::string(70'000, 'a') + R"("]})",
         "larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir content;
        if (!c.bytes.empty()) content.Write("scenes.json", c.bytes);
        std::vector<std::filesystem::path> scenes;
        std::string error;
        EXPECT_FALSE(ReadSceneList(content.Path(), scenes, error));
        // Asked of every case, so that even a message about one bad entry tells which file to
        // open.
        EXPECT_THAT(error, HasSubstr("scenes.json"));
        EXPECT_THAT(error, HasSubstr(c.says));
    }
}

}  // namespace
}  // namespace engine
