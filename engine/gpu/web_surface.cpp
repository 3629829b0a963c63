/*
 * Browser callbacks turn touches, mouse input and page visibility into surface events and queue
 * them in one list. PollEvents first refits the drawing buffer, then hands that list over and
 * empties it, so input waits there between polls. Pointer positions are scaled by the same pixel
 * ratio that sizes the buffer, which keeps them in the units of Size(). When the page is hidden or
 * left, the urgent handler also runs at once, inside the browser's own callback. CreateWebSurface
 * makes the WebGL context first and then the surface, which owns that context and destroys it.
 */
#include "engine/gpu/web_surface.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/log/log.hpp"

namespace engine {

namespace {

// pagehide has no html5.h registration; this listener calls back into the surface. (EM_JS
// reads its parameter names from the text, so function pointers go by a type name.)
using PagehideCallback = void (*)(void*);
// clang-format off
EM_JS(void, BrovikListenForPagehide, (void* surface, PagehideCallback callback), {
    window.addEventListener(
        "pagehide", function() { wasmTable.get(callback)(surface); });
});
// clang-format on

class CanvasSurface final : public WebSurface {
  public:
    // The callbacks registered here receive this object's address, so the surface must stay where
    // it was built; CreateWebSurface keeps it on the heap for that reason.
    CanvasSurface(WebCanvasOptions options, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context)
        : options_(std::move(options)), context_(context) {
        const char* canvas = options_.selector.c_str();
        emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
        emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
        emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
        emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
        emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
        // Moves and the release are followed on the whole window, so a drag that leaves the
        // canvas still ends.
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
        emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
        BrovikListenForPagehide(this, OnPagehide);
        // A page opened in a background tab starts hidden with no Iconified event queued, so a
        // caller learns of it from Hidden(). The first change to visible then differs from hidden_
        // and gives Restored.
        EmscriptenVisibilityChangeEvent visibility{};
        if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) {
            hidden_ = visibility.hidden;
        }
        // Sizes the buffer before the first poll. PollEvents compares against this size, so the
        // first fit is not reported as Resized.
        FitDrawingBuffer();
    }
    ~CanvasSurface() override {
        // This takes off the callbacks registered through html5.h anywhere in the program, not
        // just the ones set by this surface.
        emscripten_html5_remove_all_event_listeners();
        emscripten_webgl_destroy_context(context_);
    }

    SurfaceSize Size() const override { return size_; }
    bool MakeCurrent() override {
        if (emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS) {
            return true;
        }
        Log::Error("canvas: the WebGL 2 context cannot be made current");
        return false;
    }
    // The browser shows the drawing buffer when the animation frame's callback returns.
    void Present() override {}
    // A Resized event goes behind the input already queued, because those positions were scaled
    // with the ratio in force before this refit.
    void PollEvents(std::vector<SurfaceEvent>& out) override {
        const SurfaceSize before = size_;
        FitDrawingBuffer();
        if (size_ != before) pending_.push_back({SurfaceEventKind::Resized, size_});
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    void SetUrgentEventHandler(std::function<void()> handler) override {
        urgent_ = std::move(handler);
    }
    bool Hidden() const override { return hidden_; }
    // FitDrawingBuffer clamps between 1 and this value, and std::clamp needs its bounds in order,
    // so a ratio below 1 is raised to 1.
    void SetMaxPixelRatio(double ratio) override { options_.maxPixelRatio = std::max(1.0, ratio); }
    double PixelRatio() const override { return ratio_; }

  private:
    static constexpr long kNoTouch = -1;

    // The drawing buffer at the canvas's CSS size times the (capped) pixel ratio.
    void FitDrawingBuffer() {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(options_.selector.c_str(), &cssWidth, &cssHeight);
        ratio_ = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, options_.maxPixelRatio);
        const SurfaceSize wanted{static_cast<int>(std::lround(cssWidth * ratio_)),
                                 static_cast<int>(std::lround(cssHeight * ratio_))};
        // A canvas without layout measures 0 and keeps its last buffer. Skipping an equal size
        // matters too: setting a canvas's size clears its contents, even when the numbers do not
        // change.
        if (wanted == size_ || wanted.width <= 0 || wanted.height <= 0) return;
        emscripten_set_canvas_element_size(options_.selector.c_str(), wanted.width, wanted.height);
        size_ = wanted;
    }

    // CSS pixels from the canvas's top-left corner to drawing-buffer pixels.
    Vec2 ToPixels(long x, long y) const {
        return {static_cast<float>(x * ratio_), static_cast<float>(y * ratio_)};
    }

    void Push(SurfaceEventKind kind, Vec2 at = {0, 0}) { pending_.push_back({kind, {}, at}); }

    // The handler is empty until SetUrgentEventHandler is called, and calling an empty
    // std::function throws.
    void Urgent() {
        if (urgent_) urgent_();
    }

    // Runs for all four touch events. The list also holds fingers that did not cause this event,
    // so unchanged ones are skipped. Touch end and touch cancel share the last branch, which frees
    // finger_ for the next touch start; a finger already resting on the canvas does not take over.
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* user) {
        auto& self = *static_cast<CanvasSurface*>(user);
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& t = event->touches[i];
            if (!t.isChanged) continue;
            const Vec2 at = self.ToPixels(t.targetX, t.targetY);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (self.finger_ != kNoTouch) continue;  // the first finger steers alone
                self.finger_ = t.identifier;
                self.Push(SurfaceEventKind::PointerPressed, at);
            } else if (t.identifier == self.finger_) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    self.Push(SurfaceEventKind::PointerMoved, at);
                } else {
                    self.finger_ = kNoTouch;
                    self.Push(SurfaceEventKind::PointerReleased, at);
                }
            }
        }
        return EM_TRUE;  // no scrolling, zooming or emulated mouse events
    }

    // Presses come from the canvas, while moves and releases come from the window. Moves are
    // queued with or without a button down, and return EM_FALSE so that the page keeps its own
    // handling of them.
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* user) {
        auto& self = *static_cast<CanvasSurface*>(user);
        if (self.finger_ != kNoTouch) return EM_FALSE;  // a finger is down: it is the pointer
        const Vec2 at = self.ToPixels(event->targetX, event->targetY);
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                if (event->button != 0) return EM_FALSE;
                self.mouseDown_ = true;
                self.Push(SurfaceEventKind::PointerPressed, at);
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEUP:
                // A release counts only after a press that began on the canvas, so clicks
                // elsewhere on the page produce no PointerReleased.
                if (event->button != 0 || !self.mouseDown_) return EM_FALSE;
                self.mouseDown_ = false;
                // The event's target here is the window, so targetX and targetY would not be
                // relative to the canvas as they are for a press.
                self.Push(SurfaceEventKind::PointerReleased, self.FromCanvas(*event));
                return EM_TRUE;
            default:
                self.Push(SurfaceEventKind::PointerMoved, self.FromCanvas(*event));
                return EM_FALSE;
        }
    }

    // Window events carry their position relative to the window; the canvas's own offset is
    // the difference between its client position and the first press's target position.
    Vec2 FromCanvas(const EmscriptenMouseEvent& event) const {
        // The origin is read anew for each event, so scrolling or a layout change between two
        // moves is taken into account. With the canvas 30 CSS pixels from the left and a ratio of
        // 2, clientX 130 becomes 200.
        double left = 0, top = 0;
        CanvasOrigin(left, top);
        return {static_cast<float>((event.clientX - left) * ratio_),
                static_cast<float>((event.clientY - top) * ratio_)};
    }
    void CanvasOrigin(double& left, double& top) const;

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* user) {
        auto& self = *static_cast<CanvasSurface*>(user);
        // pagehide may already have set hidden_; a visibilitychange that follows with the same
        // state then adds no second Iconified.
        if (static_cast<bool>(event->hidden) == self.hidden_) return EM_FALSE;
        self.hidden_ = event->hidden;
        self.Push(self.hidden_ ? SurfaceEventKind::Iconified : SurfaceEventKind::Restored);
        // The event is queued before this call, so a handler that polls the surface finds
        // Iconified in the list.
        if (self.hidden_) self.Urgent();
        return EM_FALSE;
    }

    // The urgent handler runs here even if the page was already hidden, so leaving a page can call
    // it twice, once from each event. It has to bear being repeated.
    static void OnPagehide(void* user) {
        auto& self = *static_cast<CanvasSurface*>(user);
        if (!self.hidden_) {
            self.hidden_ = true;
            self.Push(SurfaceEventKind::Iconified);
        }
        self.Urgent();
    }

    WebCanvasOptions options_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    SurfaceSize size_{};
    double ratio_ = 1;
    // Filled by the callbacks and drained by PollEvents; it grows for as long as nobody polls.
    std::vector<SurfaceEvent> pending_;
    std::function<void()> urgent_;
    // The browser's identifier of the touch acting as the pointer, or kNoTouch. While it is set,
    // mouse events are ignored.
    long finger_ = kNoTouch;
    bool mouseDown_ = false;
    bool hidden_ = false;
};

// clang-format off
EM_JS(void, BrovikCanvasOrigin, (const char* selector, double* left, double* top), {
    var box = document.querySelector(UTF8ToString(selector)).getBoundingClientRect();
    HEAPF64[left >> 3] = box.left;
    HEAPF64[top >> 3] = box.top;
});
// clang-format on

void CanvasSurface::CanvasOrigin(double& left, double& top) const {
    // JavaScript receives the two addresses in bytes and shifts them right by 3, since HEAPF64 is
    // indexed in doubles of 8 bytes.
    BrovikCanvasOrigin(options_.selector.c_str(), &left, &top);
}

// The result's surface stays unset, so a failure carries just the error and its message.
SurfaceResult Fail(SurfaceError error, std::string message) {
    SurfaceResult result;
    result.error = error;
    result.message = "canvas: " + std::move(message);
    return result;
}

}  // namespace

SurfaceResult CreateWebSurface(const WebCanvasOptions& options) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;  // the page behind never shows through
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    // The buffer's contents are not kept once the browser has shown them, so each frame must be
    // drawn in full and pixels read back before the frame's callback returns.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(options.selector.c_str(), &attributes);
    // Emscripten reports failure as zero or a negative result code, so both count as no context.
    if (context <= 0) {
        return Fail(SurfaceError::NoContext,
                    "this browser gives the canvas " + options.selector + " no WebGL 2 context");
    }
    SurfaceResult result;
    result.surface = std::make_unique<CanvasSurface>(options, context);
    if (!result.surface->MakeCurrent()) {
        // Destroying the surface also removes its html5.h callbacks and destroys the context, so
        // nothing else needs releasing here.
        result.surface.reset();
        return Fail(SurfaceError::NoContext, "the new WebGL 2 context cannot be made current");
    }
    return result;
}

}  // namespace engine
