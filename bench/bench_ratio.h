// Times a benchmark's body on the emulated machine and then a plain baseline
// as many times in the same run, and reports the ratio of the two as the
// counter "x_baseline" (1.0 = as fast as the baseline).
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace bench {

// Returns the number of iterations run, for the caller's throughput counters.
template <typename Body, typename Base>
int64_t run_against(benchmark::State& state, Body body, Base baseline) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (auto _ : state) body();
    const auto t1 = Clock::now();
    const auto n = state.iterations();
    for (benchmark::IterationCount i = 0; i < n; ++i) baseline();
    const auto t2 = Clock::now();
    const double ours = std::chrono::duration<double>(t1 - t0).count();
    const double base = std::chrono::duration<double>(t2 - t1).count();
    state.counters["x_baseline"] = base > 0 ? ours / base : 0;
    return int64_t(n);
}

}  // namespace bench
