// Idle CPU of the window host: measurements that need a display and take
// ten seconds of wall time each, so they are built but not part of the test
// run. Run them by hand:
//   xvfb-run -a build/tests/test_manual
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "platform/dos/runtime.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "window_machine.h"

using namespace pc;

namespace {
int64_t cpu_ns() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ns = [](const timeval& t) { return int64_t(t.tv_sec) * 1000000000 + int64_t(t.tv_usec) * 1000; };
    return ns(u.ru_utime) + ns(u.ru_stime);
}

// The machine in a real window, in mode 13h: the VGA's retrace task scans
// out and presents every frame. Null (the test skips) without a display.
bool start_window_machine() {
    if (!windowtest::start_in_window()) return false;
    Regs r;
    r.ax = 0x0013;
    intr(0x10, r);
    return true;
}

struct Usage {
    std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
    int64_t cpu0 = cpu_ns();
    int64_t machine0 = now_ns();
    double wall_s() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(); }
    double cpu_share() const { return double(cpu_ns() - cpu0) / 1e9 / wall_s(); }
    double machine_s() const { return double(now_ns() - machine0) / 1e9; }
    bool running(int seconds) const { return std::chrono::steady_clock::now() - wall0 < std::chrono::seconds(seconds); }
};
}  // namespace

// A program waiting for a key in a BIOS key-check loop must not burn a core.
TEST(HostSdl, IdleKeyCheckLoopUsesUnderThreePercentOfACore) {
    if (!start_window_machine()) GTEST_SKIP() << "no display";
    constexpr uint16_t KB_CHECK = 0x0100;
    constexpr uint16_t FLAG_ZERO = 0x40;
    Usage u;
    int64_t checks = 0;
    bool key = false;
    while (!key && u.running(10)) {
        Regs r;
        r.ax = KB_CHECK;
        intr(0x16, r);
        key = !(r.flags & FLAG_ZERO);
        ++checks;
    }
    std::printf("idle key check loop: %.2f s wall, %.2f s machine, %lld checks, CPU %.2f %% of a core\n", u.wall_s(),
                u.machine_s(), (long long)checks, 100.0 * u.cpu_share());
    EXPECT_LT(u.cpu_share(), 0.03);
    EXPECT_NEAR(u.machine_s(), u.wall_s(), 0.05);
    windowtest::back_to_headless();
}

// A loop waiting for the vertical retrace (the game's frame wait) sleeps
// between retraces and still sees every one of them.
TEST(HostSdl, IdleRetraceWaitSeesEveryRetraceAndSleeps) {
    if (!start_window_machine()) GTEST_SKIP() << "no display";
    constexpr uint8_t VRETRACE = 0x08;
    Usage u;
    int retraces = 0;
    while (u.running(10)) {
        while (inb(STATUS_1) & VRETRACE) {
        }
        while (!(inb(STATUS_1) & VRETRACE)) {
        }
        ++retraces;
    }
    const double expected = u.machine_s() * inspect::refresh_hz();
    std::printf("retrace wait loop: %.2f s wall, %.2f s machine, %d retraces of %.0f, %.2f Hz, CPU %.2f %% of a core\n",
                u.wall_s(), u.machine_s(), retraces, expected, inspect::refresh_hz(), 100.0 * u.cpu_share());
    EXPECT_NEAR(retraces, expected, 2.0);
    EXPECT_LT(u.cpu_share(), 0.03);
    windowtest::back_to_headless();
}
