// The window host's pure parts: the 4:3 picture size, the key table, the
// text-input character; and (run by hand under a display) the idle-CPU check.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "platform/host_headless.h"
#include "platform/host_sdl.h"
#include "platform/inspect.h"
#include "platform/pc.h"
#include "platform/runtime.h"
#include <SDL.h>

using namespace pc;

TEST(HostSdl, PictureSizeIsFourByThreeAndNeverShrinksTheFrame) {
    struct Case {
        int fw, fh, w, h;
    } cases[] = {
        {320, 200, 320, 240}, {320, 240, 320, 240}, {320, 400, 533, 400}, {360, 480, 640, 480},
        {376, 564, 752, 564}, {640, 400, 640, 480}, {720, 400, 720, 540}, {360, 270, 360, 270},
    };
    for (const Case& c : cases) {
        const DisplaySize d = display_size_for(c.fw, c.fh);
        EXPECT_EQ(d.w, c.w) << c.fw << "x" << c.fh;
        EXPECT_EQ(d.h, c.h) << c.fw << "x" << c.fh;
        EXPECT_GE(d.w, c.fw);
        EXPECT_GE(d.h, c.fh);
    }
}

TEST(HostSdl, KeysMapToSet1MakeCodesWithTheExtendedFlag) {
    struct Case {
        SDL_Scancode sdl;
        uint8_t pc;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false}, {SDL_SCANCODE_A, 0x1E, false},     {SDL_SCANCODE_Z, 0x2C, false},
        {SDL_SCANCODE_Y, 0x15, false},      {SDL_SCANCODE_0, 0x0B, false},     {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_SPACE, 0x39, false}, {SDL_SCANCODE_F1, 0x3B, false},
        {SDL_SCANCODE_F10, 0x44, false},    {SDL_SCANCODE_F11, 0x57, false},   {SDL_SCANCODE_LEFT, 0x4B, true},
        {SDL_SCANCODE_KP_4, 0x4B, false},   {SDL_SCANCODE_HOME, 0x47, true},   {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_RCTRL, 0x1D, true},   {SDL_SCANCODE_LCTRL, 0x1D, false}, {SDL_SCANCODE_RALT, 0x38, true},
        {SDL_SCANCODE_LSHIFT, 0x2A, false}, {SDL_SCANCODE_RSHIFT, 0x36, false}, {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
    };
    for (const Case& c : cases) {
        PcKey k;
        ASSERT_TRUE(sdl_scancode_to_pc(c.sdl, k)) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(k.scancode, c.pc) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(k.extended, c.extended) << SDL_GetScancodeName(c.sdl);
    }
    PcKey k;
    EXPECT_FALSE(sdl_scancode_to_pc(SDL_SCANCODE_F13, k));
    EXPECT_FALSE(sdl_scancode_to_pc(SDL_SCANCODE_UNKNOWN, k));
    EXPECT_FALSE(sdl_scancode_to_pc(-1, k));
    EXPECT_FALSE(sdl_scancode_to_pc(SDL_NUM_SCANCODES, k));
}

TEST(HostSdl, TextInputGivesTheLayoutsCp437Character) {
    EXPECT_EQ(text_input_to_cp437("a"), 'a');
    EXPECT_EQ(text_input_to_cp437("ä"), 0x84);
    EXPECT_EQ(text_input_to_cp437("ß"), 0xE1);
    EXPECT_EQ(text_input_to_cp437("é"), 0x82);
    EXPECT_EQ(text_input_to_cp437("€"), 0);
    EXPECT_EQ(text_input_to_cp437(""), 0);
    EXPECT_EQ(text_input_to_cp437(nullptr), 0);
}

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
    auto h = make_sdl_host();
    if (!h) return false;
    set_host(std::move(h));
    inspect::reset_machine();
    forget_window();
    ensure_window();
    Regs r;
    r.ax = 0x0013;
    intr(0x10, r);
    return true;
}

void back_to_headless() {
    set_host(make_headless_host());
    inspect::reset_machine();
    forget_window();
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
// Needs a display and takes 10 s of wall time, so it runs only on request:
//   xvfb-run -a build/tests/test_platform --gtest_also_run_disabled_tests --gtest_filter='*Idle*'
TEST(HostSdl, DISABLED_IdleKeyCheckLoopUsesUnderThreePercentOfACore) {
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
    back_to_headless();
}

// A loop waiting for the vertical retrace (the game's frame wait) sleeps
// between retraces and still sees every one of them.
TEST(HostSdl, DISABLED_IdleRetraceWaitSeesEveryRetraceAndSleeps) {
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
    back_to_headless();
}
