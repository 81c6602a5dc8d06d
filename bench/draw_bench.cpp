// Drawing speed of the core primitives on the emulated card, each beside a
// plain linear-buffer baseline moving the same number of bytes (memset or
// memcpy). Every benchmark also times its baseline in the same process and
// reports the ratio as the counter "x_baseline" (1.0 = as fast as memset).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Planor.h"
#include "bench_ratio.h"
#include "X_Box.h"
#include "X_Const.h"
#include "platform/observe.h"

namespace {

constexpr Word MODE_320X200 = 0;
constexpr Word SCREEN_W = 320, SCREEN_H = 200;
constexpr size_t SCREEN_BYTES = size_t(SCREEN_W) * SCREEN_H;  // pixels = bytes moved

void fresh_mode() {
    pc::inspect::reset_machine();
    pc::outw(pc::GC_INDEX, pc::GC_BIT_MASK | 0xFF00);
    x_set_mode(MODE_320X200, SCREEN_W);
}

std::vector<uint8_t>& linear_a() {
    static std::vector<uint8_t> b(SCREEN_BYTES);
    return b;
}
std::vector<uint8_t>& linear_b() {
    static std::vector<uint8_t> b(SCREEN_BYTES);
    return b;
}

void memset_screen() {
    std::memset(linear_a().data(), 7, SCREEN_BYTES);
    benchmark::DoNotOptimize(linear_a().data());
    benchmark::ClobberMemory();
}
void memcpy_screen() {
    std::memcpy(linear_b().data(), linear_a().data(), SCREEN_BYTES);
    benchmark::DoNotOptimize(linear_b().data());
    benchmark::ClobberMemory();
}


// The primitive against its baseline; throughput in screen bytes.
template <typename Body, typename Base>
void run_against(benchmark::State& state, Body body, Base baseline) {
    const int64_t n = bench::run_against(state, body, baseline);
    state.SetBytesProcessed(n * int64_t(SCREEN_BYTES));
}

void BM_PutPixel_FullScreen(benchmark::State& state) {
    fresh_mode();
    Byte c = 0;
    run_against(
        state,
        [&] {
            ++c;
            for (Word y = 0; y < SCREEN_H; ++y)
                for (Word x = 0; x < SCREEN_W; ++x) PutPixel(x, y, c);
        },
        memset_screen);
}
BENCHMARK(BM_PutPixel_FullScreen);

void BM_Box_FullScreen(benchmark::State& state) {
    fresh_mode();
    run_against(
        state, [] { box(0, 0, SCREEN_W, SCREEN_H, 3); }, memset_screen);
}
BENCHMARK(BM_Box_FullScreen);

// A box with ragged edges: partial first and last bytes on every row.
void BM_Box_FullScreenUnaligned(benchmark::State& state) {
    fresh_mode();
    run_against(
        state, [] { box(1, 0, SCREEN_W - 1, SCREEN_H, 3); }, memset_screen);
}
BENCHMARK(BM_Box_FullScreenUnaligned);

void BM_FillLines_FullScreen(benchmark::State& state) {
    fresh_mode();
    run_against(
        state, [] { x_fill_lines(0, SCREEN_H, 5); }, memset_screen);
}
BENCHMARK(BM_FillLines_FullScreen);

void BM_CopyBox_FullScreen(benchmark::State& state) {
    fresh_mode();
    run_against(
        state, [] { x_copy_box(0, 0, SCREEN_W, SCREEN_H, 0, SCREEN_H); }, memcpy_screen);
}
BENCHMARK(BM_CopyBox_FullScreen);

void BM_Baseline_Memset(benchmark::State& state) {
    for (auto _ : state) memset_screen();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SCREEN_BYTES));
}
BENCHMARK(BM_Baseline_Memset);

void BM_Baseline_Memcpy(benchmark::State& state) {
    for (auto _ : state) memcpy_screen();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SCREEN_BYTES));
}
BENCHMARK(BM_Baseline_Memcpy);

}  // namespace
