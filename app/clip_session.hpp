#pragma once
// --record-clips: the game's own preview clips. The bot plays headless from a fresh start at
// 60 frames a second, drawn offscreen, and each clip the source file asks for is recorded
// from its stage (the first three stages show colour themes 0, 1 and 2): its frames drawn
// at the clip's size times `supersample` without the interface, averaged down to the clip's
// size, written as JPEG frames in a video clip (engine/video/video_clip.hpp) and loaded back.
//
//   {"seed": 3, "size": [144, 256], "supersample": 4, "fps": 12, "quality": 60,
//    "clips": [{"name": "CrossPromo/Meadow", "stage": 1, "from": 3, "seconds": 3.5}, ...]}
//
// "from" counts seconds of game time from the stage's first touch; a clip is written to
// <clip dir>/<name>.vclip.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/gpu/gpu_surface.hpp"
#include "engine/input/headless_runner.hpp"

namespace app {

struct ClipSource {
    std::string name;
    int stage = 1;
    double from = 0;
    double seconds = 0;
};

struct ClipRecording {
    uint64_t seed = 0;
    engine::SurfaceSize size{144, 256};
    int supersample = 4;
    int fps = 12;
    int quality = 60;
    std::vector<ClipSource> clips;
};

// Reads the source file; false with `error` naming the file, the field and the value.
bool ReadClipRecording(const std::filesystem::path& file, ClipRecording& out, std::string& error);

struct ClipSessionOptions {
    std::filesystem::path contentDir;  // the built models and atlases
    std::filesystem::path source;      // the clips to record
    std::filesystem::path clipDir;     // where the clips go
};

// Runs the booted engine until every clip is written; false (said on `out`) when the source
// is bad, GL cannot draw offscreen, a clip could not be written or the run ended before one
// was recorded.
bool RunClipSession(engine::HeadlessRunner& runner, const ClipSessionOptions& options,
                    std::ostream& out);

}  // namespace app
