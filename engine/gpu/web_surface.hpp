#pragma once
// A browser page's canvas with a WebGL 2 context (OpenGL ES 3.0 to the renderer), through
// Emscripten's <emscripten/html5.h>.
//
// The canvas's drawing buffer follows its CSS size times the device pixel ratio (capped, so a
// phone of ratio 3 does not shade nine pixels for every one it shows): Size() is that buffer,
// checked on every poll. PollEvents reports:
//   - the first finger on the canvas as the pointer (pressed, moved, released; a second finger
//     is ignored while the first one is down; a cancelled touch is a release where it was);
//   - the mouse's left button and moves, for desktop browsers (a touch screen's emulated
//     mouse events never come, as the touch handlers take the touches);
//   - the page becoming hidden or shown (visibilitychange), and being left (pagehide), as
//     Iconified and Restored: a page in the background is a phone app in the background.
// Hidden and pagehide are urgent (the browser may stop the page before the next animation
// frame), so the surface also calls the urgent-event callback from inside those handlers.

#include <functional>
#include <string>

#include "engine/gpu/gpu_surface.hpp"

namespace engine {

struct WebCanvasOptions {
    std::string selector = "#canvas";  // the canvas element
    double maxPixelRatio = 2;          // device pixels per CSS pixel at most
};

class WebSurface : public GpuSurface {
  public:
    // Called inside the browser's handler for events that cannot wait for the next frame.
    virtual void SetUrgentEventHandler(std::function<void()> handler) = 0;
    // Whether the page is hidden now.
    virtual bool Hidden() const = 0;
    // The device pixels per CSS pixel at most from the next poll on (WebCanvasOptions'
    // maxPixelRatio at first), and the drawing buffer's ratio now.
    virtual void SetMaxPixelRatio(double ratio) = 0;
    virtual double PixelRatio() const = 0;
};

// The context is current before this returns; NoContext when the browser has no WebGL 2.
SurfaceResult CreateWebSurface(const WebCanvasOptions& options = {});

}  // namespace engine
