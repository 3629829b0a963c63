/*
 * Makes an OpenGL ES context that draws into an EGL pbuffer, with no window system.
 * CreateHeadlessSurface goes step by step: display, config, API, context, pbuffer, then making the
 * context current; each step needs the results of those before it, and the first failure ends the
 * run with its own SurfaceError. HeadlessSurface then owns the context and the pbuffer but not the
 * display. Its size is fixed at creation, and Present and PollEvents do nothing.
 */
#include "engine/gpu/headless_surface.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <string>

#include "engine/log/log.hpp"

namespace engine {

namespace {

// eglGetError also resets the stored error, so a second call in a row would not repeat the code.
// The buffer has room for the longest result: "0x", eight hex digits and the closing zero.
std::string EglErrorText() {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("EGL error ") + code;
}

class HeadlessSurface final : public GpuSurface {
  public:
    HeadlessSurface(EGLDisplay display, EGLContext context, EGLSurface surface, SurfaceSize size)
        : display_(display), context_(context), surface_(surface), size_(size) {}
    ~HeadlessSurface() override {
        // EGL puts off destroying a context or surface that is still current, so both are released
        // from this thread first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display_, surface_);
        eglDestroyContext(display_, context_);
        // The display stays initialised: EGL displays are shared per process, and another
        // surface (a test after this one) would pay the start-up again.
    }

    SurfaceSize Size() const override { return size_; }
    bool MakeCurrent() override {
        // The pbuffer serves for both drawing and reading, which is what lets ReadPixels see the
        // rendered frame.
        if (eglMakeCurrent(display_, surface_, surface_, context_)) return true;
        Log::Error("headless surface: the GL context cannot be made current (" + EglErrorText() +
                   ")");
        return false;
    }
    void Present() override {}
    void PollEvents(std::vector<SurfaceEvent>&) override {}

  private:
    EGLDisplay display_;
    EGLContext context_;
    EGLSurface surface_;
    SurfaceSize size_;
};

SurfaceResult Fail(SurfaceError error, std::string message) {
    SurfaceResult result;
    result.error = error;
    result.message = "headless surface: " + std::move(message);
    return result;
}

// Returns an initialised display, or EGL_NO_DISPLAY with the reason in `why`. The extension is
// looked for before the entry point is fetched, so each missing piece gets its own message.
EGLDisplay OpenSurfacelessDisplay(std::string& why) {
    // Asking with EGL_NO_DISPLAY gives the client extensions, the ones known before any display is
    // open. An EGL without support for that query returns null.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions) {
        why = "EGL has no client extensions (is libegl1 with Mesa's libegl-mesa0 installed?)";
        return EGL_NO_DISPLAY;
    }
    if (std::string_view(extensions).find("EGL_MESA_platform_surfaceless") ==
        std::string_view::npos) {
        why = "EGL lacks EGL_MESA_platform_surfaceless (Mesa's EGL, libegl-mesa0, provides it)";
        return EGL_NO_DISPLAY;
    }
    // An extension function is not sure to be exported by the library, so its address is asked for
    // at run time.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        why = "EGL has no eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // The || skips eglInitialize when there is no display. Initialising a display that is already
    // initialised is allowed and has no further effect, so a later surface can come through here
    // again.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        why = "the surfaceless EGL display does not initialise (" + EglErrorText() +
              "; is a Mesa GL driver such as libgl1-mesa-dri installed?)";
        return EGL_NO_DISPLAY;
    }
    return display;
}

}  // namespace

SurfaceResult CreateHeadlessSurface(SurfaceSize size) {
    // Checked before EGL is touched, so a bad size is reported as NoSurface even on a machine with
    // no display.
    if (size.width <= 0 || size.height <= 0) {
        return Fail(SurfaceError::NoSurface, "size " + std::to_string(size.width) + "x" +
                                                 std::to_string(size.height) +
                                                 " is not a drawable size");
    }
    std::string why;
    EGLDisplay display = OpenSurfacelessDisplay(why);
    if (display == EGL_NO_DISPLAY) return Fail(SurfaceError::NoDisplay, why);

    // A list of name and value pairs closed by EGL_NONE. The sizes are minimums, so the config
    // found may have more bits than asked for.
    const EGLint configWanted[] = {EGL_SURFACE_TYPE,
                                   EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_ES3_BIT,
                                   EGL_RED_SIZE,
                                   8,
                                   EGL_GREEN_SIZE,
                                   8,
                                   EGL_BLUE_SIZE,
                                   8,
                                   EGL_ALPHA_SIZE,
                                   8,
                                   EGL_DEPTH_SIZE,
                                   24,
                                   EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no match is not an error to EGL: the call succeeds with a count of 0, so both are
    // tested.
    if (!eglChooseConfig(display, configWanted, &config, 1, &count) || count == 0) {
        return Fail(SurfaceError::NoConfig,
                    "no EGL config with an RGBA8 pbuffer, a 24-bit depth buffer and OpenGL ES 3");
    }
    // eglCreateContext makes a context for whichever API is bound on this thread, so this comes
    // before it.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        return Fail(SurfaceError::NoContext, "EGL cannot bind OpenGL ES (" + EglErrorText() + ")");
    }
    const EGLint contextWanted[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                    EGL_NONE};
    // The same config goes to the context and the pbuffer, which keeps the two compatible for
    // eglMakeCurrent.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextWanted);
    if (context == EGL_NO_CONTEXT) {
        return Fail(SurfaceError::NoContext, "no OpenGL ES 3.0 context (" + EglErrorText() + ")");
    }
    const EGLint surfaceWanted[] = {EGL_WIDTH, size.width, EGL_HEIGHT, size.height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceWanted);
    if (surface == EGL_NO_SURFACE) {
        eglDestroyContext(display, context);
        return Fail(SurfaceError::NoSurface, "no " + std::to_string(size.width) + "x" +
                                                 std::to_string(size.height) + " pbuffer (" +
                                                 EglErrorText() + ")");
    }
    SurfaceResult result;
    // From here the surface object owns the context and the pbuffer, and its destructor frees
    // them.
    result.surface = std::make_unique<HeadlessSurface>(display, context, surface, size);
    if (!result.surface->MakeCurrent()) {
        // The message needs only text, so the surface can be torn down before the failure is
        // returned.
        result.surface.reset();
        return Fail(SurfaceError::NoContext, "the new context cannot be made current");
    }
    return result;
}

}  // namespace engine
