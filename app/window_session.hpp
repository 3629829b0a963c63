#pragma once
// The game in a desktop window: frames at the display's pace (vsync) with the steady clock's
// frame times, the mouse as the finger, or the bot playing as a demo (its moments printed as
// in the headless timeline). Ends when the window is closed, Escape is pressed or --seconds
// of the game scene have passed; the engine's quit moment (which saves the settings) is the
// caller's. Or a replay played back in the window, frame for frame.

#include <filesystem>
#include <functional>
#include <future>
#include <iosfwd>

#include "app/startup_report.hpp"
#include "engine/core/engine.hpp"
#include "engine/gpu/gpu_surface.hpp"
#include "engine/render/ui_pass.hpp"
#include "engine/replay/replay_file.hpp"
#include "engine/replay/replay_recorder.hpp"
#include "tools/bot/bot.hpp"

namespace app {

struct WindowSessionOptions {
    std::filesystem::path contentDir;  // the built models and interface atlases
    bool bot = false;
    bot::BotOptions botOptions{};  // how the bot plays
    // Stop after this long in the game scene (the splash not counted); 0: no limit.
    double maxSeconds = 0;
    bool frameReport = false;
    std::filesystem::path screenshotDir{};  // F12's pictures
    // Marked through the renderer and the boot scene, printed at the first frame; null: none.
    StartupReport* startup = nullptr;
    // The interface atlases being read on a worker; null: read when the renderer is made.
    std::future<engine::UiAtlasFiles>* atlases = nullptr;
    // Runs once the first frame is on screen: what the splash does not need (the sound
    // output) is set up then rather than before it.
    std::function<void()> afterFirstFrame;
    // Records the window's frames (null: none).
    engine::ReplayRecorder* recorder = nullptr;
    // Plays this replay back instead of a game (null: a game): its frames at its own frame
    // times, its pointer (the mouse does not steer), focus, screen and real clock, and the
    // test ad overlay only when its run had it; the verdict is written to `out` as a headless
    // playback writes it, and the session's result is whether the playback was exact.
    const engine::Replay* replay = nullptr;
};

// Boots the engine (start-up hooks, scene 0) and runs it in `window` until it ends; false
// when the renderer cannot be made or the boot scene does not load (or a replay played back
// does not match).
bool RunWindowSession(engine::Engine& engine, engine::GpuSurface& window,
                      const WindowSessionOptions& options, std::ostream& out);

}  // namespace app
