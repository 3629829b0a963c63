// How uibuild packs and writes the atlases the game loads at start-up: every packing keeps
// all rectangles apart and inside an image cut below its lowest shelf, and the fast-loading
// PNG (stored, unfiltered) decodes to exactly the pixels written, like the smallest one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/atlas_image.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/uibuild/png_write.hpp"
#include "tools/uibuild/shelf_pack.hpp"

namespace {

// The factor 37 is odd, so 256 neighbouring bytes run through different values, and i / 251 adds
// one more every 251 bytes so that the pattern does not repeat after 256. Byte 0 is 0 and byte 7
// is 259 & 0xFF = 3, but byte 256 is 1, so data shifted by 256 bytes no longer matches.
engine::AtlasImage Pattern(int width, int height, int channels) {
    engine::AtlasImage image{width, height, channels, {}};
    // Widening the first factor makes the whole product a size_t instead of an int.
    image.pixels.resize(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>((i * 37 + i / 251) & 0xFF);
    return image;
}

struct PngCase {
    const char* name;
    int width, height, channels;
};

// A PNG row carries one filter byte before its pixels, so the 300x300 grey image is 300 * 301 =
// 90,300 bytes and the 200x100 RGBA one 100 * 801 = 80,100: two stored blocks each.
TEST(AtlasPng, BothPackingsDecodeToThePixelsWritten) {
    // 300x300 grey and 200x100 RGBA take more than one stored block (65,535 bytes each).
    const PngCase cases[] = {{"one grey pixel", 1, 1, 1},
                             {"grey over several blocks", 300, 300, 1},
                             {"small RGBA", 7, 5, 4},
                             {"RGBA over several blocks", 200, 100, 4}};
    const std::filesystem::path dir = engine::testing::ProcessTempDir() / "atlas-png";
    for (const PngCase& c : cases) {
        for (const auto packing :
             {uibuild::PngPacking::Smallest, uibuild::PngPacking::FastToLoad}) {
            SCOPED_TRACE(std::string(c.name) +
                         (packing == uibuild::PngPacking::FastToLoad ? ", fast" : ", smallest"));
            const engine::AtlasImage written = Pattern(c.width, c.height, c.channels);
            const std::filesystem::path file = dir / "image.png";
            std::string error;
            // Each round uses the same path, so going on after a failed write could compare
            // against an earlier round's picture.
            ASSERT_TRUE(uibuild::WritePng(file, written, error, packing)) << error;
            engine::AtlasImage read;
            ASSERT_TRUE(engine::LoadAtlasImage(file, c.channels, read, error)) << error;
            EXPECT_EQ(read.width, c.width);
            EXPECT_EQ(read.height, c.height);
            EXPECT_EQ(read.pixels, written.pixels);
        }
    }
}

TEST(ShelfPacking, KeepsRectanglesApartInsideAnImageCutBelowTheLowestShelf) {
    const std::vector<std::vector<uibuild::PackSize>> cases = {
        {{880, 720}, {820, 360}, {240, 240}, {708, 78}, {130, 130}, {110, 110}},
        {{10, 10}},
        {{60, 33}, {60, 33}, {60, 33}, {61, 34}}};
    constexpr int kGap = 2;
    for (const auto& sizes : cases) {
        const std::optional<uibuild::Packing> packing = uibuild::PackShelves(sizes, kGap, 2048);
        ASSERT_TRUE(packing);
        int bottom = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            // Corners are matched to sizes by index, so the packer must return them in input
            // order, whatever order it places them in.
            const uibuild::PackCorner at = packing->corners[i];
            EXPECT_GE(at.x, kGap);
            EXPECT_GE(at.y, kGap);
            EXPECT_LE(at.x + sizes[i].width + kGap, packing->width);
            EXPECT_LE(at.y + sizes[i].height + kGap, packing->height);
            // The gap under the rectangle counts as part of its shelf, as it does in the height
            // check above.
            bottom = std::max(bottom, at.y + sizes[i].height + kGap);
            for (size_t j = 0; j < i; ++j) {
                const uibuild::PackCorner other = packing->corners[j];
                // One gap must lie between neighbours on at least one axis: with a rectangle 60
                // wide at x = 2, the next one to its right starts at 2 + 60 + 2 = 64 or later.
                const bool apart = at.x >= other.x + sizes[j].width + kGap ||
                                   other.x >= at.x + sizes[i].width + kGap ||
                                   at.y >= other.y + sizes[j].height + kGap ||
                                   other.y >= at.y + sizes[i].height + kGap;
                EXPECT_TRUE(apart) << "rectangles " << j << " and " << i << " overlap";
            }
        }
        // Together with the next check this leaves one legal height, the bottom rounded up to a
        // multiple of 4. A single 10x10 rectangle at y = 2 has its bottom at 14, so the height
        // must be 16.
        EXPECT_EQ(packing->height % 4, 0);
        EXPECT_LT(packing->height, bottom + 4) << "rows below the lowest shelf are kept";
    }
}

}  // namespace
