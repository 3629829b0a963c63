/*
 * Runs the frames of an app on a surface: it polls the window's events, steps the engine, draws
 * into the fitted viewport and presents. Events mostly set flags or move the mouse pointer, and
 * RunFrame and Draw act on those afterwards. The viewport is fitted again on every poll, before
 * the events are handled, so input and drawing work with the same rectangle. A screenshot is taken
 * within Draw, once the bars are in place and before the picture is presented.
 */
#include "engine/bootstrap/frame_driver.hpp"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <system_error>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

FrameDriver::FrameDriver(Engine& engine, GpuSurface& surface, Renderer& renderer,
                         FrameDriverOptions options)
    : engine_(engine), surface_(surface), renderer_(renderer), options_(std::move(options)) {
    // Done once up front, so the mouse and Input know the viewport before the first poll.
    FitViewport();
    if (options_.mouseIsPointer) engine_.GetService<Input>().SetSource(&mouse_);
}

FrameDriver::~FrameDriver() {
    Input& input = engine_.GetService<Input>();
    // The mouse is a member and is about to be destroyed, so Input must not keep pointing at it. A
    // source that someone else has set since is left in place.
    if (&input.Source() == &mouse_) input.SetSource(nullptr);
}

bool FrameDriver::RunFrame(float frameTime) {
    const auto started = std::chrono::steady_clock::now();
    HandleEvents();
    // Tested after the events, since only a Restored event clears iconified_; returning before the
    // poll would leave the window iconified for good.
    if (quitRequested_ || iconified_) return false;
    engine_.Step(frameTime);
    Draw();
    lastWorkSeconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Present();
    return true;
}

void FrameDriver::HandleEvents() {
    // The vector is a member so that its memory is reused from frame to frame.
    events_.clear();
    surface_.PollEvents(events_);
    FitViewport();
    for (const SurfaceEvent& event : events_) Handle(event);
}

void FrameDriver::Handle(const SurfaceEvent& event) {
    Input& input = engine_.GetService<Input>();
    switch (event.kind) {
        case SurfaceEventKind::FocusGained:
            // Focus that arrives while the window is iconified is not passed on; Restored gives it
            // back later.
            if (!iconified_) input.SetFocus(true);
            break;
        case SurfaceEventKind::FocusLost:
            input.SetFocus(false);
            break;
        case SurfaceEventKind::Iconified:
            iconified_ = true;
            input.SetFocus(false);
            break;
        case SurfaceEventKind::Restored:
            iconified_ = false;
            input.SetFocus(true);
            break;
        case SurfaceEventKind::Resized:
            break;  // the viewport is fitted to Size() on every poll
        case SurfaceEventKind::CloseRequested:
            quitRequested_ = true;
            break;
        case SurfaceEventKind::PointerPressed:
            mouse_.Press(event.position);
            break;
        case SurfaceEventKind::PointerMoved:
            mouse_.MoveTo(event.position);
            break;
        case SurfaceEventKind::PointerReleased:
            mouse_.Release(event.position);
            break;
        case SurfaceEventKind::KeyPressed:
            if (event.key == SurfaceKey::Escape) quitRequested_ = true;
            if (event.key == SurfaceKey::F12) screenshotAsked_ = true;
            break;
    }
}

void FrameDriver::FitViewport() {
    const SurfaceSize size = surface_.Size();
    // Compares the two aspect ratios by cross-multiplying, which avoids rounding. For 1080x2400
    // against 9:16, 1080 * 16 = 17280 is less than 2400 * 9 = 21600, so the surface is taller.
    const bool taller = static_cast<long>(size.width) * options_.aspectHeight <
                        static_cast<long>(size.height) * options_.aspectWidth;
    const PixelRect fitted =
        options_.fillTallerSurfaces && taller
            ? PixelRect{0, 0, size.width, size.height}
            : Letterbox(size.width, size.height, options_.aspectWidth, options_.aspectHeight);
    if (fitted.width <= 0 || fitted.height <= 0) return;  // iconified windows have no pixels
    viewport_ = fitted;
    mouse_.SetViewport(viewport_, size.height);
    engine_.GetService<Input>().SetScreenSize(static_cast<float>(viewport_.width),
                                              static_cast<float>(viewport_.height));
}

bool FrameDriver::Draw() {
    const SurfaceSize size = surface_.Size();
    const SurfaceSize view{viewport_.width, viewport_.height};
    // Having nothing to draw on is not an error, and a screenshot asked for stays pending until a
    // frame is drawn.
    if (view.width <= 0 || view.height <= 0 || size.width <= 0 || size.height <= 0) return true;
    bool ok = renderer_.DrawFrame(engine_, view);
    // Apply stands first in the condition so that the bars are painted even when DrawFrame has
    // failed.
    ok = letterbox_.Apply(size, viewport_.x, viewport_.y, view) && ok;
    if (screenshotAsked_) SaveScreenshot();
    return ok;
}

bool FrameDriver::SaveFrame(const std::filesystem::path& file, std::string& error) const {
    return WritePng(ReadFrame(), file.string(), error);
}

void FrameDriver::SaveScreenshot() {
    // Cleared before anything can fail, so one key press makes one attempt and not one on every
    // frame.
    screenshotAsked_ = false;
    if (options_.screenshotDir.empty()) return;
    const std::filesystem::path file = NextScreenshotFile(options_.screenshotDir);
    std::string error;
    if (!SaveFrame(file, error)) {
        Log::Error("screenshot: " + error);
        return;
    }
    if (options_.out) *options_.out << "brovik: screenshot saved to " << file.string() << "\n";
}

std::filesystem::path NextScreenshotFile(const std::filesystem::path& folder) {
    std::error_code ignored;
    // Counting starts at 1 on each call, so gaps are filled: with 001 and 003 present the result
    // is 002. Three digits are only the minimum width, and 1000 is written in full. If the lookup
    // fails, exists gives false and the loop ends, which leaves the failure to show when the file
    // is written.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshot-%03d.png", n);
        std::filesystem::path file = folder / name;
        if (!std::filesystem::exists(file, ignored)) return file;
    }
}

}  // namespace engine
