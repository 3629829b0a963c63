// The animated PNG tool: frames' image data copied in order behind an animation control with
// numbered frame controls (the layout a viewer checks), and frames that do not fit refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/atlas_image.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/apng/apng.hpp"
#include "tools/common/png_chunks.hpp"
#include "tools/uibuild/png_write.hpp"

namespace {

namespace png = tools::png;

// Builds solid-shade PNGs in memory, hands them to the two assemblers and checks the output both
// as a list of chunks and as a still image decoded by the engine's own loader. Calls within one
// test write the same file, so each call reads its bytes back before the next overwrites them.
// Refusals are checked by the error text as well as the result.
std::string Frame(int width, int height, int channels, uint8_t shade) {
    engine::AtlasImage image{width, height, channels, {}};
    image.pixels.assign(static_cast<size_t>(width) * height * channels, shade);
    // A file of this test's own: the tests of this binary run side by side.
    const std::filesystem::path file =
        engine::testing::ProcessTempDir() /
        (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-frame.png");
    std::string error;
    // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_TRUE(uibuild::WritePng(file, image, error)) << error;
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(Apng, CopiesEveryFramesDataBehindNumberedFrameControls) {
    const std::vector<std::string> frames = {Frame(8, 6, 4, 10), Frame(8, 6, 4, 120),
                                             Frame(8, 6, 4, 250)};
    std::string animated, error;
    ASSERT_TRUE(apng::Assemble(frames, {"a", "b", "c"}, 10, animated, error)) << error;
    std::vector<png::Chunk> chunks;
    ASSERT_TRUE(png::ReadChunks(animated, chunks, error)) << error;
    std::vector<std::string> types;
    for (const png::Chunk& c : chunks) types.push_back(c.type);
    // The first frame's pixels stay in a plain IDAT; only later frames use fdAT.
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT",
                                               "fcTL", "fdAT", "IEND"}));
    EXPECT_EQ(png::BigEndianAt(chunks[1].data, 0), 3u) << "three frames";
    // Sequence numbers run over the frame controls and the frame data together.
    EXPECT_EQ(png::BigEndianAt(chunks[2].data, 0), 0u);
    // IDAT carries no sequence number, so the count skips it: fcTL 0, fcTL 1, fdAT 2, fcTL 3, fdAT
    // 4.
    EXPECT_EQ(png::BigEndianAt(chunks[4].data, 0), 1u);
    EXPECT_EQ(png::BigEndianAt(chunks[5].data, 0), 2u);
    EXPECT_EQ(png::BigEndianAt(chunks[6].data, 0), 3u);
    EXPECT_EQ(png::BigEndianAt(chunks[7].data, 0), 4u);
    // A viewer without animation shows the first frame: the file is a PNG of it.
    const std::filesystem::path file = engine::testing::ProcessTempDir() / "anim.png";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the loader opens it.
    std::ofstream(file, std::ios::binary) << animated;
    engine::AtlasImage first;
    ASSERT_TRUE(engine::LoadAtlasImage(file, 4, first, error)) << error;
    EXPECT_EQ(first.pixels.front(), 10);
}

// Frames of few colours come out exactly, in one palette for the whole animation.
TEST(Apng, IndexedFramesShareOnePaletteAndKeepColoursTheFramesUse) {
    std::vector<apng::RgbFrame> frames;
    for (int f = 0; f < 3; ++f) {
        apng::RgbFrame frame{16, 8, {}};
        for (int i = 0; i < 16 * 8; ++i) {
            // Adding f shifts the pattern by one pixel per frame: frame 0 starts at 0, frame 1 at
            // 64, frame 2 at 128. The images differ, yet all draw on the same four colours.
            const uint8_t shade = static_cast<uint8_t>(((i + f) % 4) * 64);  // 0, 64, 128, 192
            frame.rgb.insert(frame.rgb.end(), {shade, static_cast<uint8_t>(255 - shade), 40});
        }
        frames.push_back(std::move(frame));
    }
    std::string animated, error;
    ASSERT_TRUE(apng::AssembleIndexed(frames, 10, animated, error)) << error;
    std::vector<png::Chunk> chunks;
    ASSERT_TRUE(png::ReadChunks(animated, chunks, error)) << error;
    std::vector<std::string> types;
    for (const png::Chunk& c : chunks) types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "PLTE", "fcTL", "IDAT", "fcTL",
                                               "fdAT", "fcTL", "fdAT", "IEND"}));
    // Three bytes per entry, 12 in all; a colour repeated for each frame would make this larger.
    EXPECT_EQ(chunks[2].data.size(), 4u * 3) << "a palette of the four colours used";
    const std::filesystem::path file = engine::testing::ProcessTempDir() / "indexed.png";
    std::ofstream(file, std::ios::binary) << animated;
    engine::AtlasImage first;
    ASSERT_TRUE(engine::LoadAtlasImage(file, 3, first, error)) << error;
    EXPECT_EQ(first.pixels, frames[0].rgb);

    // Only the declared width changes. The message counts from one, so index 1 is reported as
    // frame 2.
    frames[1].width = 15;
    EXPECT_FALSE(apng::AssembleIndexed(frames, 10, animated, error));
    EXPECT_EQ(error, "frame 2: its size differs from the first frame's");
}

TEST(Apng, RefusesFramesThatDoNotFitNamingThem) {
    std::string animated, error;
    EXPECT_FALSE(apng::Assemble({Frame(8, 6, 4, 1), Frame(8, 7, 4, 1)}, {"a.png", "b.png"}, 10,
                                animated, error));
    EXPECT_EQ(error, "b.png: its size or kind of pixels differs from the first frame's");
    // Same size this time, but one channel against four.
    EXPECT_FALSE(apng::Assemble({Frame(8, 6, 4, 1), Frame(8, 6, 1, 1)}, {"a.png", "b.png"}, 10,
                                animated, error));
    EXPECT_FALSE(apng::Assemble({"not a png"}, {"c.png"}, 10, animated, error));
    EXPECT_EQ(error, "c.png: not a PNG file");
    std::string cut = Frame(8, 6, 4, 1);
    // The closing IEND chunk takes 12 bytes, so this leaves two bytes of it: the signature and
    // image data are intact, but the file ends inside a chunk.
    cut.resize(cut.size() - 10);
    EXPECT_FALSE(apng::Assemble({cut}, {"d.png"}, 10, animated, error));
    // Searching back from position 0 can match only at the start, so this checks the name prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(error.rfind("d.png: ", 0), 0u) << error;
}

}  // namespace
