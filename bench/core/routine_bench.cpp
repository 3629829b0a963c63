// Routines against the obvious hand-written alternative: a list of std::function timers.
// Both run the same workload: 1,000 live waits, a third each on seconds, frames and a
// condition, each re-armed when it fires; `fired_per_tick` shows they fire alike.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/core/engine.hpp"
#include "tools/alloc_counter/alloc_counter.hpp"

namespace {

constexpr int kRoutines = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct Owner : engine::Behaviour {
    int fired = 0;
    bool flag = false;
    engine::Routine Seconds() {
        for (;;) {
            co_await engine::WaitSeconds{0.5f};
            ++fired;
        }
    }
    engine::Routine Frames() {
        for (;;) {
            co_await engine::NextFrame{};
            ++fired;
        }
    }
    engine::Routine Condition() {
        for (;;) {
            co_await engine::WaitUntil{[this] { return flag; }};
            ++fired;
            co_await engine::NextFrame{};
        }
    }
    engine::Routine Nothing() { co_return; }
};

void AdvanceClock(engine::Engine& e, Owner& owner) {
    engine::Clock& c = e.clock();
    ++c.frame;
    c.scaledTime += kFrame;
    c.realTime += kFrame;
    owner.flag = (c.frame % 10) == 0;
}

void BM_RoutineTick(benchmark::State& state) {
    engine::Engine e;
    auto* owner = e.CreateObject("owner")->AddComponent<Owner>();
    for (int i = 0; i < kRoutines; ++i) {
        switch (i % 3) {
            case 0:
                owner->StartRoutine(owner->Seconds());
                break;
            case 1:
                owner->StartRoutine(owner->Frames());
                break;
            default:
                owner->StartRoutine(owner->Condition());
                break;
        }
    }
    for (int i = 0; i < 120; ++i) {  // warm up: every kind of wait has fired
        AdvanceClock(e, *owner);
        e.Routines().Tick();
    }
    const uint64_t before = alloc_counter::AllocationCount();
    const int firedBefore = owner->fired;
    for (auto _ : state) {
        AdvanceClock(e, *owner);
        e.Routines().Tick();
    }
    state.counters["allocs_per_tick"] =
        double(alloc_counter::AllocationCount() - before) / double(state.iterations());
    // The same work as the peer: both fire the same number of times a tick.
    state.counters["fired_per_tick"] =
        double(owner->fired - firedBefore) / double(state.iterations());
}
BENCHMARK(BM_RoutineTick)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: what a behaviour would write by hand without routines. Each timer has its test
// and its action, a distinct callable per kind as the three routine bodies are distinct, and
// the action re-arms its own timer.
struct Timer {
    int64_t sinceFrame = 0;
    double resumeAt = 0;
    std::function<bool()> ready;
    std::function<void()> action;
};

void BM_FunctionTimersTick(benchmark::State& state) {
    std::vector<Timer> timers(kRoutines);
    double now = 0;
    int64_t frame = 0;
    int fired = 0;
    bool flag = false;
    for (int i = 0; i < kRoutines; ++i) {
        Timer& t = timers[i];
        switch (i % 3) {
            case 0:
                t.resumeAt = 0.5;
                t.ready = [&t, &now] { return now >= t.resumeAt - engine::kTimeEpsilon; };
                t.action = [&t, &now, &fired] {
                    ++fired;
                    t.resumeAt = now + 0.5;
                };
                break;
            case 1:
                t.ready = [] { return true; };
                t.action = [&fired] { ++fired; };
                break;
            default:
                t.ready = [&flag] { return flag; };
                t.action = [&t, &frame, &fired] {
                    ++fired;
                    t.sinceFrame = frame + 1;  // then a frame's pause, as the routine does
                };
                break;
        }
    }
    auto tick = [&] {
        ++frame;
        now += kFrame;
        flag = (frame % 10) == 0;
        for (Timer& t : timers) {
            if (frame <= t.sinceFrame || !t.ready()) continue;
            t.sinceFrame = frame;
            t.action();
        }
    };
    for (int i = 0; i < 120; ++i) tick();
    const int firedBefore = fired;
    for (auto _ : state) tick();
    state.counters["fired_per_tick"] = double(fired - firedBefore) / double(state.iterations());
}
BENCHMARK(BM_FunctionTimersTick)->Repetitions(5)->ReportAggregatesOnly(true);

// Making and starting a routine: frame from the pool, first step, end, frame back.
void BM_RoutineStart(benchmark::State& state) {
    engine::Engine e;
    auto* owner = e.CreateObject("owner")->AddComponent<Owner>();
    for (int i = 0; i < 100; ++i) owner->StartRoutine(owner->Nothing());
    const uint64_t before = alloc_counter::AllocationCount();
    for (auto _ : state) owner->StartRoutine(owner->Nothing());
    state.counters["allocs_per_start"] =
        double(alloc_counter::AllocationCount() - before) / double(state.iterations());
}
BENCHMARK(BM_RoutineStart)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
