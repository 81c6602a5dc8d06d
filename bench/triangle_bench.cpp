// FillTriangle on the emulated card against a plain scanline fill of the same
// triangles into a linear 320 x 200 buffer, timed in the same run; the ratio
// is reported as the counter "x_baseline".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "Planor.h"
#include "X_Triangle.h"
#include "bench_ratio.h"
#include "platform/observe.h"

namespace {

constexpr int SCREEN_W = 320, SCREEN_H = 200;
constexpr int TRIANGLES = 1000;

struct Tri {
    std::array<int16_t, 6> c;
    uint8_t colour;
};

std::vector<Tri> random_triangles() {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> x(0, SCREEN_W - 1), y(0, SCREEN_H - 1), col(1, 255);
    std::vector<Tri> t(TRIANGLES);
    for (Tri& tri : t) {
        for (int k = 0; k < 3; ++k) {
            tri.c[2 * k] = int16_t(x(rng));
            tri.c[2 * k + 1] = int16_t(y(rng));
        }
        tri.colour = uint8_t(col(rng));
    }
    return t;
}

// The plain reference: per row, the two edge crossings by floating-point
// interpolation, then a memset of the span.
void linear_fill(std::vector<uint8_t>& buf, const Tri& t) {
    struct P {
        double x, y;
    } p[3] = {{double(t.c[0]), double(t.c[1])}, {double(t.c[2]), double(t.c[3])},
              {double(t.c[4]), double(t.c[5])}};
    std::sort(p, p + 3, [](const P& a, const P& b) { return a.y < b.y; });
    if (p[2].y == p[0].y) return;
    for (int y = int(p[0].y) + 1; y <= int(p[2].y); ++y) {
        const double xl = p[0].x + (p[2].x - p[0].x) * (y - p[0].y) / (p[2].y - p[0].y);
        const bool upper = y <= p[1].y && p[1].y != p[0].y;
        const P& a = upper ? p[0] : p[1];
        const P& b = upper ? p[1] : p[2];
        const double xr = b.y == a.y ? b.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        int l = int(std::min(xl, xr)), r = int(std::max(xl, xr));
        l = std::max(l, 0);
        r = std::min(r, SCREEN_W - 1);
        if (r > l) std::memset(&buf[size_t(y) * SCREEN_W + l], t.colour, size_t(r - l + 1));
    }
}

void BM_FillTriangle_Random(benchmark::State& state) {
    const std::vector<Tri> tris = random_triangles();
    pc::inspect::reset_machine();
    x_set_mode(0, SCREEN_W);
    std::vector<uint8_t> buf(size_t(SCREEN_W) * SCREEN_H);
    const int64_t n = bench::run_against(
        state,
        [&] {
            for (const Tri& t : tris)
                FillTriangle(t.c[0], t.c[1], t.c[2], t.c[3], t.c[4], t.c[5], t.colour);
        },
        [&] {
            for (const Tri& t : tris) linear_fill(buf, t);
            benchmark::DoNotOptimize(buf.data());
            benchmark::ClobberMemory();
        });
    state.SetItemsProcessed(n * TRIANGLES);
}
BENCHMARK(BM_FillTriangle_Random)->Unit(benchmark::kMicrosecond);

}  // namespace
