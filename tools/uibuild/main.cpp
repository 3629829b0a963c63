// uibuild: the user interface's atlases from their sources, at build time.
//
//   uibuild font --font brovik-ui.ttf --charset charset.txt --out-dir DIR --name NAME
//                [--em-pixels 48] [--margin 8] [--scene SCENE.json]... [--preview PNG]
//     renders every character of the charset into DIR/NAME.png and DIR/NAME.glyphs; each
//     scene's texts must be drawable with them.
//   uibuild sprites --list sprites.json --rsvg-convert PATH --work-dir DIR --out-dir DIR
//                   --name NAME [--scene SCENE.json]... [--preview PNG]
//     rasterizes and packs the listed SVG sources into DIR/NAME.png and DIR/NAME.json; each
//     sprite a scene names must be among them.
//   uibuild textures --sources DIR --out-dir DIR [--scene SCENE.json]...
//     renders every texture description under the sources folder into DIR/<name>.png with
//     the manifest DIR/textures.json (engine/texture/texture_set.hpp); each texture a scene's
//     materials name must be among them.
//
// Whatever is wrong stops the build with a line naming the file and the problem; the files
// written are loaded back and checked the way the engine loads them.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/json_document.hpp"
#include "engine/settings/utf8.hpp"
#include "engine/texture/texture_set.hpp"
#include "engine/ui/atlas_image.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "tools/uibuild/font_atlas.hpp"
#include "tools/uibuild/png_write.hpp"
#include "tools/uibuild/preview.hpp"
#include "tools/uibuild/scene_ui.hpp"
#include "tools/uibuild/sprite_sheet.hpp"
#include "tools/uibuild/texture_source.hpp"

namespace {

using Options = std::multimap<std::string, std::string>;

// The returned 1 lets a caller print the message and leave in a single return statement; main
// passes it on as the process's exit status, which is what stops the build step.
int Fail(const std::string& message) {
    std::fprintf(stderr, "uibuild: %s\n", message.c_str());
    return 1;
}

// An absent option gives the fallback, which is empty unless stated, and the commands take an
// empty result as a required option left out. An option given with an empty value yields that
// empty value and not the fallback: --em-pixels "" reaches std::stof as an empty string and is
// refused there.
std::string One(const Options& options, const std::string& key, const std::string& fallback = {}) {
    auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
}

// A multimap keeps equal keys in the order they were inserted, so the values come back in
// command-line order and the first bad scene given is the one reported. An option that was not
// given yields an empty list.
std::vector<std::string> All(const Options& options, const std::string& key) {
    std::vector<std::string> values;
    for (auto [it, end] = options.equal_range(key); it != end; ++it) values.push_back(it->second);
    return values;
}

bool WriteText(const std::filesystem::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    // The error code needs no check: if the folder could not be made, fopen fails below and the
    // message names the file.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Binary mode writes the newlines as they stand in the text, so the file's bytes are the same
    // on platforms that would otherwise translate them.
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    const bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0) return false;
    if (!ok) error = file.string() + ": cannot be written";
    return ok;
}

// Every text of the scenes must be drawable: a character missing from the atlas is an error.
bool CheckTexts(const std::vector<std::string>& scenes, const engine::GlyphAtlas& atlas,
                std::string& error) {
    // The search ends at the first character that is missing, so one run reports one problem. With
    // no scenes given there is nothing to check and the atlas passes.
    for (const std::string& scene : scenes) {
        uibuild::SceneUi ui;
        if (!uibuild::ReadSceneUi(scene, ui, error)) return false;
        for (const uibuild::SceneMention& text : ui.texts) {
            for (char32_t c : engine::DecodeUtf8(text.value)) {
                // A newline is accepted without a glyph; any other character, the space included,
                // must be found in the atlas.
                if (c == U'\n' || atlas.Find(c)) continue;
                char code[16];
                // Four digits is the least, not the most: the letter A prints as U+0041, while
                // U+1F600 keeps its five digits. Even eight hex digits with the prefix and the
                // terminator take 11 of the 16 bytes.
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                error = scene + ": " + text.where + " \"" + engine::EscapeForLog(text.value) +
                        "\" has " + code + ", which the font atlas \"" + atlas.name +
                        "\" lacks: add it to content/source/ui/charset.txt and run "
                        "tools/uibuild/subset_font.sh";
                return false;
            }
        }
    }
    return true;
}

// The lookup goes by the names in the atlas; the list's path serves the message, so that the
// reader knows which file to extend.
bool CheckSprites(const std::vector<std::string>& scenes, const engine::SpriteAtlas& atlas,
                  const std::string& list, std::string& error) {
    for (const std::string& scene : scenes) {
        uibuild::SceneUi ui;
        if (!uibuild::ReadSceneUi(scene, ui, error)) return false;
        for (const uibuild::SceneMention& sprite : ui.sprites) {
            if (atlas.Find(sprite.value)) continue;
            error = scene + ": " + sprite.where + " names the sprite \"" + sprite.value +
                    "\", which " + list + " does not list";
            return false;
        }
    }
    return true;
}

// Every texture a scene's materials name must have been built.
bool CheckTextures(const std::vector<std::string>& scenes,
                   const std::vector<engine::TextureInfo>& built, const std::string& sources,
                   std::string& error) {
    namespace doc = engine::json_document;
    // The scene is parsed here and not through ReadSceneUi, because SceneUi carries sprites and
    // texts but nothing about materials.
    for (const std::string& scene : scenes) {
        nlohmann::json root;
        doc::Problem problem;
        if (!doc::ReadFile(scene, root, problem, doc::kSceneFileCap)) {
            error = doc::Describe(scene, problem);
            return false;
        }
        const nlohmann::json* materials =
            root.is_object() ? doc::Member(root, "materials") : nullptr;
        // A scene without a materials array names no textures, so it passes and the loop goes on
        // to the next scene. Likewise a material whose texture is absent or not a string is
        // skipped below, not reported.
        if (!materials || !materials->is_array()) continue;
        for (size_t i = 0; i < materials->size(); ++i) {
            const nlohmann::json& m = (*materials)[i];
            const nlohmann::json* texture = m.is_object() ? doc::Member(m, "texture") : nullptr;
            if (!texture || !texture->is_string()) continue;
            const std::string name = texture->get<std::string>();
            const bool found =
                std::any_of(built.begin(), built.end(),
                            [&](const engine::TextureInfo& t) { return t.name == name; });
            if (found) continue;
            error = scene + ": " + doc::IndexPath("materials", i) + " names the texture " +
                    doc::Quote(name) + ", which " + sources + " has no source for (" + name +
                    ".json)";
            return false;
        }
    }
    return true;
}

// The steps depend on their order: the settings are checked before any file is read, both files
// are written before the atlas is loaded back, and the scenes are checked against the loaded copy.
// A scene that fails its check therefore turns the exit status to 1 with the new atlas files
// already in place.
int Font(const Options& options) {
    const std::string font = One(options, "--font");
    const std::string charset = One(options, "--charset");
    const std::filesystem::path outDir = One(options, "--out-dir");
    const std::string name = One(options, "--name");
    if (font.empty() || charset.empty() || outDir.empty() || name.empty())
        return Fail("font needs --font, --charset, --out-dir and --name");
    uibuild::FontAtlasSettings settings;
    // std::stof and std::stoi throw when the text does not start with a number or the number does
    // not fit the type; both exceptions derive from std::exception, so one handler covers them.
    try {
        settings.emPixels = std::stof(One(options, "--em-pixels", "48"));
        settings.margin = std::stoi(One(options, "--margin", "8"));
    } catch (const std::exception&) {
        return Fail("--em-pixels and --margin take numbers");
    }
    // The size test is written as a negated range so that NaN, which std::stof accepts as "nan",
    // is refused too: both comparisons are false for it, and the negation makes that an error. The
    // margin is an integer and can be tested directly.
    if (!(settings.emPixels >= 8 && settings.emPixels <= 256) || settings.margin < 1 ||
        settings.margin > 32)
        return Fail("--em-pixels must be 8 to 256 and --margin 1 to 32");

    std::string error, fontBytes, charsetText;
    if (!engine::ReadContentFile(font, fontBytes, error) ||
        !engine::ReadContentFile(charset, charsetText, error))
        return Fail(error);
    // The text is validated before CharsetOf takes it apart into characters, so bad bytes are
    // reported with the charset's file name.
    if (!engine::IsValidUtf8(charsetText)) return Fail(charset + ": not UTF-8 text");
    engine::GlyphAtlas atlas;
    atlas.name = name;
    if (!uibuild::BuildFontAtlas(fontBytes, font, uibuild::CharsetOf(charsetText), settings, atlas,
                                 error))
        return Fail(error);
    // The metrics go first, and the image is written only if that succeeded. Both files share the
    // base name, by which LoadGlyphAtlas finds the pair again.
    if (!WriteText(outDir / (name + ".glyphs"), engine::EncodeGlyphMetrics(atlas), error) ||
        !uibuild::WritePng(outDir / (name + ".png"), atlas.image, error,
                           uibuild::PngPacking::FastToLoad))
        return Fail(error);
    // From here on the loaded atlas stands in for the built one, so a fault in writing or reading
    // shows up in the scene check and the preview.
    engine::GlyphAtlas loaded;
    if (!engine::LoadGlyphAtlas(outDir, name, loaded, error)) return Fail(error);
    if (!CheckTexts(All(options, "--scene"), loaded, error)) return Fail(error);
    if (const std::string preview = One(options, "--preview"); !preview.empty())
        if (!uibuild::WritePng(preview, uibuild::GlyphAtlasPreview(loaded), error))
            return Fail(error);
    return 0;
}

// Runs the same course as Font: build, write the manifest and the image, load both back, then
// check the scenes and draw the preview from the loaded atlas. The converter is the one optional
// tool path; without it the plain command name rsvg-convert is used.
int Sprites(const Options& options) {
    const std::string list = One(options, "--list");
    const std::string rsvg = One(options, "--rsvg-convert", "rsvg-convert");
    const std::filesystem::path workDir = One(options, "--work-dir");
    const std::filesystem::path outDir = One(options, "--out-dir");
    const std::string name = One(options, "--name");
    if (list.empty() || workDir.empty() || outDir.empty() || name.empty())
        return Fail("sprites needs --list, --work-dir, --out-dir and --name");
    std::string error;
    std::vector<uibuild::SpriteSource> sources;
    if (!uibuild::ReadSpriteList(list, sources, error)) return Fail(error);
    engine::SpriteAtlas atlas;
    if (!uibuild::BuildSpriteAtlas(sources, rsvg, workDir, atlas, error)) return Fail(error);
    if (!WriteText(outDir / (name + ".json"), engine::EncodeSpriteManifest(atlas), error) ||
        !uibuild::WritePng(outDir / (name + ".png"), atlas.image, error,
                           uibuild::PngPacking::FastToLoad))
        return Fail(error);
    engine::SpriteAtlas loaded;
    if (!engine::LoadSpriteAtlas(outDir, name, loaded, error)) return Fail(error);
    if (!CheckSprites(All(options, "--scene"), loaded, list, error)) return Fail(error);
    if (const std::string preview = One(options, "--preview"); !preview.empty())
        if (!uibuild::WritePng(preview, uibuild::SpriteAtlasPreview(loaded), error))
            return Fail(error);
    return 0;
}

// Renders, writes and loads back every texture: what the engine loads must be what was
// rendered, pixel for pixel.
int Textures(const Options& options) {
    const std::filesystem::path sources = One(options, "--sources");
    const std::filesystem::path outDir = One(options, "--out-dir");
    if (sources.empty() || outDir.empty()) return Fail("textures needs --sources and --out-dir");
    std::string error;
    std::vector<uibuild::TextureSource> descriptions;
    if (!uibuild::ReadTextureSources(sources, descriptions, error)) return Fail(error);
    std::vector<engine::TextureInfo> infos;
    std::vector<engine::AtlasImage> images;
    // One image and one info are appended per description, so the same index in both lists means
    // the same texture. The comparison after loading relies on that.
    for (const uibuild::TextureSource& source : descriptions) {
        images.push_back(uibuild::RenderTexture(source));
        infos.push_back({source.name, source.width, source.height});
        std::error_code ec;
        const std::filesystem::path file = engine::TextureFile(outDir, source.name);
        std::filesystem::create_directories(file.parent_path(), ec);
        if (!uibuild::WritePng(file, images.back(), error)) return Fail(error);
    }
    // The manifest is written after the images it names, so a texture that fails to be written
    // ends the run before the manifest is touched.
    if (!WriteText(outDir / engine::kTextureManifestFile, engine::EncodeTextureManifest(infos),
                   error))
        return Fail(error);
    std::vector<engine::Texture> loaded;
    std::vector<std::string> problems;
    if (!engine::LoadTextureSet(outDir, loaded, problems) || !problems.empty())
        return Fail(problems.front());
    for (size_t i = 0; i < loaded.size(); ++i) {
        // Entries are matched by position, so LoadTextureSet has to return the textures in the
        // manifest's order. The pixels are compared as whole byte vectors, which means a single
        // differing byte fails the build.
        if (loaded.size() != images.size() || loaded[i].name != infos[i].name ||
            loaded[i].image.pixels != images[i].pixels)
            return Fail(engine::TextureFile(outDir, infos[i].name).string() +
                        ": reads back other than it was written");
    }
    // The names rendered in this run are what counts: a PNG left in the output folder by an
    // earlier run does not satisfy a scene.
    if (!CheckTextures(All(options, "--scene"), infos, sources.string(), error)) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: uibuild font|sprites|textures --option value ...");
    const std::string command = argv[1];
    // This table decides which options a command accepts. An option that a command starts to read
    // must be added here as well, or the parsing below refuses it before the command runs.
    const std::map<std::string, std::vector<std::string>> known{
        {"font",
         {"--font", "--charset", "--out-dir", "--name", "--em-pixels", "--margin", "--scene",
          "--preview"}},
        {"sprites",
         {"--list", "--rsvg-convert", "--work-dir", "--out-dir", "--name", "--scene", "--preview"}},
        {"textures", {"--sources", "--out-dir", "--scene"}}};
    const auto allowed = known.find(command);
    if (allowed == known.end())
        return Fail("unknown command \"" + command + "\" (font, sprites or textures)");
    Options options;
    // Options come in pairs from the third argument on. For "uibuild font --font a.ttf" argc is 4:
    // the pass at i = 2 takes the key and argv[3] as its value, and the loop ends at 4. The value
    // is taken as it is, even when it starts with dashes.
    for (int i = 2; i < argc; i += 2) {
        const std::string key = argv[i];
        const std::vector<std::string>& keys = allowed->second;
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            return Fail(command + " has no option \"" + key + "\"");
        // An option at the very end has no partner: with argc 5 and the key at i = 4, i + 1
        // reaches argc and the run stops before argv is read past the last argument.
        if (i + 1 >= argc) return Fail("option " + key + " needs a value");
        // Inserting into a multimap adds an entry and does not replace one, which is how repeated
        // --scene options pile up for All.
        options.emplace(key, argv[i + 1]);
    }
    if (command == "font") return Font(options);
    // The lookup above has let through just the three known commands, so whatever is neither font
    // nor sprites is textures. A fourth command needs a branch here besides its entry in the
    // table.
    return command == "sprites" ? Sprites(options) : Textures(options);
}
