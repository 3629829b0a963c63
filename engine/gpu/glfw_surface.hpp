#pragma once
// A desktop window through GLFW 3.3 (Debian libglfw3-dev) with an OpenGL ES 3.0 context made
// through EGL, so that the window runs the same GL as the headless surface and the browser.
//
// PollEvents reports focus, iconify, resize (the new framebuffer size), the close button,
// the left mouse button and the cursor (in framebuffer pixels, which differ from the
// window's screen coordinates on a high-density display), Escape and F12.

#include <string>

#include "engine/gpu/gpu_surface.hpp"

namespace engine {

struct WindowOptions {
    std::string title = "Brovik";
    SurfaceSize size{540, 960};  // screen coordinates of the window's drawable area
    bool vsync = true;           // Present waits for the display's refresh
    bool resizable = true;
};

// The window is shown and its context current before this returns. Without a display to
// open a window on the error is NoDisplay, with a one-line message saying so.
SurfaceResult CreateWindowSurface(const WindowOptions& options);

}  // namespace engine
