// Every engine frame of the 28 layouts, played by the bot from a fresh install: the spread of
// frame times (p50, p99, p99.9, maximum), the frames above 100 us and where the slowest ones
// are (stage and frame within it). Only the engine's frame is timed, not the bot's finger.
//
//   bench_stage_frames [--runs N] [--top K] [--show S:F,...] [--callgrind S:F,S:F,...]
//
// Each run plays the 28 stages in a fresh game (default 5 runs). Printed: each run's figures,
// their medians, and the figures of each frame's least time over the runs (the game is
// deterministic, so every run plays the same frames; the least time filters out a busy
// machine's preemptions), with the slowest of those frames. Pin it to one core
// (taskset -c 2) for stable figures. Instruction counts: this machine's kernel may offer no
// hardware counters (`perf stat -e instructions true` says "not supported"), so
// bench/game/worst_frame_instructions.sh runs the benchmark once natively to find the slowest
// frames and once under callgrind with --callgrind naming them: callgrind then counts only
// those frames, one dump each (the game is deterministic, so they are the same frames).

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/stage/stage_manager.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStages = 28;
constexpr double kBudgetUs = 100;

struct FrameTime {
    double us = 0;
    int stage = 0;  // 1-based, as shown to the player
    int frame = 0;  // 0-based within the stage
};

struct FrameId {
    int stage = 0;
    int frame = 0;
};

struct Options {
    int runs = 5;
    int top = 5;
    std::vector<FrameId> show;  // frames whose least time is printed besides the slowest
    std::vector<FrameId> callgrind;
};

bool Marked(const std::vector<FrameId>& frames, int stage, int frame) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const FrameId& f) { return f.stage == stage && f.frame == frame; });
}

bool EndsStage(bot::Session& session, int stage) {
    const auto& moments = session.GetTimeline().Moments();
    return StageManager::instance->GetFBStageLevel() != stage && !moments.empty() &&
           moments.back().kind == bot::MomentKind::NextStage;
}

// One fresh game, 28 stages. False when the game does not boot or a stage is not cleared.
bool PlayAll(const Options& options, std::vector<FrameTime>& out) {
    bot::HeadlessGame game;
    std::string error;
    if (!game.Boot(error)) {
        std::fprintf(stderr, "bench_stage_frames: %s\n", error.c_str());
        return false;
    }
    bot::Session session(game.Runner());
    constexpr int kMaxFramesPerStage = 60 * 60 * 10;
    for (int stage = 1; stage <= kStages; ++stage) {
        int frame = 0;
        do {
            if (frame == kMaxFramesPerStage) {
                std::fprintf(stderr, "bench_stage_frames: stage %d not cleared\n", stage);
                return false;
            }
            session.GetBot().BeforeFrame();
            const bool counted = Marked(options.callgrind, stage, frame);
            if (counted) CALLGRIND_TOGGLE_COLLECT;
            const auto start = Clock::now();
            game.Runner().RunFrames(1);
            const auto end = Clock::now();
            if (counted) {
                CALLGRIND_TOGGLE_COLLECT;
                const std::string name =
                    "stage " + std::to_string(stage) + " frame " + std::to_string(frame);
                CALLGRIND_DUMP_STATS_AT(name.c_str());
            }
            out.push_back(
                {std::chrono::duration<double, std::micro>(end - start).count(), stage, frame});
            session.GetTimeline().Observe();
            session.GetTimeline().KeepAtMost(64);
            ++frame;
        } while (!EndsStage(session, stage));
    }
    return true;
}

double Percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(p * double(sorted.size())));
    return sorted[at];
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool ParseFrames(std::string_view text, std::vector<FrameId>& out) {
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string item(text.substr(0, comma));
        FrameId id;
        if (std::sscanf(item.c_str(), "%d:%d", &id.stage, &id.frame) != 2) return false;
        out.push_back(id);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--top" && hasValue) {
            options.top = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--show" && hasValue) {
            if (!ParseFrames(argv[++i], options.show)) {
                std::fprintf(stderr, "bench_stage_frames: --show wants S:F,S:F,..., got %s\n",
                             argv[i]);
                return false;
            }
        } else if (arg == "--callgrind" && hasValue) {
            if (!ParseFrames(argv[++i], options.callgrind)) {
                std::fprintf(stderr, "bench_stage_frames: --callgrind wants S:F,S:F,..., got %s\n",
                             argv[i]);
                return false;
            }
        } else {
            std::fprintf(stderr,
                         "usage: bench_stage_frames [--runs N] [--top K] [--show S:F,...] "
                         "[--callgrind S:F,...]\n");
            return false;
        }
    }
    return true;
}

struct Spread {
    double p50 = 0, p99 = 0, p999 = 0, max = 0, over = 0;
};

Spread SpreadOf(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    Spread s;
    s.p50 = Percentile(us, 0.50);
    s.p99 = Percentile(us, 0.99);
    s.p999 = Percentile(us, 0.999);
    s.max = us.empty() ? 0 : us.back();
    s.over = double(std::count_if(us.begin(), us.end(), [](double t) { return t > kBudgetUs; }));
    return s;
}

void PrintSpread(const char* what, const Spread& s) {
    std::printf("%s: p50 %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us, %.0f above %.0f us\n",
                what, s.p50, s.p99, s.p999, s.max, s.over, kBudgetUs);
}

void PrintSlowest(std::vector<FrameTime> frames, int top) {
    std::sort(frames.begin(), frames.end(),
              [](const FrameTime& a, const FrameTime& b) { return a.us > b.us; });
    std::printf("slowest frames (stage:frame):");
    for (int i = 0; i < top && i < int(frames.size()); ++i) {
        std::printf(" %d:%d (%.1f us)", frames[i].stage, frames[i].frame, frames[i].us);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    std::vector<Spread> spreads;
    // The game is deterministic, so every run plays the same frames: the least time each
    // frame took in any run is its cost without the preemptions of a busy machine.
    std::vector<FrameTime> least;
    bool sameFrames = true;
    for (int run = 0; run < options.runs; ++run) {
        std::vector<FrameTime> frames;
        if (!PlayAll(options, frames)) return 1;
        std::vector<double> us;
        us.reserve(frames.size());
        for (const FrameTime& f : frames) us.push_back(f.us);
        spreads.push_back(SpreadOf(us));
        std::printf("run %d, %zu frames", run + 1, frames.size());
        PrintSpread("", spreads.back());
        if (run == 0) {
            least = frames;
        } else if (frames.size() != least.size()) {
            sameFrames = false;
        } else {
            for (size_t i = 0; i < frames.size(); ++i)
                least[i].us = std::min(least[i].us, frames[i].us);
        }
    }
    auto median = [&](double Spread::*field) {
        std::vector<double> v;
        for (const Spread& s : spreads) v.push_back(s.*field);
        return Median(v);
    };
    const Spread medians{median(&Spread::p50), median(&Spread::p99), median(&Spread::p999),
                         median(&Spread::max), median(&Spread::over)};
    std::printf("bench_stage_frames, %d runs of the 28 stages:\n", options.runs);
    PrintSpread("  medians of the runs", medians);
    if (!sameFrames) {
        std::printf("  the runs played different frames: no per-frame least times\n");
        return 1;
    }
    std::vector<double> us;
    for (const FrameTime& f : least) us.push_back(f.us);
    PrintSpread("  least time of each frame over the runs", SpreadOf(us));
    PrintSlowest(least, options.top);
    for (const FrameTime& f : least) {
        if (Marked(options.show, f.stage, f.frame)) {
            std::printf("  frame %d:%d: %.1f us\n", f.stage, f.frame, f.us);
        }
    }
    std::printf("  (targets: max at most 100 us, p99.9 at most 50 us)\n");
    return 0;
}
