// Per-tween cost of one frame: our TweenService against the tweeny library, in the same run.
//
// 10,000 looping float tweens with mixed easings, with and without an update callback. Tweeny
// has no loops of its own, so its tweens are sought back to the start when they reach the end,
// which is what a user of it would write. Before any timing both libraries are run side by
// side and must agree to 1e-4 wherever both follow Penner's formulas (tweeny snaps its elastic
// curves to the end value from progress 0.999 on).
//
// Each library is timed on its own ("ours/...", "tweeny/..."), and both are timed in one
// benchmark ("paired/...") that alternates blocks of frames of the two, so that a machine
// that speeds up or slows down during the run affects both sides alike; its "ratio" counter
// (ours / tweeny) is the figure that must stay at or below 0.35.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <tweeny.h>

#include "bench/paired_blocks.hpp"
#include "engine/core/engine.hpp"
#include "engine/tween/tween.hpp"
#include "engine/tween/tween_service.hpp"

namespace {

using engine::Ease;

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr Ease kEases[] = {Ease::InOutQuad, Ease::OutCubic, Ease::OutElastic, Ease::OutBounce};
constexpr double kMaxRatio = 0.35;
constexpr int kFramesPerBlock = 8;

float DurationOf(int i) {
    return 0.5f + 0.25f * static_cast<float>(i % 7);
}
float EndOf(int i) {
    return 1.0f + static_cast<float>(i % 3);
}

tweeny::tween<float> MakeTweeny(Ease ease, float end, uint16_t milliseconds) {
    auto t = tweeny::from(0.0f).to(end).during(milliseconds);
    switch (ease) {
        case Ease::InOutQuad:
            t.via(tweeny::easing::quadraticInOut);
            break;
        case Ease::OutCubic:
            t.via(tweeny::easing::cubicOut);
            break;
        case Ease::OutElastic:
            t.via(tweeny::easing::elasticOut);
            break;
        default:
            t.via(tweeny::easing::bounceOut);
            break;
    }
    return t;
}

// 1.024 s in frames of 16 ms: 64 frames whose progress both libraries compute exactly.
bool SameValuesAsTweeny() {
    bool same = true;
    for (const Ease ease : kEases) {
        engine::Engine e;
        float ours = 0;
        engine::Tweens::To(ours, 1, 1.024f).SetEase(ease);
        tweeny::tween<float> theirs = MakeTweeny(ease, 1, 1024);
        for (int frame = 1; frame <= 64; ++frame) {
            e.Step(0.016f);
            const float expected = theirs.step(16);
            const float progress = static_cast<float>(frame) / 64;
            const bool snapped = ease == Ease::OutElastic && progress >= 0.999f;
            if (!snapped && std::fabs(ours - expected) > 1e-4f) {
                std::printf("mismatch: %s at progress %g: ours %.7f, tweeny %.7f\n",
                            std::string(engine::EaseName(ease)).c_str(), progress, ours, expected);
                same = false;
            }
        }
    }
    return same;
}

class OurFrames {
  public:
    explicit OurFrames(bool withCallback) : values_(kTweens, 0.0f) {
        engine::TweenService::Current().Reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            engine::Tween t = engine::Tweens::To(values_[i], EndOf(i), DurationOf(i))
                                  .SetEase(kEases[i % 4])
                                  .SetLoops(-1);
            if (withCallback) t.OnUpdate([this] { ++updates_; });
        }
        engine_.Step(kFrame);  // the tweens start in this frame
    }
    void Frame() {
        engine_.Step(kFrame);
        benchmark::DoNotOptimize(values_.data());
        benchmark::DoNotOptimize(updates_);
    }

  private:
    engine::Engine engine_;
    std::vector<float> values_;
    long updates_ = 0;
};

class TweenyFrames {
  public:
    explicit TweenyFrames(bool withCallback) : values_(kTweens, 0.0f) {
        tweens_.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            const auto milliseconds = static_cast<uint16_t>(std::lround(DurationOf(i) * 1000));
            tweens_.push_back(MakeTweeny(kEases[i % 4], EndOf(i), milliseconds));
            if (withCallback) {
                tweens_.back().onStep([this](float) {
                    ++updates_;
                    return false;
                });
            }
            steps_.push_back(kFrame / DurationOf(i));
        }
    }
    void Frame() {
        for (int i = 0; i < kTweens; ++i) {
            tweeny::tween<float>& t = tweens_[i];
            values_[i] = t.step(steps_[i]);
            if (t.progress() >= 1.0f) t.seek(0.0f);
        }
        benchmark::DoNotOptimize(values_.data());
        benchmark::DoNotOptimize(updates_);
    }

  private:
    std::vector<tweeny::tween<float>> tweens_;
    std::vector<float> steps_;
    std::vector<float> values_;
    long updates_ = 0;
};

benchmark::Counter PerTween(double seconds, double frames) {
    return benchmark::Counter(seconds / (frames * kTweens));
}

template <class Frames>
void Alone(benchmark::State& state, bool withCallback) {
    Frames frames(withCallback);
    for (auto _ : state) frames.Frame();
    state.counters["per_tween"] = benchmark::Counter(
        kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Paired(benchmark::State& state, bool withCallback) {
    OurFrames ours(withCallback);
    TweenyFrames theirs(withCallback);
    const bench::PairedSeconds seconds = bench::TimeAlternating(
        state, kFramesPerBlock, [&] { ours.Frame(); }, [&] { theirs.Frame(); });
    state.counters["ours_per_tween"] = PerTween(seconds.first, seconds.steps);
    state.counters["tweeny_per_tween"] = PerTween(seconds.second, seconds.steps);
    state.counters["ratio"] = seconds.first / seconds.second;
}

// Keeps the medians so that the verdict can be printed once every benchmark has run.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") continue;
            for (const auto& [name, counter] : run.counters) {
                medians[run.run_name.function_name + " " + name] = counter.value;
            }
        }
    }
    std::map<std::string, double> medians;
};

void Register(const std::string& name, void (*fn)(benchmark::State&, bool), bool withCallback) {
    benchmark::RegisterBenchmark(name.c_str(), fn, withCallback)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!SameValuesAsTweeny()) {
        std::printf("the two libraries disagree; no timing was done\n");
        return 1;
    }
    std::printf("values agree with tweeny to 1e-4\n");

    for (const bool withCallback : {false, true}) {
        const std::string variant = withCallback ? "update_callback" : "plain";
        Register("ours/" + variant, Alone<OurFrames>, withCallback);
        Register("tweeny/" + variant, Alone<TweenyFrames>, withCallback);
        Register("paired/" + variant, Paired, withCallback);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool within = true;
    for (const char* variant : {"plain", "update_callback"}) {
        const std::string paired = std::string("paired/") + variant + " ";
        const auto ratio = reporter.medians.find(paired + "ratio");
        if (ratio == reporter.medians.end()) continue;
        within = within && ratio->second <= kMaxRatio;
        std::printf("%-16s ours %.2f ns/tween, tweeny %.2f ns/tween, ratio %.3f (limit %.2f): %s\n",
                    variant, reporter.medians[paired + "ours_per_tween"] * 1e9,
                    reporter.medians[paired + "tweeny_per_tween"] * 1e9, ratio->second, kMaxRatio,
                    ratio->second <= kMaxRatio ? "ok" : "OVER");
    }
    return within ? 0 : 2;
}
