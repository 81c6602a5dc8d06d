// Times a benchmark's body on the emulated machine and then a plain baseline
// as many times in the same run, and reports the ratio of the two as the
// counter "x_baseline" (1.0 = as fast as the baseline).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace bench {

// The ratio is taken over rounds that run the body and the baseline in
// turn, each round a share of the iterations the benchmark settled on. On a
// shared host the speed of a core can halve and come back within one
// repetition (a busy neighbour); taken in turn, such a change falls on both
// sides alike instead of on whichever ran through it.
constexpr int RATIO_ROUNDS = 16;

// Returns the number of iterations run, for the caller's throughput counters.
template <typename Body, typename Base>
int64_t run_against(benchmark::State& state, Body body, Base baseline) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) body();
    const auto n = state.iterations();
    const benchmark::IterationCount per_round =
        std::max<benchmark::IterationCount>(1, n / RATIO_ROUNDS);
    double ours = 0, base = 0;
    for (int round = 0; round < RATIO_ROUNDS; ++round) {
        const auto t0 = Clock::now();
        for (benchmark::IterationCount i = 0; i < per_round; ++i) body();
        const auto t1 = Clock::now();
        for (benchmark::IterationCount i = 0; i < per_round; ++i) baseline();
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_baseline"] = base > 0 ? ours / base : 0;
    return int64_t(n);
}

}  // namespace bench
