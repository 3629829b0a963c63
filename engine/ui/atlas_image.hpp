#pragma once
// The pixels of a user-interface atlas (glyphs or sprites) as decoded from its PNG file, rows
// from the top of the image down, the way a texture is uploaded.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AtlasImage {
    int width = 0;
    int height = 0;
    // 1 (grey: a glyph atlas's distance field) or 4 (RGBA, straight alpha: sprites).
    int channels = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* Pixel(int x, int y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
    }
};

// The whole of an atlas, texture or manifest file into `bytes`, through the capped reader of
// engine/settings/file_io.hpp (at most 64 MiB; the largest the build makes is about 1 MB).
// False with `error` ("file: cannot be read (why)") otherwise.
bool ReadContentFile(const std::filesystem::path& file, std::string& bytes, std::string& error);

// Decodes a PNG or JPEG image held in memory into `channels` channels, top row first. False
// with `why` (the decoder's reason) when it is neither; `out` is then left as it was.
bool DecodeImageBytes(std::string_view bytes, int channels, AtlasImage& out, std::string& why);

// Decodes a PNG file into `channels` channels whatever the file stores. False with `error`
// naming the file when it is missing or not a PNG image; `out` is then left as it was.
bool LoadAtlasImage(const std::filesystem::path& file, int channels, AtlasImage& out,
                    std::string& error);

// As LoadAtlasImage, and the image must be `width` x `height` as `describedBy` (the atlas's
// metrics or manifest file) says.
bool LoadAtlasImageSized(const std::filesystem::path& file, int channels, int width, int height,
                         const std::filesystem::path& describedBy, AtlasImage& out,
                         std::string& error);

}  // namespace engine
