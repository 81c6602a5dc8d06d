// Idle cost of the window host: a program waiting (for a key in text mode,
// for a key on a still Mode X screen, for the vertical retrace) in a real
// SDL window, for three seconds of wall time per repetition. The counter
// cpu_per_wall is CPU seconds of this process per wall second (0.01 = one
// per cent of a core). Needs a display (run under xvfb-run); without one the
// benchmarks say so and are skipped.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>

#include "../tests/manual/window_machine.h"
#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Keys.h"
#include "X_Text.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {

constexpr auto WAIT = std::chrono::seconds(3);
constexpr Word MODE_360X480 = 8;
constexpr uint16_t TEXT_MODE = 0x0003;
constexpr uint8_t BIOS_VIDEO_INT = 0x10;

int64_t cpu_ns() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ns = [](const timeval& t) { return int64_t(t.tv_sec) * 1000000000 + int64_t(t.tv_usec) * 1000; };
    return ns(u.ru_utime) + ns(u.ru_stime);
}

// Runs `wait_step` until WAIT has passed; the first second of each run is
// not counted (the window settles, the first frames are drawn).
void idle(benchmark::State& state, const std::function<void()>& screen, const std::function<void()>& wait_step) {
    if (!windowtest::start_in_window()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    screen();
    for (auto _ : state) {
        const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < settle) wait_step();
        const auto wall0 = std::chrono::steady_clock::now();
        const int64_t cpu0 = cpu_ns();
        while (std::chrono::steady_clock::now() - wall0 < WAIT) wait_step();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_per_wall"] = double(cpu_ns() - cpu0) / 1e9 / wall;
    }
    windowtest::back_to_headless();
}

// tutordemo's menu: text on the text screen, the cursor blinking, the
// program in the BIOS's blocking key read (which waits for the next event).
void BM_IdleTextModeKeyRead(benchmark::State& state) {
    idle(
        state,
        [] {
            pc::Regs r;
            r.ax = TEXT_MODE;
            pc::intr(BIOS_VIDEO_INT, r);
            for (int i = 0; i < 20; ++i) pc::console_write_line("A menu line of the tutorial, waiting for a key.");
        },
        [] { pc::wait_for_event(pc::now_ns() + 1000000000); });
}
BENCHMARK(BM_IdleTextModeKeyRead)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kSecond);

// modeshow's test screen: a still Mode X picture, a key-check loop.
void BM_IdleModeXKeyCheck(benchmark::State& state) {
    idle(
        state,
        [] {
            x_set_mode(MODE_360X480, 360);
            for (Word i = 0; i < 16; ++i) box(Word(i * 20), 40, Word(i * 20 + 18), 200, Word(i * 16 + 1));
        },
        [] { (void)KeysPressed(); });
}
BENCHMARK(BM_IdleModeXKeyCheck)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kSecond);

// A frame loop with nothing to draw: waiting for each vertical retrace.
void BM_IdleRetraceWait(benchmark::State& state) {
    idle(state, [] { x_set_mode(0, 320); }, [] { WaitRetrace(); });
}
BENCHMARK(BM_IdleRetraceWait)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
