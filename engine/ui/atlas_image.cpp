/*
 * Turns image files into raw pixels in layers: the bytes are read under a size cap, decoded by
 * stb_image, and, if the caller asks, compared with an expected size. A failing layer returns
 * false with a message, and the file loaders name the path in theirs. The caller's image is
 * written only as the last step, so a failed load leaves it untouched.
 */
#include "engine/ui/atlas_image.hpp"

#include "engine/settings/file_io.hpp"

#include <limits>

// Only the PNG (atlases, textures) and JPEG (video frames) decoders are compiled, and their
// functions stay private to this file, so that a program may hold another copy of stb_image
// without a clash.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include "stb_image.h"

namespace engine {

bool ReadContentFile(const std::filesystem::path& file, std::string& bytes, std::string& error) {
    constexpr size_t kMaxBytes = 64u << 20;
    if (const std::error_code failed = ReadWholeFile(file, kMaxBytes, bytes)) {
        error = file.string() + ": cannot be read (" + failed.message() + ")";
        return false;
    }
    return true;
}

bool DecodeImageBytes(std::string_view bytes, int channels, AtlasImage& out, std::string& why) {
    // The decoder takes the length as an int; a larger size would be narrowed to a wrong value by
    // the cast below.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        why = "too large for an image";
        return false;
    }
    int width = 0;
    int height = 0;
    int stored = 0;
    // A nonzero `channels` makes the decoder convert, so `stored`, the file's own count, is not
    // needed afterwards.
    stbi_uc* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &width, &height, &stored, channels);
    if (!pixels) {
        why = stbi_failure_reason();
        return false;
    }
    out.width = width;
    out.height = height;
    out.channels = channels;
    // Rows are packed without padding: a 2x3 image in 4 channels copies 24 bytes. The vector holds
    // its own copy, so the decoder's buffer can be freed next.
    out.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * channels);
    stbi_image_free(pixels);
    return true;
}

bool LoadAtlasImage(const std::filesystem::path& file, int channels, AtlasImage& out,
                    std::string& error) {
    std::string bytes;
    if (!ReadContentFile(file, bytes, error)) return false;
    // The decoder also reads JPEG, which the content's atlases and textures never are.
    constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
    // This reason survives only if the signature test fails, since || then skips the decoder; a
    // failed decode overwrites it.
    std::string why = "it does not begin with the PNG signature";
    if (!bytes.starts_with(kPngSignature) || !DecodeImageBytes(bytes, channels, out, why)) {
        error = file.string() + ": not a PNG image (" + why + ")";
        return false;
    }
    return true;
}

bool LoadAtlasImageSized(const std::filesystem::path& file, int channels, int width, int height,
                         const std::filesystem::path& describedBy, AtlasImage& out,
                         std::string& error) {
    // Loaded into a local because the size is known only after decoding; a mismatch must not
    // replace `out`.
    AtlasImage image;
    if (!LoadAtlasImage(file, channels, image, error)) return false;
    if (image.width != width || image.height != height) {
        error = file.string() + ": the image is " + std::to_string(image.width) + "x" +
                std::to_string(image.height) + " where " + describedBy.filename().string() +
                " says " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    out = std::move(image);
    return true;
}

}  // namespace engine
