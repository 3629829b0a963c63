#pragma once
// What the page's test hook (web_hooks.cpp) reads of the running web app.

#include "app/frame_report.hpp"
#include "engine/bootstrap/frame_driver.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/dynamic_resolution.hpp"

namespace app {

struct WebHookView {
    engine::Engine* engine = nullptr;
    engine::GpuSurface* surface = nullptr;
    engine::FrameDriver* frames = nullptr;
    const FrameTimes* intervals = nullptr;
    const FrameTimes* work = nullptr;
    // What picks the world's resolution; null when the page fixed it.
    const engine::DynamicResolution* resolution = nullptr;
    bool hidden = false;
};

// The running app, or null before main() made it.
const WebHookView* CurrentWebApp();

}  // namespace app
