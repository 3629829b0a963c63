#pragma once
// The sprite atlas from SVG sources: each source rasterized by rsvg-convert at its size,
// packed into one RGBA image with its nine-slice borders (engine/ui/sprite_atlas.hpp).
//
// The sprite list (content/source/ui/sprites.json) names the sources:
//   {"sprites": [{"name": "UI/ButtonNext", "svg": "ButtonNext.svg", "size": [300, 170],
//                 "border": [85, 85, 85, 85]}, ...]}
// "size" is the sprite's size in pixels (the canvas units it covers when drawn at its own
// size); "border" (left, bottom, right, top), optional, marks a sprite that stretches.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/sprite_atlas.hpp"

namespace uibuild {

struct SpriteSource {
    std::string name;
    std::filesystem::path svg;
    int width = 0;
    int height = 0;
    std::array<int, 4> border{};
};

// False with `error` naming the file, the place in it and the problem.
bool ReadSpriteList(const std::filesystem::path& listFile, std::vector<SpriteSource>& out,
                    std::string& error);

// Runs `rsvgConvert` on each source (writing its raster into `workDir`) and packs the rasters.
// A source that fails to convert, comes out at another size or has no visible pixel is an
// error naming the sprite and its file.
bool BuildSpriteAtlas(const std::vector<SpriteSource>& sources, const std::string& rsvgConvert,
                      const std::filesystem::path& workDir, engine::SpriteAtlas& out,
                      std::string& error);

// True when some pixel of the cell is not wholly transparent.
bool HasVisiblePixel(const engine::AtlasImage& image, int x, int y, int width, int height);

}  // namespace uibuild
