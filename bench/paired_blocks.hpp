#pragma once
// Two workloads timed in one benchmark, in alternating blocks of steps (and alternating which
// goes first), so that a machine that speeds up or slows down during the run (other builds
// on it, a frequency change) affects both sides alike. Their time ratio is then the figure to
// read, rather than the ratio of two benchmarks run at different moments.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

struct PairedSeconds {
    double first = 0;
    double second = 0;
    double steps = 0;  // taken by each side
};

template <class Step>
double TimeSteps(int steps, Step& step) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration of the benchmark loop runs one block of `stepsPerBlock` steps of each side.
template <class First, class Second>
PairedSeconds TimeAlternating(benchmark::State& state, int stepsPerBlock, First first,
                              Second second) {
    PairedSeconds out;
    bool firstFirst = true;
    for (auto _ : state) {
        if (firstFirst) {
            out.first += TimeSteps(stepsPerBlock, first);
            out.second += TimeSteps(stepsPerBlock, second);
        } else {
            out.second += TimeSteps(stepsPerBlock, second);
            out.first += TimeSteps(stepsPerBlock, first);
        }
        firstFirst = !firstFirst;
    }
    out.steps = static_cast<double>(state.iterations()) * stepsPerBlock;
    return out;
}

}  // namespace bench
