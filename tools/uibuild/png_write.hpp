#pragma once

#include <filesystem>
#include <string>

#include "engine/ui/atlas_image.hpp"

namespace uibuild {

// Writes an image (1 or 4 channels) as a PNG at the best compression. False with `error`
// naming the file when it cannot be written.
bool WritePng(const std::filesystem::path& file, const engine::AtlasImage& image,
              std::string& error);

}  // namespace uibuild
