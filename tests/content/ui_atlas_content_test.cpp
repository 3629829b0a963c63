// The shipped interface atlases against the shipped scenes (the boot scene's splash and the
// game scene): every sprite they name is in the sprite atlas with something to see, and
// uibuild stops the build, naming the place, when a scene names a sprite or shows a character
// the atlases lack.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/bootstrap/content_list.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/uibuild/scene_ui.hpp"
#include "tools/uibuild/sprite_sheet.hpp"

namespace {

// An unset variable gives an empty path, because building a path from the null pointer that getenv
// returns would be undefined. BuiltContent() / "ui" is then the relative path "ui", looked up from
// the working directory.
std::filesystem::path BuiltContent() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return dir ? dir : "";
}
std::filesystem::path Sources() {
    const char* dir = std::getenv("BROVIK_SOURCE_DIR");
    return dir ? dir : "";
}

// The load is checked with EXPECT because gtest's ASSERT macros return without a value and don't
// compile in a function that returns one. After a failed load the caller still gets an atlas and
// has to guard against an empty one.
engine::SpriteAtlas ShippedSprites() {
    engine::SpriteAtlas atlas;
    std::string error;
    EXPECT_TRUE(engine::LoadSpriteAtlas(BuiltContent() / "ui", "sprites", atlas, error)) << error;
    return atlas;
}

// The sprites each scene of the built content names, by the scene's file name.
std::map<std::string, std::vector<uibuild::SceneMention>> SpritesOfEveryScene() {
    std::vector<std::filesystem::path> scenes;
    std::string error;
    EXPECT_TRUE(engine::ReadSceneList(BuiltContent(), scenes, error)) << error;
    // Keyed by file name without the folder, so two scenes of the same name in different folders
    // would share one entry and the later would replace the earlier.
    std::map<std::string, std::vector<uibuild::SceneMention>> named;
    for (const std::filesystem::path& scene : scenes) {
        uibuild::SceneUi ui;
        EXPECT_TRUE(uibuild::ReadSceneUi(scene, ui, error)) << error;
        named[scene.filename().string()] = ui.sprites;
    }
    return named;
}

bool Names(const std::vector<uibuild::SceneMention>& mentions, const std::string& sprite) {
    return std::any_of(mentions.begin(), mentions.end(),
                       [&](const uibuild::SceneMention& m) { return m.value == sprite; });
}

TEST(ShippedSprites, HoldEverySpriteOfEverySceneTheContentLists) {
    const engine::SpriteAtlas atlas = ShippedSprites();
    const auto named = SpritesOfEveryScene();
    // An exact count: a third scene in the content list fails here until the number is raised. It
    // also keeps the loop below from passing without having looked at anything.
    ASSERT_EQ(named.size(), 2u);
    for (const auto& [scene, mentions] : named) {
        for (const uibuild::SceneMention& m : mentions)
            EXPECT_NE(atlas.Find(m.value), nullptr)
                << scene << ": " << m.where << " names " << m.value;
    }
    // The splash's logo in the boot scene.
    ASSERT_TRUE(named.contains("boot.json"));
    // at() throws on a key that is absent, hence the contains check just before it.
    EXPECT_TRUE(Names(named.at("boot.json"), "Splash/KestavoLogo"));
    // The game scene: the HUD's images and the toggles' pictures for both states.
    ASSERT_TRUE(named.contains("game.json"));
    const std::vector<uibuild::SceneMention>& game = named.at("game.json");
    // A floor and not an exact number, so the game scene can gain images without a change here,
    // while a reader that finds next to nothing still fails.
    ASSERT_GE(game.size(), 16u);
    for (const char* toggle : {"UI/HapticOn", "UI/HapticOff", "UI/SoundOn", "UI/SoundOff"})
        EXPECT_TRUE(Names(game, toggle)) << toggle;
}

TEST(ShippedSprites, EachHasVisiblePixelsInsideItsCellAndStretchersHaveBorders) {
    const engine::SpriteAtlas atlas = ShippedSprites();
    // With no sprites the loop would check nothing and pass.
    ASSERT_FALSE(atlas.sprites.empty());
    for (const engine::Sprite& s : atlas.sprites) {
        EXPECT_TRUE(uibuild::HasVisiblePixel(atlas.image, s.x, s.y, s.width, s.height)) << s.name;
        // Its centre shows: no sprite is a hollow frame but the gauge back.
        const uint8_t alpha = atlas.image.Pixel(s.x + s.width / 2, s.y + s.height / 2)[3];
        // Alpha runs from 0 to 255, so 101 is the least that passes: a half transparent centre of
        // 128 does, a faint edge pixel does not. For an 8 x 8 sprite the centre is the pixel 4
        // right and 4 down from its corner.
        EXPECT_GT(alpha, 100) << s.name;
    }
    // Stretched to 520 and 720 units wide by the scene, kept round at the ends.
    EXPECT_TRUE(atlas.Find("UI/ButtonNext")->Sliced());
    EXPECT_TRUE(atlas.Find("UI/GaugeBack")->Sliced());
}

// Runs uibuild with arguments; its exit status, with its error output in `errors`.
int RunUibuild(const engine::testing::TempDir& temp, const std::string& args, std::string& errors) {
    // The shell's 2> empties this file at the start of each run, so a second run in the same test
    // does not see the first one's messages.
    const std::filesystem::path log = temp.Path() / "uibuild.log";
    // The quotes keep a path with spaces together as one argument. They cover the program and the
    // log only: args must arrive with its own paths already quoted.
    const std::string command =
        std::string("'") + BROVIK_UIBUILD + "' " + args + " 2> '" + log.string() + "'";
    // On POSIX this is the encoded wait status and not the plain exit code: exit code 1 arrives as
    // 256. Compare it with 0 and nothing else.
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    // assign replaces what the caller's string held, so one string can serve several runs.
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
}

// The components text goes in as it is, so it has to be valid JSON for the inside of an array; ""
// gives a thing with no components. The object names are fixed, which is why the expected messages
// say /Canvas/Thing.
std::string Scene(const std::string& components) {
    return R"({"objects": [{"name": "Canvas", "children": [{"name": "Thing", "components": [)" +
           components + "]}]}]}";
}

class UibuildChecks : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so each starts from this list, which knows just
    // UI/Dot. Tests that need another list overwrite sprites.json before they call Sprites.
    UibuildChecks() {
        temp.Write(
            "dot.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><circle cx="4" cy="4" r="3" fill="#f00"/></svg>)");
        // Well formed but with nothing drawn in it, to tell an empty picture from a missing file.
        temp.Write("blank.svg",
                   R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)");
        temp.Write("sprites.json",
                   R"({"sprites": [{"name": "UI/Dot", "svg": "dot.svg", "size": [8, 8]}]})");
    }
    int Sprites(const std::string& scene, std::string& errors) {
        // The vector type is spelt out to reach the other overload; a bare {scene} would match
        // this one again and recurse without end.
        return Sprites(std::vector<std::string>{scene}, errors);
    }
    // Each scene checked in its own file, scene0.json, scene1.json, ...
    int Sprites(const std::vector<std::string>& scenes, std::string& errors) {
        std::string sceneArgs;
        for (size_t i = 0; i < scenes.size(); ++i) {
            const std::string file = "scene" + std::to_string(i) + ".json";
            temp.Write(file, scenes[i]);
            // Each piece starts with a space since it is joined straight on to "--name s" below.
            // Two scenes give " --scene '.../scene0.json' --scene '.../scene1.json'".
            sceneArgs += " --scene '" + (temp.Path() / file).string() + "'";
        }
        return RunUibuild(temp,
                          "sprites --list '" + (temp.Path() / "sprites.json").string() +
                              "' --rsvg-convert " BROVIK_RSVG_CONVERT " --work-dir '" +
                              (temp.Path() / "work").string() + "' --out-dir '" +
                              (temp.Path() / "out").string() + "' --name s" + sceneArgs,
                          errors);
    }
    // The font comes from the source tree, while the charset and the scene are written afresh by
    // each call. With --name f the result is expected at out/f.glyphs.
    int Font(const std::string& charset, const std::string& scene, std::string& errors) {
        temp.Write("charset.txt", charset);
        temp.Write("scene.json", scene);
        return RunUibuild(temp,
                          "font --font '" + (Sources() / "content/fonts/brovik-ui.ttf").string() +
                              "' --charset '" + (temp.Path() / "charset.txt").string() +
                              "' --out-dir '" + (temp.Path() / "out").string() +
                              "' --name f --scene '" + (temp.Path() / "scene.json").string() + "'",
                          errors);
    }

    engine::testing::TempDir temp;
};

// The failing cases below lean on this one: the same commands succeed when nothing is lacking, so
// a failure there comes from what that test changed.
TEST_F(UibuildChecks, ASceneWithItsSpritesAndCharactersBuilds) {
    std::string errors;
    EXPECT_EQ(Sprites(Scene(R"({"type": "Image", "fields": {"sprite": "UI/Dot"}})"), errors), 0)
        << errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.Path() / "out/s.png"));
    EXPECT_EQ(
        Font("0123456789/%", Scene(R"({"type": "Text", "fields": {"text": "30/30"}})"), errors), 0)
        << errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.Path() / "out/f.glyphs"));
}

TEST_F(UibuildChecks, ASpriteTheSceneNamesButTheListLacksStopsTheBuildNamingIt) {
    std::string errors;
    EXPECT_NE(Sprites(Scene(R"({"type": "Image", "fields": {"sprite": "UI/Nope"}})"), errors), 0);
    // The message is checked along with the status, because a bad command line would give a
    // nonzero status too.
    EXPECT_NE(errors.find("/Canvas/Thing: sprite names the sprite \"UI/Nope\""), std::string::npos)
        << errors;
    // A behaviour's pictures to switch between count too.
    EXPECT_NE(
        Sprites(Scene(R"({"type": "Toggle", "fields": {"onOffSprite": ["UI/Dot", "UI/Gone"]}})"),
                errors),
        0);
    // The index counts from 0: UI/Dot at [0] is in the list, and UI/Gone at [1] is the one
    // reported.
    EXPECT_NE(errors.find("onOffSprite[1] names the sprite \"UI/Gone\""), std::string::npos)
        << errors;
}

// The boot scene and the game scene are both checked: a sprite only the second one names,
// and the list lacks, stops the build naming that scene.
TEST_F(UibuildChecks, EveryGivenSceneIsCheckedNotOnlyTheFirst) {
    std::string errors;
    const std::string fine = Scene(R"({"type": "Image", "fields": {"sprite": "UI/Dot"}})");
    const std::string lacking = Scene(R"({"type": "Image", "fields": {"sprite": "Splash/Logo"}})");
    // Two good scenes pass first, so the failure below is due to the second scene's sprite and not
    // to giving --scene twice.
    EXPECT_EQ(Sprites(std::vector<std::string>{fine, fine}, errors), 0) << errors;
    EXPECT_NE(Sprites(std::vector<std::string>{fine, lacking}, errors), 0);
    EXPECT_NE(errors.find("scene1.json: /Canvas/Thing: sprite names the sprite \"Splash/Logo\""),
              std::string::npos)
        << errors;
}

TEST_F(UibuildChecks, ABlankOrMissingSvgStopsTheBuildNamingTheSprite) {
    std::string errors;
    temp.Write("sprites.json",
               R"({"sprites": [{"name": "UI/Blank", "svg": "blank.svg", "size": [8, 8]}]})");
    // The scene names no sprite, so the failure can only come from the list itself.
    EXPECT_NE(Sprites(Scene(""), errors), 0);
    EXPECT_NE(errors.find("sprite \"UI/Blank\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("has no visible pixel"), std::string::npos) << errors;
    temp.Write("sprites.json",
               R"({"sprites": [{"name": "UI/Lost", "svg": "lost.svg", "size": [8, 8]}]})");
    EXPECT_NE(Sprites(Scene(""), errors), 0);
    EXPECT_NE(errors.find("the SVG file is missing"), std::string::npos) << errors;
}

TEST_F(UibuildChecks, ACharacterTheFontOrTheAtlasLacksStopsTheBuildNamingIt) {
    std::string errors;
    // This charset is the passing one without "/" and "%", and the "/" in 30/30 is U+002F.
    EXPECT_NE(Font("0123456789", Scene(R"({"type": "Text", "fields": {"text": "30/30"}})"), errors),
              0);
    EXPECT_NE(errors.find("/Canvas/Thing: text \"30/30\" has U+002F"), std::string::npos) << errors;
    // The scene shows no text here, so what fails is the charset asking the font for a character
    // it has no glyph for.
    EXPECT_NE(Font("0123456789é", Scene(""), errors), 0);
    EXPECT_NE(errors.find("has no glyph for U+00E9"), std::string::npos) << errors;
}

TEST_F(UibuildChecks, AMisspeltOptionOrCommandIsRefused) {
    std::string errors;
    // x.ttf is not created by the fixture, so the expected message also shows that the option name
    // is refused before the file matters.
    EXPECT_NE(RunUibuild(temp, "font --fnt x.ttf", errors), 0);
    EXPECT_NE(errors.find("font has no option \"--fnt\""), std::string::npos) << errors;
    EXPECT_NE(RunUibuild(temp, "fonts --font x.ttf", errors), 0);
    EXPECT_NE(errors.find("unknown command \"fonts\""), std::string::npos) << errors;
}

}  // namespace
