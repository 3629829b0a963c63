/*
 * Packs JPEG frames into one clip file and reads such a file back, refusing it unless all its
 * parts agree. Decoding works inward: size, magic, version, bounded header fields, the index, then
 * a trial decode of every frame. The header and index helpers report a problem by throwing, which
 * DecodeVideoClip turns into its false return and error text. DecodeVideoFrame reports by return
 * value instead, as it is also called on its own, outside that try block.
 */
#include "engine/video/video_clip.hpp"

#include <array>

#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

constexpr std::string_view kMagic = "BVCL";
constexpr size_t kHeaderBytes = 24;
constexpr size_t kIndexEntryBytes = 8;

// Lowest byte first, whatever the host's byte order: 300 is written as 2C 01 00 00.
void PutU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// Starts from the highest byte, so 2C 01 00 00 builds up as 0, 0, 1, then 1 * 256 + 44 = 300. The
// cast to uint8_t keeps a char of 128 or more from sign-extending over the upper bits. Four bytes
// must exist from `at` on; the callers check the size first.
uint32_t GetU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// Thrown inside DecodeVideoClip with what is wrong; the file's name is put in front.
struct ClipProblem {
    std::string what;
};

[[noreturn]] void Fail(std::string what) {
    throw ClipProblem{std::move(what)};
}

// Compares as unsigned, so a stored FF FF FF FF counts as 4294967295 and is refused rather than
// becoming -1. Both limits are themselves allowed, and `low` must not be negative.
int ReadBounded(std::string_view bytes, size_t at, const char* field, int low, int high) {
    const uint32_t value = GetU32(bytes, at);
    if (value < static_cast<uint32_t>(low) || value > static_cast<uint32_t>(high)) {
        Fail(std::string(field) + " " + std::to_string(value) + " is not from " +
             std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<int>(value);
}

std::vector<VideoFrameSpan> ReadIndex(std::string_view bytes, int count) {
    const size_t indexEnd = kHeaderBytes + kIndexEntryBytes * static_cast<size_t>(count);
    if (bytes.size() < indexEnd) {
        Fail("the file ends at byte " + std::to_string(bytes.size()) + ", inside the index of " +
             std::to_string(count) + " frames (which ends at byte " + std::to_string(indexEnd) +
             ")");
    }
    std::vector<VideoFrameSpan> frames(static_cast<size_t>(count));
    // The lowest offset the next frame may have. With two frames the index ends at 24 + 8 * 2 =
    // 40; if the first frame starts there and is 100 bytes long, the second may start at 140 or
    // later. Gaps pass, overlaps do not.
    size_t earliest = indexEnd;
    for (size_t i = 0; i < frames.size(); ++i) {
        VideoFrameSpan& span = frames[i];
        span.offset = GetU32(bytes, kHeaderBytes + kIndexEntryBytes * i);
        span.length = GetU32(bytes, kHeaderBytes + kIndexEntryBytes * i + 4);
        const std::string where = "frame " + std::to_string(i) + ": bytes " +
                                  std::to_string(span.offset) + " + " + std::to_string(span.length);
        if (span.length == 0) Fail(where + ": the frame is empty");
        if (span.offset < earliest) {
            Fail(where + " begin before byte " + std::to_string(earliest) +
                 (i == 0 ? " (the end of the index)" : " (the end of the frame before)"));
        }
        // Added in 64 bits: offset 4294967295 with length 2 would wrap to 1 in 32 bits and pass.
        if (static_cast<uint64_t>(span.offset) + span.length > bytes.size()) {
            Fail(where + " run past the end of the file at byte " + std::to_string(bytes.size()));
        }
        earliest = span.offset + span.length;
    }
    return frames;
}

}  // namespace

std::string EncodeVideoClip(int width, int height, int fps, const std::vector<std::string>& jpegs) {
    std::string out(kMagic);
    PutU32(out, kVideoClipVersion);
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    PutU32(out, static_cast<uint32_t>(fps));
    PutU32(out, static_cast<uint32_t>(jpegs.size()));
    // Frames lie back to back after the index: JPEGs of 100 and 50 bytes get the entries (40, 100)
    // and (140, 50).
    size_t offset = kHeaderBytes + kIndexEntryBytes * jpegs.size();
    for (const std::string& jpeg : jpegs) {
        PutU32(out, static_cast<uint32_t>(offset));
        PutU32(out, static_cast<uint32_t>(jpeg.size()));
        offset += jpeg.size();
    }
    for (const std::string& jpeg : jpegs) out += jpeg;
    return out;
}

bool DecodeVideoClip(std::string bytes, const std::string& file, VideoClip& out,
                     std::string& error) {
    VideoClip clip;
    try {
        // Has to come first, since the header reads below reach up to byte 20 + 4 = 24.
        if (bytes.size() < kHeaderBytes) {
            Fail("the file is " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                 std::to_string(kHeaderBytes) + "-byte header of a video clip");
        }
        if (std::string_view(bytes).substr(0, kMagic.size()) != kMagic) {
            Fail("not a video clip (it does not begin with \"BVCL\")");
        }
        const uint32_t version = GetU32(bytes, 4);
        if (version != kVideoClipVersion) {
            Fail("version " + std::to_string(version) + " is not " +
                 std::to_string(kVideoClipVersion) + ", the version this engine reads");
        }
        clip.width = ReadBounded(bytes, 8, "width", 1, kMaxVideoSide);
        clip.height = ReadBounded(bytes, 12, "height", 1, kMaxVideoSide);
        clip.fps = ReadBounded(bytes, 16, "frames a second", 1, kMaxVideoFps);
        const int count = ReadBounded(bytes, 20, "frame count", 1, kMaxVideoFrames);
        clip.frames = ReadIndex(bytes, count);
        // The spans hold offsets, not pointers, so they survive the move. It must happen before
        // the loop, where DecodeVideoFrame reads the JPEGs out of clip.bytes.
        clip.bytes = std::move(bytes);
        AtlasImage pixels;
        for (int i = 0; i < count; ++i) {
            std::string why;
            if (!DecodeVideoFrame(clip, i, pixels, why)) Fail(why);
        }
    } catch (const ClipProblem& problem) {
        error = QuotedPath(file) + ": " + problem.what;
        return false;
    }
    out = std::move(clip);
    return true;
}

bool LoadVideoClip(const std::filesystem::path& file, VideoClip& out, std::string& error) {
    std::string bytes;
    if (const std::error_code failed = ReadWholeFile(file, kMaxVideoClipBytes, bytes)) {
        error = QuotedPath(file) + ": cannot be read (" + failed.message() + ")";
        return false;
    }
    return DecodeVideoClip(std::move(bytes), file.string(), out, error);
}

// `frame` must be from 0 to FrameCount() - 1, as Jpeg indexes with it directly. `out` changes only
// on success.
bool DecodeVideoFrame(const VideoClip& clip, int frame, AtlasImage& out, std::string& error) {
    std::string why;
    AtlasImage pixels;
    // Without the JPEG start marker the decoder is not called, so `why` stays empty and the
    // message has no bracketed reason.
    if (!clip.Jpeg(frame).starts_with("\xff\xd8") ||
        !DecodeImageBytes(clip.Jpeg(frame), 4, pixels, why)) {
        error = "frame " + std::to_string(frame) + ": not a JPEG image" +
                (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    if (pixels.width != clip.width || pixels.height != clip.height) {
        error = "frame " + std::to_string(frame) + ": the JPEG is " + std::to_string(pixels.width) +
                "x" + std::to_string(pixels.height) + " where the clip is " +
                std::to_string(clip.width) + "x" + std::to_string(clip.height);
        return false;
    }
    out = std::move(pixels);
    return true;
}

}  // namespace engine
