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
}  // namespace

// A program waiting for a key in a poll loop, with a 70 Hz retrace that
// scans out and presents a 320 x 200 frame, must not burn a core. Needs a
// display and takes 10 s of wall time, so it runs only on request:
//   xvfb-run -a build/tests/test_platform --gtest_also_run_disabled_tests --gtest_filter='*IdleKeyWait*'
TEST(HostSdl, DISABLED_IdleKeyWaitUsesUnderThreePercentOfACore) {
    auto h = make_sdl_host();
    if (!h) GTEST_SKIP() << "no display";
    set_host(std::move(h));
    inspect::reset_machine();
    forget_window();
    ensure_window();
    constexpr int64_t FRAME_NS = 14285714;  // 70 Hz
    static int frames_presented = 0;
    // Stands for the retrace task: a scan-out (palette indexes through a
    // 256-colour table into RGB) and the presentation, 70 times a second.
    static Frame f;
    f.width = 320;
    f.height = 200;
    f.index.resize(320 * 200);
    f.rgb.resize(320 * 200 * 3);
    for (size_t i = 0; i < f.index.size(); ++i) f.index[i] = uint8_t(i * 7);
    add_task(now_ns() + FRAME_NS, [](int64_t t) {
        if (host().wants_frame()) {
            uint8_t palette[256][3];
            for (int c = 0; c < 256; ++c) palette[c][0] = palette[c][1] = palette[c][2] = uint8_t(c);
            uint8_t* out = f.rgb.data();
            for (uint8_t v : f.index) {
                out[0] = palette[v][0];
                out[1] = palette[v][1];
                out[2] = palette[v][2];
                out += 3;
            }
            host().present(f);
            ++frames_presented;
        }
        return t + FRAME_NS;
    });
    static bool key = false;
    set_event_sink(HostEvent::Type::Key, [](const HostEvent&) { key = true; });
    constexpr int64_t KEY_CHECK_NS = 1000;
    const auto wall0 = std::chrono::steady_clock::now();
    const int64_t cpu0 = cpu_ns();
    const int64_t machine0 = now_ns();
    int64_t polls = 0;
    while (!key && std::chrono::steady_clock::now() - wall0 < std::chrono::seconds(10)) {
        poll(KEY_CHECK_NS);
        ++polls;
    }
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu_share = double(cpu_ns() - cpu0) / 1e9 / wall_s;
    const double machine_s = double(now_ns() - machine0) / 1e9;
    std::printf("idle key wait: %.2f s wall, %.2f s machine, %lld polls, %d frames, CPU %.2f %% of a core\n", wall_s,
                machine_s, (long long)polls, frames_presented, 100.0 * cpu_share);
    EXPECT_LT(cpu_share, 0.03);
    EXPECT_NEAR(machine_s, wall_s, 0.05);
    EXPECT_GT(frames_presented, 600);  // the picture kept coming at about 70 Hz
    set_host(make_headless_host());
    inspect::reset_machine();
    forget_window();
}
