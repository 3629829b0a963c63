#include "tools/uibuild/png_write.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

#include <fstream>

namespace uibuild {
namespace {

void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

}  // namespace

bool WritePng(const std::filesystem::path& file, const engine::AtlasImage& image,
              std::string& error) {
    stbi_write_png_compression_level = 9;
    std::string bytes;
    const int ok = stbi_write_png_to_func(Append, &bytes, image.width, image.height, image.channels,
                                          image.pixels.data(), image.width * image.channels);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (ok) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!ok || !out.flush()) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace uibuild
