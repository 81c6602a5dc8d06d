// Beam timing: refresh rate from the dot clock and totals, status register
// bits over a frame, start address and pel panning latched at retrace start,
// and the retrace task that hands frames to the host.
#include <gtest/gtest.h>

#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/vga/vga_timing.h"
#include "vga_test_util.h"

using namespace pc;

namespace {
using namespace vgatest;

void set_mode(uint8_t mode) { bios_set_mode(mode); }

// The 480-line timing on top of mode 13h.
void program_480_lines() {
    unlock_crtc();
    const std::pair<uint8_t, uint8_t> writes[] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA},
                                                  {0x11, 0xAC}, {0x12, 0xDF}, {0x15, 0xE7}, {0x16, 0x06}};
    for (auto [i, v] : writes) crtc_write(i, v);
}

// Waits at the start of the next vertical retrace, as a program would.
void wait_retrace() {
    while (inb(STATUS_1) & STATUS_VRETRACE) {
    }
    while (!(inb(STATUS_1) & STATUS_VRETRACE)) {
    }
}

class VgaTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        inspect::reset_machine();
        set_mode(0x13);
    }
};
}  // namespace

TEST_F(VgaTimingTest, Mode13hRunsAt70HzWith449LinesOf800Dots) {
    const VgaTiming t = vga_timing();
    EXPECT_EQ(t.dot_clock_hz, DOT_CLOCK_25_HZ);
    EXPECT_EQ(t.h_total_dots, 800);
    EXPECT_EQ(t.h_display_dots, 640);
    EXPECT_EQ(t.v_total_lines, 449);
    EXPECT_EQ(t.v_display_lines, 400);
    EXPECT_EQ(t.v_retrace_start, 412);
    EXPECT_EQ(t.v_retrace_lines, 2);
    EXPECT_NEAR(inspect::refresh_hz(), 70.086, 0.001);
}

TEST_F(VgaTimingTest, TextModeUsesTheFasterClockAndNineDotCharacters) {
    set_mode(0x03);
    const VgaTiming t = vga_timing();
    EXPECT_EQ(t.dot_clock_hz, DOT_CLOCK_28_HZ);
    EXPECT_EQ(t.dots_per_char, 9);
    EXPECT_EQ(t.h_total_dots, 900);
    EXPECT_NEAR(t.refresh_hz, 70.09, 0.01);
}

TEST_F(VgaTimingTest, FourHundredEightyLineTimingRunsNear60Hz) {
    program_480_lines();
    const VgaTiming t = vga_timing();
    EXPECT_EQ(t.v_total_lines, 527);
    EXPECT_EQ(t.v_display_lines, 480);
    EXPECT_EQ(t.v_retrace_start, 490);
    EXPECT_NEAR(t.refresh_hz, 59.7, 0.1);
}

TEST_F(VgaTimingTest, StatusBitsOverOneFrame) {
    wait_retrace();
    while (inb(STATUS_1) & STATUS_VRETRACE) {
    }
    // From the end of one retrace to the end of the next, one read a microsecond.
    const VgaTiming t = vga_timing();
    int outside_reads = 0, retrace_reads = 0, blank_rises = 0;
    uint8_t prev = STATUS_DISPLAY_DISABLED;
    for (;;) {
        const uint8_t s = inb(STATUS_1);
        if (s & STATUS_VRETRACE) {
            ++retrace_reads;
        } else {
            if (retrace_reads) break;
            ++outside_reads;
        }
        if ((s & STATUS_DISPLAY_DISABLED) && !(prev & STATUS_DISPLAY_DISABLED)) ++blank_rises;
        prev = s;
        ASSERT_LT(outside_reads, 20000);
    }
    EXPECT_NEAR((outside_reads + retrace_reads) * double(STATUS_READ_NS), double(t.frame_ns),
                2.0 * STATUS_READ_NS);
    // The retrace lasts two lines of 31.8 us.
    EXPECT_NEAR(retrace_reads * double(STATUS_READ_NS), 2 * t.line_ns, 1.0 * STATUS_READ_NS);
    // Bit 0 rises at the end of each of the 400 displayed lines.
    EXPECT_EQ(blank_rises, 400);
}

TEST_F(VgaTimingTest, RetraceBitIsNeverSetWhileLinesAreDisplayed) {
    for (int i = 0; i < 20000; ++i) {
        const uint8_t s = inb(STATUS_1);
        if (s & STATUS_VRETRACE) {
            ASSERT_TRUE(s & STATUS_DISPLAY_DISABLED);
        }
    }
}

TEST_F(VgaTimingTest, RetracesAreCountedWithoutAnyoneReadingStatus) {
    const int64_t before = vga_retrace_count();
    const int64_t t0 = now_ns();
    wait_until(t0 + 10 * vga_timing().frame_ns + 1000);
    EXPECT_EQ(vga_retrace_count() - before, 10);
}

TEST_F(VgaTimingTest, StartAddressTakesEffectAtTheNextRetraceStart) {
    wait_retrace();
    crtc_write(CRTC_START_HIGH, 0x12);
    crtc_write(CRTC_START_LOW, 0x34);
    EXPECT_EQ(vga_latched().start_address, 0);
    // Nobody touches a port until the retrace has begun.
    wait_until(vga_next_retrace_ns() - 1000);
    EXPECT_EQ(vga_latched().start_address, 0);
    wait_until(vga_next_retrace_ns() + 1000);
    EXPECT_EQ(vga_latched().start_address, 0x1234);
}

TEST_F(VgaTimingTest, TheValueHeldAtRetraceStartIsTheOneLatched) {
    wait_retrace();
    crtc_write(CRTC_START_LOW, 0x10);
    crtc_write(CRTC_START_LOW, 0x20);  // replaces the first before any retrace
    wait_until(vga_next_retrace_ns() + 1000);
    crtc_write(CRTC_START_LOW, 0x30);  // after the retrace began: waits a frame
    EXPECT_EQ(vga_latched().start_address, 0x20);
    wait_until(vga_next_retrace_ns());
    EXPECT_EQ(vga_latched().start_address, 0x30);
}

TEST_F(VgaTimingTest, ChangeDuringRetraceWaitsForTheFollowingOne) {
    wait_retrace();  // just after the retrace began
    set_pel_pan(2);
    EXPECT_EQ(vga_latched().pel_pan, 0);
    const int64_t next = vga_next_retrace_ns();
    wait_until(next - 1000);
    EXPECT_EQ(vga_latched().pel_pan, 0);
    wait_until(next);
    EXPECT_EQ(vga_latched().pel_pan, 2);
}

TEST_F(VgaTimingTest, TimingChangeStartsANewFrame) {
    const int64_t now = now_ns();
    program_480_lines();
    const VgaTiming t = vga_timing();
    const int64_t next = vga_next_retrace_ns();
    EXPECT_NEAR(double(next - now), t.v_retrace_start * t.line_ns, t.line_ns);
}

namespace {
class FrameCountingHost : public HeadlessHost {
public:
    bool wants_frame() override { return true; }
    void present(const Frame& f) override {
        ++frames;
        width = f.width;
        height = f.height;
        at_ns.push_back(now_ns());
    }
    int frames = 0;
    int width = 0, height = 0;
    std::vector<int64_t> at_ns;
};
}  // namespace

TEST(VgaRetraceTask, PresentsOneFrameAtEachRetraceStart) {
    auto owned = std::make_unique<FrameCountingHost>();
    FrameCountingHost* h = owned.get();
    set_host(std::move(owned));
    inspect::reset_machine();
    set_mode(0x13);
    const int64_t t0 = now_ns();
    const int64_t first = vga_next_retrace_ns();
    wait_until(t0 + 1000000000);  // one second
    EXPECT_GE(h->frames, 69);
    EXPECT_LE(h->frames, 71);
    EXPECT_EQ(h->width, 320);
    EXPECT_EQ(h->height, 200);
    ASSERT_FALSE(h->at_ns.empty());
    const auto it = std::find(h->at_ns.begin(), h->at_ns.end(), first);
    EXPECT_NE(it, h->at_ns.end());
    set_host(make_headless_host());
    inspect::reset_machine();
}
