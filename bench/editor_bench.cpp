// Speed of the editor's area filters, host time per call: Soft on the
// largest working area (252 x 251) at the start values, beside a plain box
// sum of the same radius over the same pixels (no palette, no colour
// search); and FloodFill of the whole working area through its pixel
// procedures, beside a plain loop that reads and writes every pixel of the
// area through the same procedures. Each reports the ratio "x_baseline".
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "FloodFill.h"
#include "PalEdit.h"
#include "SoftFilter.h"
#include "TaviState.h"
#include "bench_ratio.h"
#include "platform/dos/runtime.h"

namespace {

// A picture of stripes and blocks over the whole area, in a palette where
// neighbouring indexes are near colours.
void make_picture(int w, int h) {
    EdBitmap.assign(ED_BYTES, 0);
    WorkA.assign(WORK_BYTES, 0);
    WorkB.assign(WORK_BYTES, 0);
    EdBitmap[0] = uint8_t(w);
    EdBitmap[1] = uint8_t(h);
    for (int i = 0; i < 256; ++i) {
        EdPalette[size_t(3 * i)] = uint8_t(i / 4);
        EdPalette[size_t(3 * i + 1)] = uint8_t((i * 7) % 64);
        EdPalette[size_t(3 * i + 2)] = uint8_t(63 - i / 4);
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) EdPixel(x, y) = uint8_t((x / 8 + y / 6) * 9);
}

void BM_SoftLargestAreaStartValues(benchmark::State& state) {
    make_picture(ED_MAX_WIDTH, ED_MAX_HEIGHT);
    const std::vector<uint8_t> original = EdBitmap;
    SoftBase = SOFT_START_BASE;
    SoftScale = SOFT_START_SCALE;
    ComputeSoftNorm();
    SoftRadius = ComputeSoftRadius();
    ComputeSoftKernel();
    const int r = SoftRadius, w = ED_MAX_WIDTH, h = ED_MAX_HEIGHT;
    std::vector<uint32_t> sums(size_t(w) * h);
    bench::run_against(
        state,
        [&] {
            EdBitmap = original;
            SoftApply(nullptr);
            benchmark::DoNotOptimize(EdBitmap.data());
        },
        [&] {
            EdBitmap = original;
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    uint32_t s = 0;
                    for (int dx = -r; dx <= r; ++dx)
                        for (int dy = -r; dy <= r; ++dy) {
                            const int nx = x + dx, ny = y + dy;
                            s += nx >= 0 && nx < w && ny >= 0 && ny < h ? EdPixel(nx, ny) : EdPixel(x, y);
                        }
                    sums[size_t(y) * w + x] = s;
                }
            benchmark::DoNotOptimize(sums.data());
        });
    state.counters["radius"] = SoftRadius;
}
BENCHMARK(BM_SoftLargestAreaStartValues)->Unit(benchmark::kMillisecond);

Byte get_pixel(Integer x, Integer y) { return EdPixel(x, y); }
void set_pixel(Integer x, Integer y, Byte c) { EdPixel(x, y) = c; }

// Fills an empty area of w x h; reports the pixels filled.
void fill_whole_area(benchmark::State& state, int w, int h) {
    pc::set_heap_budget(pc::HEAP_BUDGET_BYTES);
    FillGet = get_pixel;
    FillSet = set_pixel;
    make_picture(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) EdPixel(x, y) = 1;
    SetFillWindow(0, 0, Integer(w - 1), Integer(h - 1));
    Byte colour = 1;
    bench::run_against(
        state,
        [&] {
            FloodFill(0, 0, colour = Byte(colour == 1 ? 2 : 1));
            benchmark::DoNotOptimize(EdBitmap.data());
        },
        [&] {
            colour = Byte(colour == 1 ? 2 : 1);
            for (Integer x = 0; x < w; ++x)
                for (Integer y = 0; y < h; ++y)
                    if (FillGet(x, y) != colour) FillSet(x, y, colour);
            benchmark::DoNotOptimize(EdBitmap.data());
        });
    // One more fill, counted: the pixels it reached.
    colour = Byte(colour == 1 ? 2 : 1);
    FloodFill(0, 0, colour);
    int filled = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) filled += EdPixel(x, y) == colour;
    state.counters["filled"] = filled;
}

void BM_FloodFillWholeArea(benchmark::State& state) {
    fill_whole_area(state, int(state.range(0)), int(state.range(1)));
}
BENCHMARK(BM_FloodFillWholeArea)->Args({40, 25})->Args({120, 100})->Args({252, 251})->Unit(benchmark::kMicrosecond);

}  // namespace
