/*
 * Opens a GLFW window with an OpenGL ES context and turns GLFW's callbacks into a queue of
 * SurfaceEvents. CreateWindowSurface checks the size and the display, starts GLFW, makes the
 * window and wraps it in a GlfwSurface, which from then on owns both the window and GLFW's running
 * state. The callbacks find their surface through the window's user pointer and add to its pending
 * list, which PollEvents hands over in order of arrival. Error texts reach the failure messages
 * through one string shared by the whole process.
 */
#include "engine/gpu/glfw_surface.hpp"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/log/log.hpp"

namespace engine {

namespace {

// GLFW reports errors through a callback; the last one explains a failed call.
std::string& LastGlfwError() {
    static std::string text;
    return text;
}

// The text is copied because GLFW's pointer is only good until the callback returns. A null cannot
// be assigned to a std::string, hence the fallback.
void NoteGlfwError(int /*code*/, const char* description) {
    LastGlfwError() = description ? description : "unknown GLFW error";
}

// A variable that is set but empty counts as missing; either of the two is enough.
bool HasDisplayVariable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

class GlfwSurface final : public GpuSurface {
  public:
    explicit GlfwSurface(GLFWwindow* window) : window_(window) {
        // GLFW takes plain function pointers, so the lambdas below cannot capture `this` and fetch
        // it from the user pointer instead. The surface must therefore stay at one address while
        // the window lives, and the pointer is set before the first callback is installed.
        glfwSetWindowUserPointer(window_, this);
        glfwSetWindowFocusCallback(window_, [](GLFWwindow* w, int focused) {
            Of(w).Push({focused ? SurfaceEventKind::FocusGained : SurfaceEventKind::FocusLost});
        });
        glfwSetWindowIconifyCallback(window_, [](GLFWwindow* w, int iconified) {
            Of(w).Push({iconified ? SurfaceEventKind::Iconified : SurfaceEventKind::Restored});
        });
        glfwSetFramebufferSizeCallback(window_, [](GLFWwindow* w, int width, int height) {
            Of(w).Push({SurfaceEventKind::Resized, {width, height}});
        });
        glfwSetWindowCloseCallback(window_, [](GLFWwindow* w) {
            // The app decides when to close (after its quit moment), so the flag is cleared.
            glfwSetWindowShouldClose(w, GLFW_FALSE);
            Of(w).Push({SurfaceEventKind::CloseRequested});
        });
        glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
            if (button != GLFW_MOUSE_BUTTON_LEFT) return;
            GlfwSurface& s = Of(w);
            // The button callback carries no position, so the cursor is asked for here.
            s.Push({action == GLFW_PRESS ? SurfaceEventKind::PointerPressed
                                         : SurfaceEventKind::PointerReleased,
                    {},
                    s.CursorInPixels()});
        });
        glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double x, double y) {
            GlfwSurface& s = Of(w);
            s.Push({SurfaceEventKind::PointerMoved, {}, s.ToPixels(x, y)});
        });
        glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int) {
            // Key repeats and releases are dropped, so holding a key down gives one event.
            if (action != GLFW_PRESS) return;
            if (key == GLFW_KEY_ESCAPE)
                Of(w).Push({SurfaceEventKind::KeyPressed, {}, {}, SurfaceKey::Escape});
            if (key == GLFW_KEY_F12)
                Of(w).Push({SurfaceEventKind::KeyPressed, {}, {}, SurfaceKey::F12});
        });
    }
    ~GlfwSurface() override {
        // This destroys the GL context too, so GL objects made in it have to be deleted before the
        // surface goes.
        glfwDestroyWindow(window_);
        glfwTerminate();
    }

    SurfaceSize Size() const override {
        SurfaceSize size;
        glfwGetFramebufferSize(window_, &size.width, &size.height);
        return size;
    }
    bool MakeCurrent() override {
        glfwMakeContextCurrent(window_);
        // glfwMakeContextCurrent returns nothing; comparing the current context is how a refusal
        // shows.
        if (glfwGetCurrentContext() == window_) return true;
        Log::Error("window: the GL context cannot be made current (" + LastGlfwError() + ")");
        return false;
    }
    void Present() override { glfwSwapBuffers(window_); }
    void PollEvents(std::vector<SurfaceEvent>& out) override {
        // Callbacks run inside this call and fill pending_, so the list is copied out after it.
        // Events pushed between two polls wait there as well.
        glfwPollEvents();
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }

  private:
    static GlfwSurface& Of(GLFWwindow* window) {
        return *static_cast<GlfwSurface*>(glfwGetWindowUserPointer(window));
    }
    void Push(SurfaceEvent event) { pending_.push_back(event); }

    // Screen coordinates of the window to pixels of its framebuffer.
    Vec2 ToPixels(double x, double y) const {
        // The scale is taken afresh for each event, as it can change when the window is resized or
        // moved to another monitor. A 540x960 window with a 1080x1920 framebuffer scales by 2, so
        // the cursor at (100, 200) becomes (200, 400). A side of 0 falls back to a scale of 1
        // rather than dividing by zero.
        int windowWidth = 0, windowHeight = 0;
        glfwGetWindowSize(window_, &windowWidth, &windowHeight);
        const SurfaceSize pixels = Size();
        const double sx = windowWidth > 0 ? static_cast<double>(pixels.width) / windowWidth : 1;
        const double sy = windowHeight > 0 ? static_cast<double>(pixels.height) / windowHeight : 1;
        return {static_cast<float>(x * sx), static_cast<float>(y * sy)};
    }
    Vec2 CursorInPixels() const {
        double x = 0, y = 0;
        glfwGetCursorPos(window_, &x, &y);
        return ToPixels(x, y);
    }

    GLFWwindow* window_;
    std::vector<SurfaceEvent> pending_;
};

SurfaceResult Fail(SurfaceError error, std::string message) {
    SurfaceResult result;
    result.error = error;
    result.message = "window: " + std::move(message);
    return result;
}

}  // namespace

SurfaceResult CreateWindowSurface(const WindowOptions& options) {
    if (options.size.width <= 0 || options.size.height <= 0) {
        return Fail(SurfaceError::NoSurface, "size " + std::to_string(options.size.width) + "x" +
                                                 std::to_string(options.size.height) +
                                                 " is not a window size");
    }
    // GLFW allows this before glfwInit, and it must come first for the reason of a failed start to
    // be caught.
    glfwSetErrorCallback(NoteGlfwError);
    if (!HasDisplayVariable()) {
        return Fail(SurfaceError::NoDisplay,
                    "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    if (!glfwInit()) {
        return Fail(SurfaceError::NoDisplay,
                    "no display to open a window on (" + LastGlfwError() + ")");
    }
    // Hints stay set from one window to the next, so they are reset before these are applied.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_RESIZABLE, options.resizable ? GLFW_TRUE : GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(options.size.width, options.size.height,
                                          options.title.c_str(), nullptr, nullptr);
    if (!window) {
        // Copied before glfwTerminate, which could report an error of its own and overwrite the
        // text.
        std::string why = LastGlfwError();
        glfwTerminate();
        return Fail(SurfaceError::NoContext,
                    "no window with an OpenGL ES 3.0 context through EGL (" + why +
                        "; is libegl-mesa0 installed?)");
    }
    SurfaceResult result;
    result.surface = std::make_unique<GlfwSurface>(window);
    if (!result.surface->MakeCurrent()) {
        // Runs the destructor, which closes the window and shuts GLFW down.
        result.surface.reset();
        return Fail(SurfaceError::NoContext, "the new context cannot be made current");
    }
    // The swap interval applies to the current context, so this has to follow MakeCurrent. An
    // interval of 1 waits for one refresh per swap, 0 for none.
    glfwSwapInterval(options.vsync ? 1 : 0);
    return result;
}

}  // namespace engine
