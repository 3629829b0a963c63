// The engine's trigger physics against Bullet's collision world on the same shapes, motions and
// queries (see scenarios.hpp for the workloads and bullet_side.hpp for how Bullet is set up).
//
// Before timing anything, both run a few hundred steps side by side and must report the same
// trigger entries at every step and the same colliders for every query; the program stops if
// they do not. An iteration is one frame: one physics step (with the movers moved first) and,
// on the stage, 1,000 queries. Both engines run the same fixed number of frames, so they are
// timed over the same stretch of each workload. allocs_per_frame counts operator new (and, for
// Bullet, its own allocator too) once the workload is warm.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/physics/brovik_side.hpp"
#include "bench/physics/bullet_side.hpp"
#include "bench/physics/scenarios.hpp"
#include "engine/log/log.hpp"
#include "tools/alloc_counter/alloc_counter.hpp"

namespace bench_physics {
namespace {

constexpr int kWarmSteps = 200;

std::string PairsText(const std::vector<std::pair<int, int>>& pairs) {
    std::string s;
    for (auto [a, b] : pairs) s += " (" + std::to_string(a) + "," + std::to_string(b) + ")";
    return s;
}

template <class S>
bool Agree(const char* name, int steps, int queryEvery) {
    S scenario;
    BrovikSide ours(scenario);
    BulletSide peer(scenario);
    ours.SetRecording(true);
    peer.SetRecording(true);
    int entries = 0;
    int entrySteps = 0;
    int badSteps = 0;
    int queries = 0;
    int found = 0;
    int badQueries = 0;
    std::vector<int> a;
    std::vector<int> b;
    for (int step = 0; step < steps; ++step) {
        scenario.Advance(step);
        ours.Step(scenario);
        peer.Step(scenario);
        const auto mine = ours.TakeEntries();
        const auto theirs = peer.TakeEntries();
        entries += int(mine.size());
        entrySteps += mine.empty() ? 0 : 1;
        if (mine != theirs && ++badSteps <= 5) {
            std::fprintf(stderr, "%s step %d: engine%s\n  bullet%s\n", name, step,
                         PairsText(mine).c_str(), PairsText(theirs).c_str());
        }
        if (scenario.queries.empty() || step % queryEvery != 0) continue;
        const Vec3 origin = scenario.QueryOrigin();
        for (size_t q = 0; q < scenario.queries.size(); ++q) {
            ours.Query(scenario.queries[q], origin, &a);
            peer.Query(q, scenario.queries[q], origin, &b);
            ++queries;
            found += int(a.size());
            if (a != b && ++badQueries <= 5) {
                std::fprintf(stderr, "%s step %d query %zu: engine %zu found, bullet %zu\n", name,
                             step, q, a.size(), b.size());
            }
        }
    }
    std::printf(
        "%s: %d steps, %d entries in %d steps, %d steps differ; %d queries finding %d "
        "colliders, %d differ\n",
        name, steps, entries, entrySteps, badSteps, queries, found, badQueries);
    return badSteps == 0 && badQueries == 0 && entries > 0;
}

uint64_t AllAllocations() {
    return alloc_counter::AllocationCount() + BulletSide::AllocationCount();
}

template <class Side>
void RunQueries(Side& side, const Scenario& scenario);

template <>
void RunQueries(BrovikSide& side, const Scenario& scenario) {
    const Vec3 origin = scenario.QueryOrigin();
    int total = 0;
    for (const QueryDesc& q : scenario.queries) total += side.Query(q, origin);
    benchmark::DoNotOptimize(total);
}

template <>
void RunQueries(BulletSide& side, const Scenario& scenario) {
    const Vec3 origin = scenario.QueryOrigin();
    int total = 0;
    for (size_t i = 0; i < scenario.queries.size(); ++i) {
        total += side.Query(i, scenario.queries[i], origin);
    }
    benchmark::DoNotOptimize(total);
}

template <class S, class Side>
void Frames(benchmark::State& state, bool withQueries) {
    S scenario;
    Side side(scenario);
    int step = 0;
    auto frame = [&] {
        scenario.Advance(step++);
        side.Step(scenario);
        if (withQueries) RunQueries(side, scenario);
    };
    for (int i = 0; i < kWarmSteps; ++i) frame();
    const uint64_t allocations = AllAllocations();
    const int64_t entries = side.EntryCount();
    for (auto _ : state) frame();
    state.counters["allocs_per_frame"] =
        double(AllAllocations() - allocations) / double(state.iterations());
    state.counters["entries_per_frame"] =
        double(side.EntryCount() - entries) / double(state.iterations());
}

void BM_Stage_Engine(benchmark::State& s) {
    Frames<StageScenario, BrovikSide>(s, true);
}
void BM_Stage_Bullet(benchmark::State& s) {
    Frames<StageScenario, BulletSide>(s, true);
}
void BM_StageStepOnly_Engine(benchmark::State& s) {
    Frames<StageScenario, BrovikSide>(s, false);
}
void BM_StageStepOnly_Bullet(benchmark::State& s) {
    Frames<StageScenario, BulletSide>(s, false);
}
void BM_Stress_Engine(benchmark::State& s) {
    Frames<StressScenario, BrovikSide>(s, false);
}
void BM_Stress_Bullet(benchmark::State& s) {
    Frames<StressScenario, BulletSide>(s, false);
}

// A stage frame count that takes the ant a good way down the road (a full run is 3,875
// frames), and a stress count long enough for many entries.
constexpr int kStageFrames = 1500;
constexpr int kStressFrames = 400;

#define PHYSICS_BENCHMARK(name, frames) \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMicrosecond) \
        ->Iterations(frames)            \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)

PHYSICS_BENCHMARK(BM_Stage_Engine, kStageFrames);
PHYSICS_BENCHMARK(BM_Stage_Bullet, kStageFrames);
PHYSICS_BENCHMARK(BM_StageStepOnly_Engine, kStageFrames);
PHYSICS_BENCHMARK(BM_StageStepOnly_Bullet, kStageFrames);
PHYSICS_BENCHMARK(BM_Stress_Engine, kStressFrames);
PHYSICS_BENCHMARK(BM_Stress_Bullet, kStressFrames);

}  // namespace
}  // namespace bench_physics

int main(int argc, char** argv) {
    engine::Log::SetStderrLevel(engine::LogLevel::Warning);
    const bool stage = bench_physics::Agree<bench_physics::StageScenario>("stage", 400, 40);
    const bool stress = bench_physics::Agree<bench_physics::StressScenario>("stress", 300, 1);
    if (!stage || !stress) {
        std::fprintf(stderr, "the engines disagree: no timings\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
