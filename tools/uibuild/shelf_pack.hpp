#pragma once
// Packs rectangles into the smallest power-of-two image that holds them: rows (shelves) of
// rectangles, the tallest first, each shelf as tall as its first rectangle and each rectangle
// on the first shelf with room for it. The image is then cut a gap below its lowest shelf.

#include <optional>
#include <vector>

namespace uibuild {

struct PackSize {
    int width = 0;
    int height = 0;
};

struct PackCorner {
    int x = 0;
    int y = 0;
};

struct Packing {
    int width = 0;
    int height = 0;
    // The top-left corner of each rectangle, in the order given.
    std::vector<PackCorner> corners;
};

// `gap` pixels are kept free between rectangles and along the image's edges. Empty when the
// rectangles do not fit into `largestSide` pixels a side.
std::optional<Packing> PackShelves(const std::vector<PackSize>& sizes, int gap, int largestSide);

}  // namespace uibuild
