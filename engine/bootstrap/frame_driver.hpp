#pragma once
// One frame of a running app, on any surface: the window's events, the engine's step, the
// draw into a letterboxed viewport and the present. The desktop loop calls RunFrame after
// each vsync with the steady clock's frame time; a browser's animation-frame callback can
// call the same function later. Headless runs, whose frames a HeadlessRunner steps, use the
// parts (HandleEvents, Draw, Present) around the runner's step.
//
//   FrameDriver frames(engine, *surface, *renderer, {.screenshotDir = dataDir});
//   while (!frames.QuitRequested()) frames.RunFrame(SecondsSinceLastFrame());
//   engine.SendQuit();                            // the settings are flushed here
//
// The game's screen is the viewport: Input's screen size follows it every frame, and the
// mouse (MousePointer) maps window pixels into it. Losing focus or being iconified is a
// focus loss for the engine (the settings are flushed then, as on a phone sent to the
// background); while iconified no frame is stepped or drawn. The close button and Escape
// ask to quit; F12 saves the next drawn frame as a PNG in the screenshot folder.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "engine/gpu/gpu_surface.hpp"
#include "engine/gpu/letterbox_pass.hpp"
#include "engine/input/mouse_pointer.hpp"

namespace engine {

class Engine;
class Renderer;

struct FrameDriverOptions {
    // The game's aspect ratio: a portrait phone's 9:16.
    int aspectWidth = 9;
    int aspectHeight = 16;
    // Whether a surface taller than that is filled whole, as a phone taller than 9:16 shows the
    // game (the interface keeps its width, the camera its vertical view); a wider one keeps
    // its bars either way.
    bool fillTallerSurfaces = false;
    // Whether the mouse is the engine's pointer (a bot playing in the window brings its own).
    bool mouseIsPointer = true;
    // Where F12's screenshots go (screenshot-001.png, ...); empty: F12 does nothing.
    std::filesystem::path screenshotDir{};
    // Where the saved screenshots are announced; null: nowhere.
    std::ostream* out = nullptr;
};

class FrameDriver {
  public:
    FrameDriver(Engine& engine, GpuSurface& surface, Renderer& renderer,
                FrameDriverOptions options = {});
    // Gives Input its built-in pointer back if the mouse was it.
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // One whole frame; `frameTime` is the seconds since the last one. Nothing is stepped
    // or drawn while the window is iconified or once quitting has been asked for: false
    // then (the caller may wait a little instead of spinning).
    bool RunFrame(float frameTime);
    // Seconds the last RunFrame took until its picture was ready (before the swap, which
    // waits for the display with vsync).
    double LastWorkSeconds() const { return lastWorkSeconds_; }

    // The window's events since the last call, handed on to the engine.
    void HandleEvents();
    // Draws the engine's scenes into the viewport and blacks out the bars; a screenshot
    // asked for is saved here, before Present. False after a GL error (logged).
    bool Draw();
    void Present() { surface_.Present(); }

    bool QuitRequested() const { return quitRequested_; }
    bool Iconified() const { return iconified_; }
    // The viewport of the last frame, in pixels from the surface's bottom-left corner.
    PixelRect Viewport() const { return viewport_; }
    MousePointer& Mouse() { return mouse_; }
    Renderer& GetRenderer() { return renderer_; }

    // The picture of the last Draw, the whole surface (bars included). Call before Present.
    PixelImage ReadFrame() const { return surface_.ReadPixels(); }
    // Saves it as a PNG; false with `error` naming the file when it cannot be written.
    bool SaveFrame(const std::filesystem::path& file, std::string& error) const;

  private:
    void Handle(const SurfaceEvent& event);
    void FitViewport();
    void SaveScreenshot();

    Engine& engine_;
    GpuSurface& surface_;
    Renderer& renderer_;
    FrameDriverOptions options_;
    MousePointer mouse_;
    LetterboxPass letterbox_;
    PixelRect viewport_;
    std::vector<SurfaceEvent> events_;
    bool quitRequested_ = false;
    bool iconified_ = false;
    bool screenshotAsked_ = false;
    double lastWorkSeconds_ = 0;
};

// The first screenshot-NNN.png in `folder` that does not exist yet.
std::filesystem::path NextScreenshotFile(const std::filesystem::path& folder);

}  // namespace engine
