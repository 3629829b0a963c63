#pragma once
// Reading the app's screenshots (--screenshot): the PNGs, their shots.json, where a world
// point lands in a picture and which of the game's materials a pixel shows.

#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace app::test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool Inside(glm::ivec2 p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
    glm::ivec3 At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Empty when the file is not a PNG.
Picture ReadPng(const std::filesystem::path& file);
nlohmann::json ReadJson(const std::filesystem::path& file);

// The colours the game's materials are drawn in, by name, from the game's sources: the
// authored colour, times the mean colour of its texture (of the built content) where the
// material names one.
std::map<std::string, glm::ivec3> MaterialColours();

// Of all the materials, the one whose colour is nearest to `pixel`.
// Sunlight and shade change how bright a lit surface comes out far more than its hue, so the
// material is the one of the nearest hue among those of about the pixel's brightness.
std::string NearestMaterial(glm::ivec3 pixel, const std::map<std::string, glm::ivec3>& colours);

// Where a world point lands in a shot, in pixels from the top-left; false when outside.
bool Project(const nlohmann::json& shot, glm::vec3 world, glm::ivec2& pixel);

// A colour of channels 0 to 1 as bytes.
glm::ivec3 Rgb(glm::vec4 colour);
// Whether every channel of `a` is within `tolerance` of `b`'s.
bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance = 3);

// Whether the test network's banner strip across the bottom of the picture (the HUD shows the
// banner from the start) hides the game at `pixel` (from the top-left): the pixel lies in
// the strip and the strip's corner has the banner's colour. The picture is one canvas wide.
bool UnderBottomBanner(const Picture& picture, glm::ivec2 pixel);

}  // namespace app::test
