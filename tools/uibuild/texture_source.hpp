#pragma once
// The world's textures from small procedural descriptions, one JSON file a texture under
// content/source/textures/; the file's path there, without ".json", is the texture's name
// (Road/Asphalt.json is "Road/Asphalt"):
//   {"size": [192, 256],                  pixels across (u) and along (v)
//    "fill": "#3a3b41",                   the ground colour
//    "rects": [{"u": [0.05, 0.08], "v": [0, 1], "color": "#e8e8e8"}, ...],
//                                         painted in order, as shares of the size from the
//                                         top-left corner; edges that fall inside a pixel
//                                         cover it in part
//    "grain": [{"cell": 16, "amount": 6}, ...], "seed": 11}
//                                         value noise added to every pixel after the rects:
//                                         each octave a lattice of `cell` pixels whose
//                                         values (-amount to +amount, in 0-255 steps) are
//                                         blended smoothly
// Every cell must divide the size, and the lattice wraps at the image's edges, so the grain
// repeats seamlessly both ways; a texture whose rects run through its top and bottom edges
// (or clear of them) tiles along v without a seam. The same file always gives the same pixels.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/types.hpp"
#include "engine/ui/atlas_image.hpp"

namespace uibuild {

struct TextureRect {
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    engine::Rgba8 color{};
};

struct GrainOctave {
    int cell = 1;
    int amount = 0;
};

struct TextureSource {
    std::string name;
    int width = 0;
    int height = 0;
    engine::Rgba8 fill{};
    std::vector<TextureRect> rects;
    std::vector<GrainOctave> grain;
    uint32_t seed = 0;
};

// Every *.json under `folder`, by name order. False with `error` naming the file, the place
// in it and the problem.
bool ReadTextureSources(const std::filesystem::path& folder, std::vector<TextureSource>& out,
                        std::string& error);

// The texture's pixels: four channels, opaque unless a colour says otherwise.
engine::AtlasImage RenderTexture(const TextureSource& source);

}  // namespace uibuild
