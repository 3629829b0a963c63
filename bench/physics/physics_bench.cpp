// The engine's trigger physics against Bullet's collision world on the same shapes, motions and
// queries (see scenarios.hpp for the workloads and bullet_side.hpp for Bullet's set-ups: the
// one its manual leads to, and the two fastest found; the quicker of those is the peer to beat).
//
// Before timing anything, the engine and every Bullet set-up run a few hundred steps side by
// side and must report the same trigger entries at every step and the same colliders for every
// query; the program stops if they do not. An iteration is one frame: one physics step (with
// the movers moved first) and, on the stage, 1,000 queries. Every side runs the same fixed
// number of frames, so they are timed over the same stretch of each workload. Allocations are
// counted once the workload is warm, through operator new (and, for Bullet, its own allocator
// too), apart for the steps and the queries. The stress workload also runs at a tenth and at
// ten times its collider count at the same density, to show how the cost grows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/physics/brovik_side.hpp"
#include "bench/physics/bullet_side.hpp"
#include "bench/physics/scenarios.hpp"
#include "engine/log/log.hpp"
#include "tools/alloc_counter/alloc_counter.hpp"

namespace bench_physics {
namespace {

constexpr int kWarmSteps = 200;
using Setup = BulletSide::Setup;

const char* KindName(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::Box:
            return "box";
        case ShapeKind::Sphere:
            return "sphere";
        case ShapeKind::Capsule:
            return "capsule";
    }
    return "?";
}

// The entries one side reported and the other did not, with their shapes.
int PrintDifferences(const char* name, int step, const Scenario& scenario, const char* peer,
                     const std::vector<std::pair<int, int>>& mine,
                     const std::vector<std::pair<int, int>>& theirs, int& printed) {
    std::vector<std::pair<int, int>> onlyMine;
    std::vector<std::pair<int, int>> onlyTheirs;
    std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(onlyMine));
    std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(),
                        std::back_inserter(onlyTheirs));
    for (const auto* list : {&onlyMine, &onlyTheirs}) {
        for (auto [x, y] : *list) {
            if (++printed > 8) continue;
            std::fprintf(stderr, "%s step %d: entry (%d %s, %d %s) from %s only\n", name, step, x,
                         KindName(scenario.colliders[x].kind), y,
                         KindName(scenario.colliders[y].kind),
                         list == &onlyMine ? "the engine" : peer);
        }
    }
    return int(onlyMine.size() + onlyTheirs.size());
}

// Runs the engine and every Bullet set-up side by side. The two usual workloads must agree
// exactly; `allowedShare` lets a larger one, whose coordinates reach hundreds of units, differ
// from each set-up on that share of its entries: pairs of boxes that just touch, which float
// rounding decides one way or the other (Bullet's set-ups differ between themselves there too).
bool Agree(const char* name, Scenario& scenario, int steps, int queryEvery,
           double allowedShare = 0.0) {
    BrovikSide ours(scenario);
    BulletSide contacts(scenario, Setup::Contacts);
    BulletSide tunedContacts(scenario, Setup::TunedContacts);
    BulletSide tunedYesNo(scenario, Setup::TunedYesNo);
    BulletSide* peers[] = {&contacts, &tunedContacts, &tunedYesNo};
    const char* peerNames[] = {"bullet with contacts", "bullet tuned with contacts",
                               "bullet tuned yes/no"};
    ours.SetRecording(true);
    for (BulletSide* peer : peers) peer->SetRecording(true);
    int entries = 0;
    int entrySteps = 0;
    int differences = 0;
    int printed = 0;
    int queries = 0;
    int found = 0;
    int badQueries = 0;
    std::vector<int> a;
    std::vector<int> b;
    for (int step = 0; step < steps; ++step) {
        scenario.Advance(step);
        ours.Step(scenario);
        for (BulletSide* peer : peers) peer->Step(scenario);
        const auto mine = ours.TakeEntries();
        entries += int(mine.size());
        entrySteps += mine.empty() ? 0 : 1;
        for (int k = 0; k < 3; ++k) {
            differences += PrintDifferences(name, step, scenario, peerNames[k], mine,
                                            peers[k]->TakeEntries(), printed);
        }
        if (scenario.queries.empty() || step % queryEvery != 0) continue;
        const Vec3 origin = scenario.QueryOrigin();
        for (size_t q = 0; q < scenario.queries.size(); ++q) {
            ours.Query(scenario.queries[q], origin, &a);
            ++queries;
            found += int(a.size());
            for (int k = 0; k < 3; ++k) {
                peers[k]->Query(q, scenario.queries[q], origin, &b);
                if (a == b) continue;
                if (++badQueries <= 5) {
                    std::fprintf(stderr, "%s step %d query %zu: engine %zu found, %s %zu\n", name,
                                 step, q, a.size(), peerNames[k], b.size());
                }
            }
        }
    }
    std::printf(
        "%s: %d steps, %d entries in %d steps, %d differences; %d queries finding %d "
        "colliders, %d differ (the engine and three Bullet set-ups)\n",
        name, steps, entries, entrySteps, differences, queries, found, badQueries);
    const double comparisons = double(entries) * double(std::size(peers));
    return double(differences) <= allowedShare * comparisons && badQueries == 0 && entries > 0;
}

uint64_t AllAllocations() {
    return alloc_counter::AllocationCount() + BulletSide::AllocationCount();
}

int RunQuery(BrovikSide& side, size_t, const QueryDesc& q, Vec3 origin) {
    return side.Query(q, origin);
}
int RunQuery(BulletSide& side, size_t index, const QueryDesc& q, Vec3 origin) {
    return side.Query(index, q, origin);
}

template <class Side>
void Frames(benchmark::State& state, Scenario& scenario, Side& side, bool withQueries) {
    int step = 0;
    uint64_t stepAllocations = 0;
    uint64_t queryAllocations = 0;
    int64_t queries = 0;
    auto frame = [&] {
        scenario.Advance(step++);
        const uint64_t before = AllAllocations();
        side.Step(scenario);
        const uint64_t stepped = AllAllocations();
        stepAllocations += stepped - before;
        if (!withQueries) return;
        const Vec3 origin = scenario.QueryOrigin();
        int total = 0;
        for (size_t i = 0; i < scenario.queries.size(); ++i) {
            total += RunQuery(side, i, scenario.queries[i], origin);
        }
        benchmark::DoNotOptimize(total);
        queries += int64_t(scenario.queries.size());
        queryAllocations += AllAllocations() - stepped;
    };
    for (int i = 0; i < kWarmSteps; ++i) frame();
    stepAllocations = 0;
    queryAllocations = 0;
    queries = 0;
    const int64_t entries = side.EntryCount();
    for (auto _ : state) frame();
    const double frames = double(state.iterations());
    state.counters["allocs_per_step"] = double(stepAllocations) / frames;
    if (withQueries) {
        state.counters["allocs_per_query"] = double(queryAllocations) / double(queries);
    }
    state.counters["entries_per_frame"] = double(side.EntryCount() - entries) / frames;
}

// The stage has one size; the stress takes its collider count.
template <class S>
S Make(int count) {
    if constexpr (std::is_same_v<S, StageScenario>) {
        return S();
    } else {
        return S(count);
    }
}

template <class S>
void EngineFrames(benchmark::State& state, int count, bool withQueries) {
    S scenario = Make<S>(count);
    BrovikSide side(scenario);
    Frames(state, scenario, side, withQueries);
}

template <class S>
void BulletFrames(benchmark::State& state, int count, bool withQueries, Setup setup) {
    S scenario = Make<S>(count);
    BulletSide side(scenario, setup);
    Frames(state, scenario, side, withQueries);
    if (count == 0) state.counters["static_tree_depth"] = side.StaticTreeDepth();
}

// A stage frame count that takes the ant a good way down the road (a full run is 3,875
// frames), and a stress count long enough for many entries.
constexpr int kStageFrames = 1500;
constexpr int kStressFrames = 400;

void Register(const std::string& name, int frames, int repetitions,
              std::function<void(benchmark::State&)> run) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(frames)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

void RegisterAll() {
    struct Peer {
        const char* suffix;
        Setup setup;
    };
    const Peer peers[] = {{"Bullet", Setup::Contacts},
                          {"BulletTunedContacts", Setup::TunedContacts},
                          {"BulletTunedYesNo", Setup::TunedYesNo}};
    for (bool withQueries : {true, false}) {
        const std::string stage = withQueries ? "BM_Stage_" : "BM_StageStepOnly_";
        Register(stage + "Engine", kStageFrames, 5,
                 [=](benchmark::State& s) { EngineFrames<StageScenario>(s, 0, withQueries); });
        for (const Peer& peer : peers) {
            Register(stage + peer.suffix, kStageFrames, 5, [=](benchmark::State& s) {
                BulletFrames<StageScenario>(s, 0, withQueries, peer.setup);
            });
        }
    }
    // The usual stress, then the same density at a tenth and ten times the count.
    for (int count : {StressScenario::kColliders, 300, 30000}) {
        const std::string size = "/" + std::to_string(count);
        const int frames = count > StressScenario::kColliders ? kStressFrames / 4 : kStressFrames;
        const int repetitions = 5;
        Register("BM_Stress_Engine" + size, frames, repetitions,
                 [=](benchmark::State& s) { EngineFrames<StressScenario>(s, count, false); });
        for (const Peer& peer : peers) {
            if (count != StressScenario::kColliders && peer.setup == Setup::Contacts) continue;
            Register(std::string("BM_Stress_") + peer.suffix + size, frames, repetitions,
                     [=](benchmark::State& s) {
                         BulletFrames<StressScenario>(s, count, false, peer.setup);
                     });
        }
    }
}

}  // namespace
}  // namespace bench_physics

int main(int argc, char** argv) {
    using namespace bench_physics;
    engine::Log::SetStderrLevel(engine::LogLevel::Warning);
    StageScenario stage;
    StressScenario stress;
    StressScenario small(300);
    StressScenario large(30000);
    const bool agreed =
        (Agree("stage", stage, 400, 40) && Agree("stress", stress, 300, 1) &&
         Agree("stress 300", small, 300, 1) && Agree("stress 30000", large, 60, 1, 0.002));
    if (!agreed) {
        std::fprintf(stderr, "the engines disagree: no timings\n");
        return 1;
    }
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
