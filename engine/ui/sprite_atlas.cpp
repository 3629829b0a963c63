/*
 * Reads and writes the JSON manifest that names the sprites in an atlas image, and finds sprites
 * by name. Loading parses the text, validates it into a fresh atlas, then loads the image against
 * the size the manifest gave. The validating helpers report a problem through doc::Fail and carry
 * on as if it never returns; DecodeSpriteManifest catches the exception and turns it into an error
 * message. Sprites must be in strictly increasing name order, which Find's binary search relies
 * on.
 */
#include "engine/ui/sprite_atlas.hpp"

#include <algorithm>
#include <array>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/scene/json_document.hpp"

namespace engine {
namespace {

namespace doc = json_document;
using nlohmann::json;

constexpr int kLargestImage = 16384;

// `count` whole numbers from 0 to kLargestImage.
template <size_t count>
std::array<int, count> Sizes(const json& value, const std::string& where) {
    const json& list =
        doc::ExpectList(value, where, "a list of " + std::to_string(count) + " whole numbers");
    if (list.size() != count)
        doc::Fail(where, "holds " + std::to_string(list.size()) + " numbers where " +
                             std::to_string(count) + " are expected");
    std::array<int, count> sizes{};
    for (size_t i = 0; i < count; ++i) {
        const json& n = list[i];
        // Compared as long long, so a number too large for int is refused rather than cut down to
        // one that fits. An unsigned value beyond long long converts to a negative one and is
        // refused as well.
        if (!n.is_number_integer() || n.get<long long>() < 0 || n.get<long long>() > kLargestImage)
            doc::Fail(doc::IndexPath(where, i),
                      "must be a whole number from 0 to " + std::to_string(kLargestImage));
        sizes[i] = n.get<int>();
    }
    return sizes;
}

int ImageSide(const json& image, const char* key) {
    const std::string where = doc::KeyPath("image", key);
    const json* side = doc::Member(image, key);
    if (!side) doc::Fail("image", std::string("has no \"") + key + "\"");
    // Unlike the numbers in Sizes, a side can't be 0.
    if (!side->is_number_integer() || side->get<long long>() < 1 ||
        side->get<long long>() > kLargestImage)
        doc::Fail(where, "must be a whole number from 1 to " + std::to_string(kLargestImage));
    return side->get<int>();
}

Sprite ReadSprite(const json& entry, const std::string& where, const AtlasImage& image) {
    doc::ExpectObject(entry, where, "a sprite");
    // An unknown key is an error, so a misspelt "border" is reported instead of being ignored.
    doc::ExpectOnlyKeys(entry, where, {"name", "rect", "border"}, "a sprite");
    Sprite sprite;
    const json* name = doc::Member(entry, "name");
    const json* rect = doc::Member(entry, "rect");
    if (!name || !rect) doc::Fail(where, "a sprite needs a \"name\" and a \"rect\"");
    sprite.name = doc::ExpectText(*name, doc::KeyPath(where, "name"), "the sprite's name");
    if (sprite.name.empty()) doc::Fail(doc::KeyPath(where, "name"), "is empty");
    const auto cell = Sizes<4>(*rect, doc::KeyPath(where, "rect"));
    sprite.x = cell[0];
    sprite.y = cell[1];
    sprite.width = cell[2];
    sprite.height = cell[3];
    if (sprite.width == 0 || sprite.height == 0) doc::Fail(doc::KeyPath(where, "rect"), "is empty");
    // Each number is at most 16384, so the sums stay far within int. A cell may touch the image's
    // edge: x 96 with width 32 fits an image 128 wide.
    if (sprite.x + sprite.width > image.width || sprite.y + sprite.height > image.height)
        doc::Fail(doc::KeyPath(where, "rect"), "lies outside the " + std::to_string(image.width) +
                                                   "x" + std::to_string(image.height) + " image");
    // Optional: without it the sprite keeps its default border.
    if (const json* border = doc::Member(entry, "border")) {
        const auto b = Sizes<4>(*border, doc::KeyPath(where, "border"));
        // The first and third numbers share the width, the second and fourth the height. Borders
        // that use up the whole cell pass: 16 and 16 in a cell 32 wide are accepted, 17 and 16 are
        // not.
        if (b[0] + b[2] > sprite.width || b[1] + b[3] > sprite.height)
            doc::Fail(doc::KeyPath(where, "border"), "is wider than the sprite's cell");
        sprite.border = Vec4(b[0], b[1], b[2], b[3]);
    }
    return sprite;
}

SpriteAtlas ReadManifest(const json& root) {
    doc::ExpectObject(root, "", "a sprite manifest");
    doc::ExpectOnlyKeys(root, "", {"image", "sprites"}, "a sprite manifest");
    const json* image = doc::Member(root, "image");
    const json* sprites = doc::Member(root, "sprites");
    if (!image || !sprites) doc::Fail("", "a sprite manifest needs \"image\" and \"sprites\"");
    doc::ExpectObject(*image, "image", "the image's size");
    SpriteAtlas atlas;
    // The size is read before the sprites because ReadSprite checks every rectangle against it.
    atlas.image.width = ImageSide(*image, "width");
    atlas.image.height = ImageSide(*image, "height");
    doc::ExpectList(*sprites, "sprites", "a list of sprites");
    for (size_t i = 0; i < sprites->size(); ++i) {
        const std::string where = doc::IndexPath("sprites", i);
        Sprite sprite = ReadSprite((*sprites)[i], where, atlas.image);
        // Names compare byte by byte, so "Zoom" comes before "arrow". Comparing with the last
        // accepted sprite is enough to find any duplicate, since equal names would have to be
        // neighbours.
        if (!atlas.sprites.empty() && sprite.name <= atlas.sprites.back().name)
            doc::Fail(doc::KeyPath(where, "name"),
                      doc::Quote(sprite.name) + (sprite.name == atlas.sprites.back().name
                                                     ? " is given twice"
                                                     : " is out of name order"));
        atlas.sprites.push_back(std::move(sprite));
    }
    return atlas;
}

}  // namespace

const Sprite* SpriteAtlas::Find(std::string_view name) const {
    auto it = std::lower_bound(sprites.begin(), sprites.end(), name,
                               [](const Sprite& s, std::string_view n) { return s.name < n; });
    // The search gives the first name not below the one asked for, so it must still be compared.
    // The pointer is into `sprites` and is lost when that vector changes.
    return it != sprites.end() && it->name == name ? &*it : nullptr;
}

// Sprites are written in the order they are held, without sorting; the decoder refuses the text if
// their names are not already in increasing order.
std::string EncodeSpriteManifest(const SpriteAtlas& atlas) {
    json sprites = json::array();
    for (const Sprite& s : atlas.sprites) {
        // The JSON library makes an object of a braced list when every item is a pair starting
        // with a string, and an array otherwise. So the entry becomes an object and the four
        // numbers of "rect" an array.
        json entry = {{"name", s.name}, {"rect", {s.x, s.y, s.width, s.height}}};
        // Left out for a sprite that isn't sliced. Border widths are floats in memory and lose any
        // fraction here, as the decoder takes whole numbers only.
        if (s.Sliced())
            entry["border"] = {int(s.border.x), int(s.border.y), int(s.border.z), int(s.border.w)};
        sprites.push_back(std::move(entry));
    }
    const json root = {{"image", {{"width", atlas.image.width}, {"height", atlas.image.height}}},
                       {"sprites", std::move(sprites)}};
    return root.dump(1) + "\n";
}

bool DecodeSpriteManifest(std::string_view text, const std::string& file, SpriteAtlas& out,
                          std::string& error) {
    json root;
    doc::Problem problem;
    // Syntax errors come back as a return value, while errors in the content arrive as exceptions
    // below; both end up in `error`.
    if (!doc::Parse(text, root, problem)) {
        error = doc::Describe(file, problem);
        return false;
    }
    try {
        // The assignment happens only once ReadManifest has returned, so a refused manifest leaves
        // `out` unchanged. On success its image has a size but no pixels yet.
        out = ReadManifest(root);
    } catch (const doc::DocumentError& e) {
        error = doc::Describe(file, e.problem);
        return false;
    }
    return true;
}

bool LoadSpriteAtlas(const std::filesystem::path& directory, const std::string& name,
                     SpriteAtlas& out, std::string& error) {
    const std::filesystem::path manifestFile = directory / (name + ".json");
    const std::filesystem::path imageFile = directory / (name + ".png");
    std::string text;
    if (!ReadContentFile(manifestFile, text, error)) return false;
    // Filled in two steps and moved to `out` at the end, so a failure in either file leaves the
    // caller's atlas alone.
    SpriteAtlas atlas;
    if (!DecodeSpriteManifest(text, manifestFile.string(), atlas, error)) return false;
    // Four channels, where a glyph atlas has one. The expected size comes from the manifest
    // decoded just above.
    if (!LoadAtlasImageSized(imageFile, 4, atlas.image.width, atlas.image.height, manifestFile,
                             atlas.image, error))
        return false;
    out = std::move(atlas);
    return true;
}

}  // namespace engine
