#pragma once
// A video clip as the content holds it: JPEG frames of one size behind a small index, so that
// the same few lines decode it on a desktop and in a browser (the interface's image decoder,
// DecodeImageBytes; no codec library).
//
//   offset  size  field (little-endian)
//        0     4  magic "BVCL"
//        4     4  version, kVideoClipVersion
//        8     4  width in pixels, 1 to kMaxVideoSide
//       12     4  height in pixels, 1 to kMaxVideoSide
//       16     4  frames a second, 1 to kMaxVideoFps
//       20     4  frame count, 1 to kMaxVideoFrames
//       24   8 n  per frame: the offset of its JPEG from the file's start, and its length
//   then the JPEG data, the frames in order, each wholly after the index and before the end,
//   none overlapping the next.
//
// A clip that loads is whole: the index is checked against the file and every frame decodes
// to the clip's size, so playing it never meets a broken frame.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/atlas_image.hpp"

namespace engine {

inline constexpr uint32_t kVideoClipVersion = 1;
inline constexpr int kMaxVideoSide = 2048;
inline constexpr int kMaxVideoFps = 120;
inline constexpr int kMaxVideoFrames = 10000;
// No clip file is larger (the game's previews are about 100 KB each).
inline constexpr size_t kMaxVideoClipBytes = 64u << 20;

struct VideoFrameSpan {
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct VideoClip {
    int width = 0;
    int height = 0;
    int fps = 0;
    std::vector<VideoFrameSpan> frames;
    std::string bytes;  // the whole file

    int FrameCount() const { return static_cast<int>(frames.size()); }
    double Seconds() const { return static_cast<double>(frames.size()) / fps; }
    std::string_view Jpeg(int frame) const {
        const VideoFrameSpan& span = frames[static_cast<size_t>(frame)];
        return std::string_view(bytes).substr(span.offset, span.length);
    }
};

// The clip file for JPEG frames of `width` x `height` at `fps`, in order.
std::string EncodeVideoClip(int width, int height, int fps, const std::vector<std::string>& jpegs);

// Reads a clip from `bytes` (the file's contents, named `file` in errors). False, with `error`
// naming the file, the field or frame and what is wrong with it, for anything but a whole clip;
// `out` is then left as it was.
bool DecodeVideoClip(std::string bytes, const std::string& file, VideoClip& out,
                     std::string& error);
// The same for a file, read through the capped reader (at most kMaxVideoClipBytes).
bool LoadVideoClip(const std::filesystem::path& file, VideoClip& out, std::string& error);

// Frame `frame` of `clip` as four-channel pixels, top row first. False with `error` when the
// JPEG does not decode to the clip's size (never for a clip that loaded).
bool DecodeVideoFrame(const VideoClip& clip, int frame, AtlasImage& out, std::string& error);

}  // namespace engine
