// The real game scene, played headless by the bot:
//   HeaviestFrame  one engine frame at the scene's heaviest moment: a giant ant with the food
//                  men running away from it, 20 workers carrying rock pieces, golf balls in
//                  flight and all 30 dead ants on the road (target: at most 100 us);
//   WholeStage     stages played from the title screen to the next one, timed against the
//                  game time they take (target: at least 1,000 times faster than real time).
// Both print their figure as a counter; the frame is the engine's alone (the finger rests),
// the stage includes the bot's own share, reported beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/game/heavy_moment.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "game/stage/stage_manager.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The figures, printed once more after the table with their targets.
double heaviestFrameUs = 0;
double stageSpeedUp = 0;
double stageSpeedUpGameOnly = 0;

using bench::HeavyMoment;

void HeaviestFrame(benchmark::State& state) {
    HeavyMoment moment;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        bot::HeadlessGame game;
        std::string error;
        if (!bench::BootAtHeavyLayout(game, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bot::Session session(game.Runner());
        moment = HeavyMoment{};
        if (!bench::ReachHeavyMoment(game, session, moment, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The finger rests; 30 frames of the moment, timed one by one.
        constexpr int kFrames = 30;
        const auto start = Clock::now();
        game.Runner().RunFrames(kFrames);
        const double perFrame = Seconds(Clock::now() - start) / kFrames;
        state.SetIterationTime(perFrame);
        total += perFrame;
        ++runs;
    }
    if (runs > 0) heaviestFrameUs = total / runs * 1e6;
    state.counters["food_men_running"] = moment.running;
    state.counters["workers"] = moment.workers;
    state.counters["golf_balls"] = moment.balls;
    state.counters["dead_ants"] = moment.deadAnts;
}
BENCHMARK(HeaviestFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(8);

void WholeStage(benchmark::State& state) {
    bot::HeadlessGame game;
    std::string error;
    if (!game.Boot(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    bot::Session session(game.Runner());
    double gameSeconds = 0;
    double wall = 0;
    double botWall = 0;
    int64_t frames = 0;
    int stages = 0;
    for (auto _ : state) {
        const double before = engine::Time::Now();
        const auto start = Clock::now();
        Clock::duration inBot{};
        const int stage = StageManager::instance->GetFBStageLevel();
        // One stage, frame by frame, with the bot's share timed apart.
        while (StageManager::instance->GetFBStageLevel() == stage ||
               !session.GetTimeline().Size() ||
               session.GetTimeline().Moments().back().kind != bot::MomentKind::NextStage) {
            const auto b = Clock::now();
            session.GetBot().BeforeFrame();
            inBot += Clock::now() - b;
            game.Runner().RunFrames(1);
            session.GetTimeline().Observe();
            session.GetTimeline().KeepAtMost(64);
            ++frames;
        }
        const double took = Seconds(Clock::now() - start);
        state.SetIterationTime(took);
        wall += took;
        botWall += Seconds(inBot);
        gameSeconds += engine::Time::Now() - before;
        ++stages;
    }
    state.counters["stages"] = stages;
    state.counters["game_s_per_stage"] = gameSeconds / stages;
    state.counters["x_real_time"] = gameSeconds / wall;
    state.counters["x_real_time_game_only"] = gameSeconds / (wall - botWall);
    state.counters["frame_us"] = wall / static_cast<double>(frames) * 1e6;
    state.counters["bot_share"] = botWall / wall;
    stageSpeedUp = gameSeconds / wall;
    stageSpeedUpGameOnly = gameSeconds / (wall - botWall);
}
BENCHMARK(WholeStage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(28);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (heaviestFrameUs > 0) {
        std::printf(
            "bench_game: a frame at the heaviest moment takes %.1f us (target: at most "
            "100 us)\n",
            heaviestFrameUs);
    }
    if (stageSpeedUp > 0) {
        std::printf(
            "bench_game: a whole stage runs %.0fx faster than real time with the bot "
            "playing, %.0fx for the game alone (target: at least 1000x)\n",
            stageSpeedUp, stageSpeedUpGameOnly);
    }
    return 0;
}
