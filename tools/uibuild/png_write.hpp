#pragma once

#include <filesystem>
#include <string>

#include "engine/ui/atlas_image.hpp"

namespace uibuild {

enum class PngPacking {
    Smallest,     // the best compression: previews, and what is downloaded as it is
    FastToLoad,   // stored, unfiltered rows: decoding is a copy (the atlases the game loads at
                  // start-up, where inflating a 2048-pixel atlas cost more than the rest)
};

// Writes an image (1 or 4 channels) as a PNG. False with `error` naming the file when it
// cannot be written.
bool WritePng(const std::filesystem::path& file, const engine::AtlasImage& image,
              std::string& error, PngPacking packing = PngPacking::Smallest);

}  // namespace uibuild
