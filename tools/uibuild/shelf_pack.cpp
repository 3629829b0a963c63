#include "tools/uibuild/shelf_pack.hpp"

#include <algorithm>
#include <numeric>

namespace uibuild {
namespace {

struct Shelf {
    int y = 0;
    int height = 0;
    int usedWidth = 0;
};

// First fit: each rectangle goes onto the first shelf with room for it, or opens a new one.
bool PlaceAll(const std::vector<PackSize>& sizes, const std::vector<size_t>& order, int gap,
              Packing& packing) {
    std::vector<Shelf> shelves;
    int nextY = gap;
    for (size_t i : order) {
        const PackSize s = sizes[i];
        if (s.width + 2 * gap > packing.width) return false;
        auto fits = [&](const Shelf& shelf) {
            return s.height <= shelf.height && shelf.usedWidth + s.width + gap <= packing.width;
        };
        auto shelf = std::find_if(shelves.begin(), shelves.end(), fits);
        if (shelf == shelves.end()) {
            if (nextY + s.height + gap > packing.height) return false;
            shelves.push_back({nextY, s.height, gap});
            nextY += s.height + gap;
            shelf = shelves.end() - 1;
        }
        packing.corners[i] = {shelf->usedWidth, shelf->y};
        shelf->usedWidth += s.width + gap;
    }
    return true;
}

// The rows below the last shelf hold nothing: the image ends a gap below the lowest rectangle
// (rounded up to four rows, as texture rows like to be), which a loader then neither decodes
// nor uploads.
Packing TrimmedToUsedRows(const std::vector<PackSize>& sizes, int gap, Packing packing) {
    int bottom = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
        bottom = std::max(bottom, packing.corners[i].y + sizes[i].height + gap);
    packing.height = std::min(packing.height, (bottom + 3) / 4 * 4);
    return packing;
}

}  // namespace

std::optional<Packing> PackShelves(const std::vector<PackSize>& sizes, int gap, int largestSide) {
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a].height > sizes[b].height; });
    // Candidate images from the smallest area up; a wide image before a tall one of the same
    // area.
    for (int height = 64; height <= largestSide; height *= 2) {
        for (int width : {height, height * 2}) {
            if (width > largestSide) continue;
            Packing packing{width, height, std::vector<PackCorner>(sizes.size())};
            if (PlaceAll(sizes, order, gap, packing)) return TrimmedToUsedRows(sizes, gap, packing);
        }
    }
    return std::nullopt;
}

}  // namespace uibuild
