#pragma once
// An RGBA image in memory, eight bits a channel, top row first: screenshots read back from a
// surface, and textures handed to the renderer.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/types.hpp"

namespace engine {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    PixelImage() = default;
    PixelImage(int width, int height, Rgba8 fill = {});

    bool Empty() const { return width <= 0 || height <= 0; }
    // (0, 0) is the top-left pixel; the point must lie inside the image.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 color);
    // Turns the image upside down. GL's rows run bottom to top, a PixelImage's top to bottom.
    void FlipRows();
};

// Writes the image as a PNG file. False, with `error` naming the file, when it cannot be
// written.
bool WritePng(const PixelImage& image, const std::string& path, std::string& error);

// The image as JPEG bytes (baseline, 4:2:0), `quality` from 1 to 100; its alpha is dropped.
// Empty for an empty image.
std::string EncodeJpeg(const PixelImage& image, int quality);

}  // namespace engine
