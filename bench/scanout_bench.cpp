// Scan-out speed: one 360x480 unchained frame to palette indexes and RGB,
// against a plain memcpy of as many RGB bytes in the same run. Prints the
// microseconds per frame of each and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/vga/vga_scanout.h"

namespace {
constexpr int WIDTH = 360, HEIGHT = 480;
constexpr size_t RGB_BYTES = size_t(WIDTH) * HEIGHT * 3;

void crtc(uint8_t index, uint8_t value) { pc::outw(pc::CRTC_INDEX, uint16_t(index | (value << 8))); }
void seq(uint8_t index, uint8_t value) { pc::outw(pc::SC_INDEX, uint16_t(index | (value << 8))); }

// Mode 13h reprogrammed to 360x480 unchained, planes filled with a pattern.
void program_360x480() {
    pc::inspect::reset_machine();
    pc::Regs r;
    r.ax = 0x13;
    pc::intr(0x10, r);
    seq(pc::SC_MEMORY_MODE, 0x06);
    seq(pc::SC_RESET, 0x01);
    pc::outb(pc::MISC_OUTPUT, 0xE7);
    seq(pc::SC_RESET, 0x03);
    crtc(pc::CRTC_V_RETRACE_END, pc::inspect::crtc(pc::CRTC_V_RETRACE_END) & 0x7F);
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
        {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
        {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}};
    for (auto [i, v] : writes) crtc(i, v);
    for (int p = 0; p < 4; ++p) {
        seq(pc::SC_MAP_MASK, uint8_t(1 << p));
        for (uint32_t off = 0; off < pc::VGA_PLANE_BYTES; ++off) pc::vga_write(uint16_t(off), uint8_t(off * 7 + p));
    }
}

void BM_Scanout360x480(benchmark::State& state) {
    program_360x480();
    pc::Frame frame;
    pc::vga_scanout(frame);
    if (frame.width != WIDTH || frame.height != HEIGHT) {
        state.SkipWithError("the registers do not give 360x480");
        return;
    }
    for (auto _ : state) {
        pc::vga_scanout(frame);
        benchmark::DoNotOptimize(frame.rgb.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Scanout360x480)->Unit(benchmark::kMicrosecond);

void BM_MemcpyBaseline(benchmark::State& state) {
    std::vector<uint8_t> src(RGB_BYTES, 0x5A), dst(RGB_BYTES);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), RGB_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);

// Real time a program spends in a retrace wait loop on the status port (one
// virtual frame of 1 us polls), for comparison with the frame itself.
void BM_WaitRetrace(benchmark::State& state) {
    program_360x480();
    for (auto _ : state) {
        while (pc::inb(pc::STATUS_1) & pc::STATUS_VRETRACE) {
        }
        while (!(pc::inb(pc::STATUS_1) & pc::STATUS_VRETRACE)) {
        }
    }
}
BENCHMARK(BM_WaitRetrace)->Unit(benchmark::kMicrosecond);

// Keeps the per-iteration times so that main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                us[r.benchmark_name()] = r.real_accumulated_time * 1e6 / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> us;
};
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto scan = reporter.us.find("BM_Scanout360x480");
    const auto copy = reporter.us.find("BM_MemcpyBaseline");
    if (scan != reporter.us.end() && copy != reporter.us.end() && copy->second > 0)
        std::printf("scan-out %.1f us/frame, memcpy of %zu RGB bytes %.1f us, ratio %.2f\n", scan->second,
                    RGB_BYTES, copy->second, scan->second / copy->second);
    benchmark::Shutdown();
    return 0;
}
