#pragma once
// A surface the renderer draws into: a window on a desktop or phone, or an offscreen target
// for headless runs and tests. One backend per file (headless_surface.cpp, the desktop
// window in glfw_surface.cpp); the renderer only sees this interface and the GL context it
// makes current.
//
// The app drives a frame as: PollEvents, the engine's Step, the renderer's DrawFrame with
// Size(), then Present. Everything happens on the thread that created the surface.

#include <memory>
#include <string>
#include <vector>

#include "engine/gpu/image.hpp"

namespace engine {

struct SurfaceSize {
    int width = 0;
    int height = 0;

    friend bool operator==(SurfaceSize, SurfaceSize) = default;
};

// What the platform tells the app about its window. Headless surfaces send none.
enum class SurfaceEventKind {
    FocusGained,
    FocusLost,
    Iconified,
    Restored,
    Resized,
    CloseRequested,
    // The primary button (the mouse's left one, or the first finger) and its moves.
    PointerPressed,
    PointerMoved,
    PointerReleased,
    KeyPressed
};

// The keys a window reports; others are not passed on.
enum class SurfaceKey { Escape, F12 };

struct SurfaceEvent {
    SurfaceEventKind kind;
    SurfaceSize size{};  // the new size, for Resized
    // Pointer events: where, in pixels of Size() from the top-left corner.
    Vec2 position{0, 0};
    SurfaceKey key = SurfaceKey::Escape;  // for KeyPressed
};

class GpuSurface {
  public:
    virtual ~GpuSurface() = default;
    GpuSurface(const GpuSurface&) = delete;
    GpuSurface& operator=(const GpuSurface&) = delete;

    // Pixels of the default framebuffer the renderer draws into.
    virtual SurfaceSize Size() const = 0;
    // Makes this surface's GL context current on the calling thread; false (with the reason
    // logged) when the platform refuses.
    virtual bool MakeCurrent() = 0;
    // Shows the finished frame (a swap); a no-op offscreen.
    virtual void Present() = 0;
    // Appends the platform events that arrived since the last call.
    virtual void PollEvents(std::vector<SurfaceEvent>& out) = 0;
    // "OpenGL ES 3.2 Mesa 22.3.6, llvmpipe (LLVM 15)": the context's version and renderer.
    std::string Describe() const;

    // The default framebuffer as it stands now, top row first. Read before Present: after a
    // swap its contents are undefined.
    PixelImage ReadPixels() const;

  protected:
    GpuSurface() = default;
};

// Why a surface could not be made. NoDisplay means there is no GPU or EGL at all here (tests
// skip on it); every other failure is a real fault.
enum class SurfaceError { None, NoDisplay, NoConfig, NoContext, NoSurface };

struct SurfaceResult {
    std::unique_ptr<GpuSurface> surface;
    SurfaceError error = SurfaceError::None;
    std::string message;  // what failed and what to install or check

    explicit operator bool() const { return surface != nullptr; }
};

}  // namespace engine
