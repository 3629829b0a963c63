// Routines against the obvious hand-written alternative: a list of std::function timers.
// Both run the same workload: 1,000 live waits, a third each on seconds, frames and a
// condition, each re-armed when it fires; `fired_per_tick` shows they fire alike, and the
// paired benchmark's `ratio` (routines / timers, timed in alternating blocks) is the figure
// to read on a busy machine.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "bench/paired_blocks.hpp"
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

// The routine side: one owner with the 1,000 routines, ticked by hand.
class RoutineTicks {
  public:
    RoutineTicks() : owner_(*engine_.CreateObject("owner")->AddComponent<Owner>()) {
        for (int i = 0; i < kRoutines; ++i) {
            switch (i % 3) {
                case 0:
                    owner_.StartRoutine(owner_.Seconds());
                    break;
                case 1:
                    owner_.StartRoutine(owner_.Frames());
                    break;
                default:
                    owner_.StartRoutine(owner_.Condition());
                    break;
            }
        }
        for (int i = 0; i < 120; ++i) Tick();  // warm up: every kind of wait has fired
    }
    void Tick() {
        AdvanceClock(engine_, owner_);
        engine_.Routines().Tick();
    }
    int Fired() const { return owner_.fired; }

  private:
    engine::Engine engine_;
    Owner& owner_;
};

// The peer: what a behaviour would write by hand without routines. Each timer has its test
// and its action, a distinct callable per kind as the three routine bodies are distinct, and
// the action re-arms its own timer.
struct Timer {
    int64_t sinceFrame = 0;
    double resumeAt = 0;
    std::function<bool()> ready;
    std::function<void()> action;
};

class FunctionTimers {
  public:
    FunctionTimers() : timers_(kRoutines) {
        for (int i = 0; i < kRoutines; ++i) {
            Timer& t = timers_[i];
            switch (i % 3) {
                case 0:
                    t.resumeAt = 0.5;
                    t.ready = [&t, this] { return now_ >= t.resumeAt - engine::kTimeEpsilon; };
                    t.action = [&t, this] {
                        ++fired_;
                        t.resumeAt = now_ + 0.5;
                    };
                    break;
                case 1:
                    t.ready = [] { return true; };
                    t.action = [this] { ++fired_; };
                    break;
                default:
                    t.ready = [this] { return flag_; };
                    t.action = [&t, this] {
                        ++fired_;
                        t.sinceFrame = frame_ + 1;  // then a frame's pause, as the routine does
                    };
                    break;
            }
        }
        for (int i = 0; i < 120; ++i) Tick();
    }
    FunctionTimers(const FunctionTimers&) = delete;
    FunctionTimers& operator=(const FunctionTimers&) = delete;
    void Tick() {
        ++frame_;
        now_ += kFrame;
        flag_ = (frame_ % 10) == 0;
        for (Timer& t : timers_) {
            if (frame_ <= t.sinceFrame || !t.ready()) continue;
            t.sinceFrame = frame_;
            t.action();
        }
    }
    int Fired() const { return fired_; }

  private:
    std::vector<Timer> timers_;
    double now_ = 0;
    int64_t frame_ = 0;
    int fired_ = 0;
    bool flag_ = false;
};

void BM_RoutineTick(benchmark::State& state) {
    RoutineTicks routines;
    const uint64_t before = alloc_counter::AllocationCount();
    const int firedBefore = routines.Fired();
    for (auto _ : state) routines.Tick();
    state.counters["allocs_per_tick"] =
        double(alloc_counter::AllocationCount() - before) / double(state.iterations());
    // The same work as the peer: both fire the same number of times a tick.
    state.counters["fired_per_tick"] =
        double(routines.Fired() - firedBefore) / double(state.iterations());
}
BENCHMARK(BM_RoutineTick)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FunctionTimersTick(benchmark::State& state) {
    FunctionTimers timers;
    const int firedBefore = timers.Fired();
    for (auto _ : state) timers.Tick();
    state.counters["fired_per_tick"] =
        double(timers.Fired() - firedBefore) / double(state.iterations());
}
BENCHMARK(BM_FunctionTimersTick)->Repetitions(5)->ReportAggregatesOnly(true);

// Both in one benchmark, in alternating blocks of ticks (see paired_blocks.hpp). "ratio" is
// the routines' time over the timers'.
void BM_PairedTick(benchmark::State& state) {
    RoutineTicks routines;
    FunctionTimers timers;
    constexpr int kTicksPerBlock = 16;
    const bench::PairedSeconds seconds = bench::TimeAlternating(
        state, kTicksPerBlock, [&] { routines.Tick(); }, [&] { timers.Tick(); });
    state.counters["ratio"] = seconds.first / seconds.second;
    state.counters["same_fired"] = routines.Fired() == timers.Fired() ? 1 : 0;
}
BENCHMARK(BM_PairedTick)->Repetitions(5)->ReportAggregatesOnly(true);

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
