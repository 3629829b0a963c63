// One frame of a scene shaped like a stage: 1,000 active objects (300 behaviours stepped each
// frame, 500 running tweens, 200 waiting routines) and N inactive objects, which must cost
// nothing (compare N = 4,000 with N = 40,000). The spinners' rotations are timed apart too:
// turning their angles into rotations is most of such a frame.

#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/math/rotation.hpp"
#include "engine/tween/tween.hpp"
#include "tools/alloc_counter/alloc_counter.hpp"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Spinner : engine::Behaviour {
    float angle = 0;
    void OnFrame() override {
        angle += 90 * engine::Time::Delta();
        Object().SetLocalEulerAngles({0, angle, 0});
    }
};

struct Waiter : engine::Behaviour {
    int fired = 0;
    engine::Routine Loop(float seconds) {
        for (;;) {
            co_await engine::WaitSeconds{seconds};
            ++fired;
            co_await engine::NextFrame{};
        }
    }
};

// An inactive road actor: it has behaviours, but nothing of it runs until it is shown.
struct Dormant : engine::Behaviour {
    void OnFrame() override { benchmark::ClobberMemory(); }
};

void BuildStage(engine::Engine& e, int inactive) {
    engine::SceneObject* road = e.CreateObject("road");
    for (int i = 0; i < 1000; ++i) {
        engine::SceneObject* o = e.CreateObject("actor", road);
        o->SetLocalPosition({0, 0, float(i)});
        if (i < 300) o->AddComponent<Spinner>();
        if (i >= 300 && i < 800) {
            engine::Tweens::LocalMoveX(*o, 1.0f, 0.5f + 0.001f * float(i))
                .SetLoops(-1, engine::LoopType::Yoyo)
                .SetEase(engine::Ease::InOutQuad);
        }
        if (i >= 800) {
            auto* w = o->AddComponent<Waiter>();
            w->StartRoutine(w->Loop(0.25f + 0.01f * float(i % 50)));
        }
    }
    engine::SceneObject* layouts = e.CreateObject("layouts");
    layouts->SetActive(false);
    for (int i = 0; i < inactive; ++i) {
        engine::SceneObject* o = e.CreateObject("dormant", layouts);
        if (i % 4 == 0) o->AddComponent<Dormant>();
    }
}

void BM_StageFrame(benchmark::State& state) {
    engine::Engine e;
    BuildStage(e, static_cast<int>(state.range(0)));
    e.RunFrames(120, kFrame);  // warm: pools, lists and buffers at their steady size
    const uint64_t before = alloc_counter::AllocationCount();
    for (auto _ : state) e.Step(kFrame);
    state.counters["allocs_per_frame"] =
        double(alloc_counter::AllocationCount() - before) / double(state.iterations());
    state.counters["stepped"] = double(e.SteppedBehaviourCount());
}
BENCHMARK(BM_StageFrame)
    ->Arg(4000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the 300 spinners' angles cost to turn into rotations alone (the Euler conversion that
// SetLocalEulerAngles makes, one turn about y each): subtracted from a stage frame, what is
// left is the engine's own frame work.
void BM_SpinnerRotations(benchmark::State& state) {
    float angle = 0;
    for (auto _ : state) {
        angle += 90 * kFrame;
        for (int i = 0; i < 300; ++i) {
            engine::Quat q = engine::EulerToQuat({0, angle + float(i), 0});
            benchmark::DoNotOptimize(q);
        }
    }
}
BENCHMARK(BM_SpinnerRotations)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
