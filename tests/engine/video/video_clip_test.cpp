/*
 * Checks the reading and writing of clip files against one shipped clip. The fixture loads that
 * clip before a test and keeps its bytes, so the test can encode the frames again and compare, or
 * damage a copy and decode it. Damage means patching header and index fields at known offsets or
 * cutting the copy short; the reader must then return false, name the file in its error and say
 * what is wrong. Separate checks cover paths that cannot be read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/video/video_clip.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::filesystem::path ShippedClipFile(const std::string& name) {
    // getenv gives null when the variable is unset, and a path must not be built from null. An
    // empty string takes its place, which makes the result relative to the working directory.
    const char* dir = std::getenv("BROVIK_SOURCE_DIR");
    return std::filesystem::path(dir ? dir : "") / "content" / "videos" / (name + ".vclip");
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
    // Least significant byte first, whatever the host's own order: 400 is 0x190, so the bytes
    // become 0x90, 0x01, 0, 0. They must exist already, since nothing here grows the string.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// Where frame `i`'s entry of the index lies.
size_t IndexEntry(int i) {
    // A 24-byte header, then 8 bytes a frame: a 32-bit offset into the file and, 4 bytes on, a
    // 32-bit size. With 35 frames the index ends at 24 + 8 * 35 = 304.
    return 24 + 8 * static_cast<size_t>(i);
}

class VideoClipFile : public ::testing::Test {
  protected:
    // Loading is done here and not in a constructor because ASSERT_TRUE returns from the function
    // it stands in; a failure in SetUp also keeps the test body from running on an empty clip.
    void SetUp() override {
        file = ShippedClipFile("CrossPromo/Meadow");
        ASSERT_TRUE(LoadVideoClip(file, clip, error)) << error;
        bytes = clip.bytes;
    }

    std::filesystem::path file;
    VideoClip clip;
    std::string bytes;
    std::string error;
};

TEST_F(VideoClipFile, AShippedClipIsReadWholeAndWritesBackToTheSameBytes) {
    EXPECT_EQ(clip.width, 126);
    EXPECT_EQ(clip.height, 224);
    EXPECT_EQ(clip.fps, 10);
    EXPECT_EQ(clip.FrameCount(), 35);
    EXPECT_DOUBLE_EQ(clip.Seconds(), 3.5);
    std::vector<std::string> jpegs;
    for (int i = 0; i < clip.FrameCount(); ++i) jpegs.emplace_back(clip.Jpeg(i));
    EXPECT_EQ(EncodeVideoClip(clip.width, clip.height, clip.fps, jpegs), bytes);
    AtlasImage frame;
    ASSERT_TRUE(DecodeVideoFrame(clip, 34, frame, error)) << error;
    EXPECT_EQ(frame.width, 126);
    EXPECT_EQ(frame.height, 224);
    EXPECT_EQ(frame.channels, 4);
    EXPECT_EQ(frame.pixels.size(), size_t{126} * 224 * 4);
}

// Each broken file is refused with its name and what is wrong, and the clip given to fill
// stays as it was.
TEST_F(VideoClipFile, ABrokenFileIsAnErrorNamingTheFileAndTheFault) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> breakIt;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"empty", [](std::string& b) { b.clear(); },
         "the file is 0 bytes, shorter than the 24-byte header"},
        {"cut in the header", [](std::string& b) { b.resize(10); }, "the file is 10 bytes"},
        {"another kind of file", [](std::string& b) { b.replace(0, 4, "\x89PNG"); },
         "not a video clip (it does not begin with \"BVCL\")"},
        {"a later version", [](std::string& b) { PutU32(b, 4, 2); },
         "version 2 is not 1, the version this engine reads"},
        {"no width", [](std::string& b) { PutU32(b, 8, 0); }, "width 0 is not from 1 to 2048"},
        {"too tall", [](std::string& b) { PutU32(b, 12, 5000); },
         "height 5000 is not from 1 to 2048"},
        {"no frame rate", [](std::string& b) { PutU32(b, 16, 0); },
         "frames a second 0 is not from 1 to 120"},
        {"no frames", [](std::string& b) { PutU32(b, 20, 0); },
         "frame count 0 is not from 1 to 10000"},
        {"a count past any index", [](std::string& b) { PutU32(b, 20, 4000000000u); },
         "frame count 4000000000 is not from 1 to 10000"},
        {"a count larger than the index", [](std::string& b) { PutU32(b, 20, 40); },
         "begin before byte 344 (the end of the index)"},
        {"cut in the index", [](std::string& b) { b.resize(IndexEntry(20)); },
         "the file ends at byte 184, inside the index of 35 frames (which ends at byte 304)"},
        {"cut in the last frame", [](std::string& b) { b.resize(b.size() - 100); },
         "frame 34: bytes"},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); },
         "run past the end of the file"},
        {"a frame over the index", [](std::string& b) { PutU32(b, IndexEntry(0), 100); },
         "frame 0: bytes 100 + "},
        {"frames overlapping", [](std::string& b) { PutU32(b, IndexEntry(3), 400); },
         "(the end of the frame before)"},
        {"an empty frame", [](std::string& b) { PutU32(b, IndexEntry(7) + 4, 0); },
         "the frame is empty"},
        {"a frame that is no JPEG",
         [](std::string& b) {
             // The low three bytes of frame 5's offset, enough for one below 16 MiB. The casts to
             // uint8_t matter because a signed char of 0x80 or more would widen to a negative
             // number and set the higher bits.
             const uint32_t at = static_cast<uint8_t>(b[IndexEntry(5)]) |
                                 static_cast<uint8_t>(b[IndexEntry(5) + 1]) << 8 |
                                 static_cast<uint8_t>(b[IndexEntry(5) + 2]) << 16;
             // Zeros wipe out the start of the image while its offset and size stay valid, so the
             // fault is found in the frame and not in the index.
             b.replace(at, 64, std::string(64, '\0'));
         },
         "frame 5: not a JPEG image"},
        {"frames of another size than the clip", [](std::string& b) { PutU32(b, 8, 100); },
         "frame 0: the JPEG is 126x224 where the clip is 100x224"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string broken = bytes;
        c.breakIt(broken);
        VideoClip out;
        out.fps = 99;  // what a failed read must leave alone
        error.clear();
        EXPECT_FALSE(DecodeVideoClip(broken, "videos/Broken.vclip", out, error));
        EXPECT_THAT(error, StartsWith("'videos/Broken.vclip': "));
        EXPECT_THAT(error, HasSubstr(c.expected));
        EXPECT_EQ(out.fps, 99);
        EXPECT_TRUE(out.frames.empty());
    }
}

// However a copy is cut short, it is refused and never read past its end.
TEST_F(VideoClipFile, EveryShortenedCopyIsRefused) {
    // Sizes run 0, 977, 1954 and so on, below the full size: 0 lacks the header, and 977 is
    // already past the index's end at 304, so the later cuts fall among the frames.
    for (size_t size = 0; size < bytes.size(); size += 977) {
        SCOPED_TRACE(size);
        VideoClip out;
        error.clear();
        EXPECT_FALSE(DecodeVideoClip(bytes.substr(0, size), "short.vclip", out, error));
        EXPECT_THAT(error, StartsWith("'short.vclip': "));
    }
}

TEST(VideoClipLoad, AFileThatCannotBeReadIsAnErrorNamingIt) {
    testing::TempDir temp;
    VideoClip out;
    std::string error;
    EXPECT_FALSE(LoadVideoClip(temp.Path() / "missing.vclip", out, error));
    EXPECT_THAT(error, HasSubstr("missing.vclip': cannot be read"));
    // A path that exists but is a directory must fail like a missing one.
    EXPECT_FALSE(LoadVideoClip(temp.Path(), out, error));
    EXPECT_THAT(error, HasSubstr("cannot be read"));
}

}  // namespace
}  // namespace engine
