// Beam timing: refresh rate from the dot clock and totals, status register
// bits over a frame, the start address latched at retrace start and the pel
// panning at display start, and the retrace task that hands frames to the
// host.
#include "platform/vga/vga_timing.h"

#include <gtest/gtest.h>

#include <functional>

#include "machine_test_util.h"
#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/vga/vga_scanout.h"
#include "vga_test_util.h"

using namespace pc;

namespace {
using namespace vgatest;
using machinetest::just_after_mixing;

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

// A status read is a poll point: an interrupt handler it delivers may take
// time, and the status it returns is the one after the handler, as on the
// card, where the read comes after the interrupt.
TEST_F(VgaTimingTest, AStatusReadAfterAHandlerThatTookTimeShowsTheStatusAfterIt) {
    wait_retrace();  // in the retrace: it ends within two lines
    const int64_t ends = vga_status_settles_ns(now_ns());
    ASSERT_LT(ends, INT64_MAX);
    set_event_sink(HostEvent::Type::Key, [&](const HostEvent&) { wait_until(ends + STATUS_READ_NS); });
    auto* headless = dynamic_cast<HeadlessHost*>(&host());
    ASSERT_NE(headless, nullptr);
    HostEvent key;
    key.type = HostEvent::Type::Key;
    headless->push_event(key, now_ns());
    EXPECT_FALSE(inb(STATUS_1) & STATUS_VRETRACE);
    set_event_sink(HostEvent::Type::Key, nullptr);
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

// The panning is taken where the display begins: a write in the retrace
// pans the coming frame, one during the display the frame after it.
TEST_F(VgaTimingTest, PelPanningIsLatchedWhereTheDisplayBegins) {
    wait_retrace();  // just after the retrace began
    set_pel_pan(2);
    EXPECT_EQ(vga_latched().pel_pan, 2) << "the coming frame";
    const int64_t display = vga_next_present_ns();
    wait_until(display + 1000);
    EXPECT_EQ(vga_latched().pel_pan, 2);
    set_pel_pan(4);  // during the display: this frame keeps its panning
    EXPECT_EQ(vga_latched().pel_pan, 2);
    wait_until(vga_next_retrace_ns() - 1000);
    EXPECT_EQ(vga_latched().pel_pan, 2);
    wait_until(vga_next_present_ns() + 1000);
    EXPECT_EQ(vga_latched().pel_pan, 4);
}

TEST_F(VgaTimingTest, TimingChangeStartsANewFrame) {
    const int64_t now = now_ns();
    program_480_lines();
    const VgaTiming t = vga_timing();
    const int64_t next = vga_next_retrace_ns();
    EXPECT_NEAR(double(next - now), t.v_retrace_start * t.line_ns, t.line_ns);
}

// For each timing, and after a timing change in mid-frame: the time given
// for a retrace to come is the first at which the count reaches it.
TEST_F(VgaTimingTest, RetraceTimesAheadAreWhereTheCountReachesThem) {
    const std::pair<const char*, std::function<void()>> timings[] = {
        {"mode 13h", [] {}},
        {"480 lines", program_480_lines},
        {"text mode", [] { set_mode(0x03); }},
        {"480 lines begun mid-frame", [] {
             wait_until(now_ns() + vga_timing().frame_ns / 3);
             program_480_lines();
         }}};
    for (const auto& [what, program] : timings) {
        SCOPED_TRACE(what);
        set_mode(0x13);
        program();
        const int64_t count = vga_retrace_count();
        EXPECT_EQ(vga_retrace_ns(count + 1), vga_next_retrace_ns());
        for (int64_t n = count + 1; n <= count + 3; ++n) {
            const int64_t at = vga_retrace_ns(n);
            wait_until(at - 1);
            EXPECT_EQ(vga_retrace_count(), n - 1) << "a nanosecond before retrace " << n;
            wait_until(at);
            EXPECT_EQ(vga_retrace_count(), n) << "at retrace " << n;
        }
    }
}

TEST_F(VgaTimingTest, ARetraceHasNoWorkForAHostThatWantsNoFrames) {
    vga_write(100, 7);  // a picture not shown yet
    just_after_mixing();
    EXPECT_GT(next_wake_due(), vga_next_retrace_ns());
}

namespace {
class FrameCountingHost : public HeadlessHost {
public:
    bool wants_frame() override { return true; }
    void present(const Frame& f) override {
        ++frames;
        last = f;
        at_ns.push_back(now_ns());
    }
    int frames = 0;
    Frame last;
    std::vector<int64_t> at_ns;
};

// A machine in mode 13h whose retraces hand their frames to a counting host.
class VgaRetraceTask : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FrameCountingHost>();
        host = owned.get();
        set_host(std::move(owned));
        inspect::reset_machine();
        set_mode(0x13);
    }
    void TearDown() override {
        set_host(make_headless_host());
        inspect::reset_machine();
    }
    // Runs the machine for the given number of frames of mode 13h.
    void run_frames(int n) { wait_until(now_ns() + int64_t(n) * vga_timing().frame_ns); }
    FrameCountingHost* host = nullptr;
};
}  // namespace

TEST_F(VgaRetraceTask, NewPictureIsPresentedWhereTheDisplayAfterTheNextRetraceBeginsAndAStillOneNotAgain) {
    const int64_t retrace = vga_next_retrace_ns(), first = vga_next_present_ns();
    const VgaTiming t = vga_timing();
    EXPECT_NEAR(double(first - retrace), (t.v_total_lines - t.v_retrace_start) * t.line_ns, 1.0);
    run_frames(70);  // about a second
    ASSERT_EQ(host->frames, 1);
    EXPECT_EQ(host->at_ns[0], first);
    EXPECT_EQ(host->last.width, 320);
    EXPECT_EQ(host->last.height, 200);
}

// Each step either changes the picture (one frame at the next retrace,
// showing the change) or does not (no scan-out at all).
TEST_F(VgaRetraceTask, OnlyWritesThatCanChangeThePictureCauseAScanOut) {
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const Step steps[] = {
        {"pixel write", [] { vga_write(100, 7); }, true},
        {"map mask write", [] { outw(SC_INDEX, 0x0F02); }, false},
        {"graphics controller write", [] { outw(GC_INDEX, 0xFF08); }, false},
        {"video memory read", [] { (void)vga_read(100); }, false},
        {"status and key checks", [] { (void)inb(STATUS_1); }, false},
        {"DAC entry", [] {
             outb(DAC_WRITE_INDEX, 7);
             for (int k = 0; k < 3; ++k) outb(DAC_DATA, 63);
         }, true},
        {"DAC index only", [] { outb(DAC_WRITE_INDEX, 9); }, false},
        {"start address", [] { crtc_write(CRTC_START_LOW, 0x10); }, true},
    };
    run_frames(2);
    for (const Step& s : steps) {
        const int before = host->frames;
        s.act();
        run_frames(3);
        EXPECT_EQ(host->frames - before, s.changes ? 1 : 0) << s.what;
    }
}

TEST_F(VgaRetraceTask, PresentedFrameShowsTheWriteMadeBeforeTheRetrace) {
    run_frames(2);
    vga_write(0, 0x2A);  // chain-4: pixel (0, 0)
    run_frames(1);
    ASSERT_EQ(host->frames, 2);
    EXPECT_EQ(host->last.index[0], 0x2A);
}

TEST_F(VgaRetraceTask, TextModeRedrawsForTextWritesAndForTheCursorBlinkOnly) {
    set_mode(0x03);
    run_frames(2);
    const int settled = host->frames;
    // The cursor blinks every 8 frames: 80 frames bring 10 phase changes.
    run_frames(80);
    EXPECT_NEAR(host->frames - settled, 10, 1);
    const int blinked = host->frames;
    poke8(TEXT_SEG, 0, 'A');
    run_frames(1);
    EXPECT_EQ(host->frames - blinked, 1);
    // A hidden cursor and no blinking: nothing more to show.
    crtc_write(CRTC_CURSOR_START, 0x20);
    (void)inb(STATUS_1);  // the attribute flip-flop to the index
    outb(ATTR_INDEX, 0x10 | ATTR_PAS);
    outb(ATTR_INDEX, 0x00);  // attribute mode: text, no blink
    run_frames(2);
    const int still = host->frames;
    run_frames(80);
    EXPECT_EQ(host->frames, still);
}

// Where the status register settles, checked against the register itself
// over two frames of each timing, at times that fall on every part of a
// line, and inside a retrace and the blanking before one: at the time
// given, the first of its set bits (retrace, else display disabled) is
// clear, a nanosecond before it is still set, and a status with neither
// bit set never settles.
TEST_F(VgaTimingTest, StatusSettlesWhereItsFirstSetBitClears) {
    const std::pair<const char*, std::function<void()>> timings[] = {
        {"mode 13h", [] {}}, {"480 lines", program_480_lines}, {"text mode", [] { set_mode(0x03); }}};
    int settled[2] = {0, 0};  // retraces, blankings
    // Looks at the status at machine time t; returns where the check ended.
    const auto check = [&settled](int64_t t) {
        wait_until(t);
        const uint8_t status = vga_status();
        const int64_t at = vga_status_settles_ns(now_ns());
        const uint8_t bit = status & STATUS_VRETRACE ? STATUS_VRETRACE : status & STATUS_DISPLAY_DISABLED;
        if (!bit) {
            EXPECT_EQ(at, INT64_MAX) << "at " << now_ns();
            return now_ns();
        }
        EXPECT_GT(at, now_ns());
        wait_until(at - 1);
        EXPECT_TRUE(vga_status() & bit) << "a nanosecond before " << at;
        wait_until(at);
        EXPECT_FALSE(vga_status() & bit) << "at " << at;
        ++settled[bit == STATUS_VRETRACE ? 0 : 1];
        return at;
    };
    constexpr int64_t STEP_NS = 7919;  // a prime: the samples drift over the lines
    for (const auto& [what, program] : timings) {
        SCOPED_TRACE(what);
        program();
        settled[0] = settled[1] = 0;
        const int64_t end = now_ns() + 2 * vga_timing().frame_ns;
        for (int64_t t = now_ns(); t < end;) t = check(t) + STEP_NS;
        check(vga_next_retrace_ns() + 1000);                                   // in the retrace
        check(vga_next_retrace_ns() - 3 * int64_t(vga_timing().line_ns));  // blanking before it
        EXPECT_EQ(settled[0], 1);
        EXPECT_GE(settled[1], 100);
    }
}

// A sleep may pass over a retrace only while the picture it would show is
// the one shown: a write makes the next retrace a wake again.
TEST_F(VgaRetraceTask, ASleepWakesForARetraceOnlyWhenThePictureChanged) {
    run_frames(2);  // the first picture is shown
    just_after_mixing();
    EXPECT_GT(next_wake_due(), vga_next_present_ns()) << "nothing new to show";
    vga_write(100, 7);
    EXPECT_EQ(next_wake_due(), vga_next_present_ns()) << "a pixel written";
    run_frames(1);
    just_after_mixing();
    EXPECT_GT(next_wake_due(), vga_next_present_ns()) << "the pixel shown";
}

// An unchanged text picture turns by itself where a blink phase turns, and
// a frame is presented exactly where the display after that retrace begins;
// with nothing blinking it never turns.
TEST_F(VgaRetraceTask, TextPictureTurnsAtTheBlinkRetraces) {
    set_mode(0x03);
    run_frames(2);
    const auto next_multiple = [](int64_t period) {
        return (vga_retrace_count() / period + 1) * period;
    };
    for (int turn = 0; turn < 3; ++turn) {
        const int64_t at = vga_picture_turns_ns();
        ASSERT_EQ(at, vga_retrace_ns(next_multiple(8))) << "cursor blink " << turn;
        const int frames = host->frames;
        wait_until(at);
        const int64_t shown = vga_next_present_ns();
        wait_until(shown);
        EXPECT_EQ(host->frames, frames + 1);
        EXPECT_EQ(host->at_ns.back(), shown);
    }
    crtc_write(CRTC_CURSOR_START, 0x20);  // the cursor hidden: the characters' blink is left
    EXPECT_EQ(vga_picture_turns_ns(), vga_retrace_ns(next_multiple(16)));
    (void)inb(STATUS_1);
    outb(ATTR_INDEX, 0x10 | ATTR_PAS);
    outb(ATTR_INDEX, 0x00);  // attribute mode: text, no blink
    EXPECT_EQ(vga_picture_turns_ns(), INT64_MAX);
    set_mode(0x13);
    EXPECT_EQ(vga_picture_turns_ns(), INT64_MAX) << "graphics";
}
