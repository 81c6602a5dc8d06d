// The cost of GIF capture per frame: each iteration records 30 frames
// (start, the frames handed over as a host hands them, stop). 30 stay below
// the recorder's queue limit, so the machine's thread never waits for the
// encoder here (at 70 Hz it has 14 ms a frame to keep up). Counters:
//   machine_us  time per frame spent in the host's call (compare, copy,
//               queue: what the machine's thread pays)
//   total_us    the whole recording per frame, encoding and file included
//   memcpy_us   baseline in the same run: copying the frame's RGB once
//   x_memcpy    machine_us / memcpy_us
// Pictures: a 16 x 16 pointer moving over a still 320 x 200 screen, and a
// palette fade that changes every pixel of 320 x 200 and 360 x 480 screens.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/host/gif_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int FRAMES = 30;
constexpr int64_t RETRACE_NS = 14'285'714;  // 70 Hz
constexpr int CURSOR = 16;

enum class Change { Pointer, Fade };

// A picture with some structure (stripes and a gradient, as menus and
// backgrounds have), coloured through a palette scaled by `level` of 63.
pc::Frame picture(int w, int h, int level) {
    pc::Frame f;
    f.width = w;
    f.height = h;
    f.refresh_hz = 70;
    f.index.resize(size_t(w) * h);
    f.rgb.resize(f.index.size() * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.index[size_t(y) * w + x] = uint8_t((x / 8) * 3 + (y / 5) * 7);
    for (size_t i = 0; i < f.index.size(); ++i) {
        const int v = f.index[i];
        f.rgb[i * 3] = uint8_t((v & 0xE0) * level / 63);
        f.rgb[i * 3 + 1] = uint8_t(((v << 3) & 0xE0) * level / 63);
        f.rgb[i * 3 + 2] = uint8_t(((v << 6) & 0xC0) * level / 63);
    }
    return f;
}

// The frames of one recording.
std::vector<pc::Frame> frames(int w, int h, Change change) {
    std::vector<pc::Frame> out;
    const pc::Frame base = picture(w, h, 63);
    for (int k = 0; k < FRAMES; ++k) {
        if (change == Change::Fade) {
            out.push_back(picture(w, h, 63 - k % 64));
            continue;
        }
        pc::Frame f = base;
        const int x0 = 20 + k * 2, y0 = 30 + k;
        for (int y = y0; y < y0 + CURSOR; ++y)
            for (int x = x0; x < x0 + CURSOR - (y - y0); ++x) {  // a pointer's triangle
                f.index[size_t(y) * w + x] = 15;
                std::memset(&f.rgb[(size_t(y) * w + x) * 3], 255, 3);
            }
        out.push_back(std::move(f));
    }
    return out;
}

void BM_GifCapture(benchmark::State& state, int w, int h, Change change) {
    const std::vector<pc::Frame> shown = frames(w, h, change);
    const std::string path = "/tmp/planor_gif_bench_" + std::to_string(::getpid()) + ".gif";
    std::vector<uint8_t> copy(shown[0].rgb.size());
    double in_machine = 0, total = 0, in_memcpy = 0;
    int64_t recorded = 0;
    for (auto _ : state) {
        pc::GifRecorder rec;
        std::string error;
        const auto t0 = Clock::now();
        if (!rec.start(path, shown[0], 0, 1, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int k = 1; k < FRAMES; ++k) {
            const auto a = Clock::now();
            rec.add(shown[size_t(k)], k * RETRACE_NS);
            in_machine += std::chrono::duration<double>(Clock::now() - a).count();
        }
        if (!rec.stop(FRAMES * RETRACE_NS, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        const auto m = Clock::now();
        for (int k = 1; k < FRAMES; ++k) {
            std::memcpy(copy.data(), shown[size_t(k)].rgb.data(), copy.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        in_memcpy += std::chrono::duration<double>(Clock::now() - m).count();
        recorded += FRAMES - 1;
    }
    std::remove(path.c_str());
    const double us = 1e6 / double(recorded);
    state.counters["machine_us"] = in_machine * us;
    state.counters["total_us"] = total * us;
    state.counters["memcpy_us"] = in_memcpy * us;
    state.counters["x_memcpy"] = in_memcpy > 0 ? in_machine / in_memcpy : 0;
}

BENCHMARK_CAPTURE(BM_GifCapture, pointer_320x200, 320, 200, Change::Pointer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifCapture, fade_320x200, 320, 200, Change::Fade)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifCapture, fade_360x480, 360, 480, Change::Fade)->Unit(benchmark::kMillisecond);

}  // namespace
