#pragma once
// The user interface's sprites, all packed into one RGBA atlas image (straight alpha), with a
// manifest naming each sprite's cell. A sprite drawn into a rectangle of another size is
// stretched, except where it has nine-slice borders: its corners then keep their size, its
// edges stretch along their length and its middle both ways.
//
// The tool tools/uibuild makes the two files at build time from SVG sources:
//   <name>.png   the atlas
//   <name>.json  the manifest:
//     {"image": {"width": 1024, "height": 1024},
//      "sprites": [{"name": "UI/ButtonNext", "rect": [x, y, width, height],
//                   "border": [left, bottom, right, top]}, ...]}
// with cells in pixels from the image's top-left corner, borders in pixels (0: no slice on
// that side), and the sprites in name order.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/types.hpp"
#include "engine/ui/atlas_image.hpp"

namespace engine {

struct Sprite {
    std::string name;
    // The cell in the atlas image. Its size is the sprite's size: one pixel a canvas unit
    // where the scene draws it at that size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Nine-slice borders in pixels: left, bottom, right, top; all 0 for a plain sprite.
    Vec4 border{0, 0, 0, 0};

    bool Sliced() const { return border != Vec4(0, 0, 0, 0); }
};

struct SpriteAtlas {
    // In name order.
    std::vector<Sprite> sprites;
    AtlasImage image;

    const Sprite* Find(std::string_view name) const;
};

// The manifest's text for an atlas.
std::string EncodeSpriteManifest(const SpriteAtlas& atlas);
// Reads manifest text into `out` (not its image). A document of the wrong shape, a cell
// outside the image, borders wider than their cell or a name given twice are refused: false,
// with `error` naming `file`, the place in the document and the problem.
bool DecodeSpriteManifest(std::string_view text, const std::string& file, SpriteAtlas& out,
                          std::string& error);
// Loads <directory>/<name>.json and <directory>/<name>.png and checks that they belong
// together. False with `error` naming the file at fault.
bool LoadSpriteAtlas(const std::filesystem::path& directory, const std::string& name,
                     SpriteAtlas& out, std::string& error);

}  // namespace engine
