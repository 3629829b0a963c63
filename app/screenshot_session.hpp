#pragma once
// --screenshot: the game headless at 60 frames a second, drawn offscreen (the headless GL
// surface, no display needed) at the moments asked for, each picture a PNG:
//   DIR/shot-3.00.png, DIR/shot-12.50.png, ...
// and DIR/shots.json listing them with what framed each one (the game time and frame, the
// viewport, the camera's place, view and projection, the player's place, the draw calls), so
// that a reader can tell where a thing of the world lands in the picture.

#include <filesystem>
#include <iosfwd>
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
    double maxSeconds = 0;  // as --seconds
    bool frameReport = false;
};

// Runs the booted engine until the last picture is written; false when a picture could not
// be made (no GL, a write failed) or the run ended before one of the moments.
bool RunScreenshotSession(engine::HeadlessRunner& runner, const ScreenshotOptions& options,
                          std::ostream& out);

}  // namespace app
