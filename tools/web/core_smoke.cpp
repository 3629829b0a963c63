// Built by the web toolchain to prove the engine core still compiles and runs there: a
// behaviour with a routine and a signal, stepped for a few frames.

#include <cstdio>

#include "engine/core/engine.hpp"
#include "engine/core/signal.hpp"

namespace {

struct Walker : engine::Behaviour {
    int resumedAt = -1;
    int heard = 0;
    engine::Signal arrived;
    engine::Routine Walk() {
        co_await engine::WaitSeconds{0.1f};
        resumedAt = static_cast<int>(engine::Time::FrameCount());
        arrived.Raise();
    }
};

}  // namespace

int main() {
    engine::Engine e;
    auto* w = e.CreateObject("walker")->AddComponent<Walker>();
    w->arrived.Add([w] { ++w->heard; });
    w->StartRoutine(w->Walk());
    e.RunFrames(10, 1.0f / 60);
    std::printf("web core smoke: routine resumed at frame %d, signal heard %d time(s)\n",
                w->resumedAt, w->heard);
    return (w->resumedAt == 6 && w->heard == 1) ? 0 : 1;
}
