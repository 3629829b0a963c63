#pragma once
// An RGBA image in memory, eight bits a channel, top row first: screenshots read back from a
// surface, and textures handed to the renderer.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/types.hpp"

namespace engine {

// In a namespace of its own because engine/ui has a component named engine::Image: two
// classes of one name in one program would break the one-definition rule (the app links
// both). Code of the GL side says engine::Image for this one through the alias below; a
// file that needs both names the UI's explicitly.
namespace gpu {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    Image() = default;
    Image(int width, int height, Rgba8 fill = {});

    bool Empty() const { return width <= 0 || height <= 0; }
    // (0, 0) is the top-left pixel; the point must lie inside the image.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 color);
    // Turns the image upside down. GL's rows run bottom to top, an Image's top to bottom.
    void FlipRows();
};

}  // namespace gpu

using Image = gpu::Image;

// Writes the image as a PNG file. False, with `error` naming the file, when it cannot be
// written.
bool WritePng(const Image& image, const std::string& path, std::string& error);

}  // namespace engine
