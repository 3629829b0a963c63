#pragma once
// --screenshot: the game headless at 60 frames a second, drawn offscreen (the headless GL
// surface, no display needed) at the moments asked for, each picture a PNG:
//   DIR/shot-3.00.png, DIR/shot-12.50.png, ...
// and DIR/shots.json listing them with what framed each one (the game time and frame, the
// viewport, the camera's place, view and projection, the player's place, the draw calls), so
// that a reader can tell where a thing of the world lands in the picture. With `objects`,
// each shot also lists the active objects whose names begin with one of them:
//   "objects": [{"path": "/Canvas/Level Text", "position": [x, y, z], "scale": [x, y, z],
//                "rect": [left, top, width, height], "fillAmount": 1}, ...]
// with the world position and scale, and for an interface element its rectangle in the
// picture, in pixels from the picture's top-left corner (and an image's fill amount, and for a
// playing video player its clip and the frame on screen: "video": {"clip": ..., "frame": 3}).

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/gpu/gpu_surface.hpp"
#include "engine/input/headless_runner.hpp"

namespace app {

struct ScreenshotOptions {
    std::filesystem::path contentDir;  // the built models and interface atlases
    std::filesystem::path dir;
    std::vector<double> times;  // seconds of game time, ascending
    engine::SurfaceSize size{540, 960};
    bool bot = false;       // the bot plays; otherwise the title screen waits untouched
    bool careless = false;  // the bot plays carelessly, so that runs fail
    std::string player;     // the bot plays as this player profile (see --player)
    uint64_t seed = 0;      // of the profile's steering noise
    double maxSeconds = 0;  // as --seconds
    bool frameReport = false;
    std::vector<std::string> objects;  // name beginnings of the objects to list with each shot
};

// Runs the booted engine until the last picture is written; false when a picture could not
// be made (no GL, a write failed) or the run ended before one of the moments.
bool RunScreenshotSession(engine::HeadlessRunner& runner, const ScreenshotOptions& options,
                          std::ostream& out);

}  // namespace app
