#include "engine/bootstrap/app_clocks.hpp"

#include <chrono>

#include "engine/core/engine.hpp"

namespace engine {

namespace {

// Seconds of the steady clock since the first call (the clocks are installed before the
// first frame, so this is time since start-up).
double MonotonicSeconds() {
    using Steady = std::chrono::steady_clock;
    static const Steady::time_point start = Steady::now();
    return std::chrono::duration<double>(Steady::now() - start).count();
}

}  // namespace

void InstallAppClocks(Engine& engine, AppFrames frames) {
    MonotonicSeconds();
    engine.SetOutsideClock(MonotonicSeconds);
    if (frames == AppFrames::Windowed) engine.SetRealClock(MonotonicSeconds);
}

}  // namespace engine
