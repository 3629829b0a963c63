// Built by the web toolchain to prove that the video clips decode there as on a desktop: the
// clip file given (read here through Node's file system: the engine's file helpers are POSIX
// and not built for the web) decodes whole, each of its frames checked, and the sum of one
// frame's bytes is printed, which the caller compares with the desktop's.
//
//   video_smoke CLIP FRAME

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>

#include "engine/video/video_clip.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: video_smoke CLIP FRAME\n");
        return 2;
    }
    engine::VideoClip clip;
    std::string error;
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!engine::DecodeVideoClip(std::move(bytes), argv[1], clip, error)) {
        std::fprintf(stderr, "video smoke: %s\n", error.c_str());
        return 1;
    }
    engine::AtlasImage frame;
    if (!engine::DecodeVideoFrame(clip, std::atoi(argv[2]), frame, error)) {
        std::fprintf(stderr, "video smoke: %s\n", error.c_str());
        return 1;
    }
    const unsigned long sum = std::accumulate(frame.pixels.begin(), frame.pixels.end(), 0ul);
    std::printf("%dx%d %d fps %d frames; frame %s sums to %lu\n", clip.width, clip.height, clip.fps,
                clip.FrameCount(), argv[2], sum);
    return 0;
}
