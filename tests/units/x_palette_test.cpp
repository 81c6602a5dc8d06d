// DAC writes, pacing waits, fades and the default palette.
#include "X_Palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "X_Const.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;

namespace {

using Rgb = std::array<uint8_t, 3>;

// A palette whose entry i is (i mod 64, (i + 1) mod 64, (i + 2) mod 64).
std::vector<Byte> ramp() {
    std::vector<Byte> p(PAL_TABLE_BYTES);
    for (int i = 0; i < PAL_TABLE_BYTES; ++i) p[i] = Byte((i / 3 + i % 3) % 64);
    return p;
}

// Leaves the machine just after the end of a vertical retrace.
void leave_retrace() {
    WaitRetrace();
    while (inb(STATUS_1) & STATUS_VRETRACE) {
    }
}

struct WaitCase {
    Word count;
    std::vector<size_t> sync_entries;  // entries written before each wait
};
class SetPaletteWaits : public Fresh, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SetPaletteWaits, WaitsAfterEvery61Entries) {
    const WaitCase c = GetParam();
    const auto pal = ramp();
    leave_retrace();
    start_log();
    std::vector<size_t> points;
    {
        PollProbe probe;
        SetPalette(pal.data(), c.count, 0, true);
        points = probe.sync_points();
    }
    std::vector<size_t> want;
    for (size_t e : c.sync_entries) want.push_back(4 * e);  // index + three bytes per entry
    EXPECT_EQ(points, want);
    if (c.count == 0) {
        EXPECT_TRUE(inspect::port_log().empty());
        return;
    }
    const size_t last = 3 * (c.count - 1);
    EXPECT_EQ(inspect::dac(Byte(c.count - 1)), (Rgb{pal[last], pal[last + 1], pal[last + 2]}));
    if (!c.sync_entries.empty()) {
        EXPECT_TRUE(inb(STATUS_1) & STATUS_VRETRACE);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SetPaletteWaits,
                         ::testing::Values(WaitCase{61, {61}}, WaitCase{60, {}},
                                           WaitCase{256, {61, 122, 183, 244}}, WaitCase{0, {}}));

TEST_F(Fresh, SetPaletteWithoutWaitNeverPolls) {
    const auto pal = ramp();
    start_log();
    PollProbe probe;
    SetPalette(pal.data(), 256, 0, false);
    EXPECT_TRUE(probe.sync_points().empty());
    EXPECT_EQ(count_port_writes(DAC_DATA), 768u);
}

TEST_F(Fresh, SetPaletteDoesNotWaitWhenARetraceIsInProgress) {
    const auto pal = ramp();
    // A retrace of 15 lines (about 480 µs) outlasts the 61 entries' port
    // writes, so the pacing check after entry 61 finds it still running.
    constexpr uint8_t RETRACE_LINES = 15;
    const uint8_t start = inspect::crtc(CRTC_V_RETRACE_START);
    outb(CRTC_INDEX, CRTC_V_RETRACE_END);
    outb(CRTC_DATA, uint8_t((inspect::crtc(CRTC_V_RETRACE_END) & 0x70) |
                            ((start + RETRACE_LINES) & 0x0F)));
    WaitRetrace();  // a retrace has just begun
    const int64_t t0 = now_ns();
    const int64_t retraces = vga_retrace_count();
    SetPalette(pal.data(), 61, 0, true);
    EXPECT_EQ(vga_retrace_count(), retraces);
    // The port writes themselves take machine time (~250 µs); waiting for
    // a retrace would take a frame (14 ms).
    EXPECT_LT(now_ns() - t0, 1000000);
    EXPECT_TRUE(inb(STATUS_1) & STATUS_VRETRACE);
}

// Between two pacing waits 61 entries go to the DAC; on the card those 244
// port writes outlast the retrace, so each wait meets a new one. That needs
// port writes to take bus time on the machine clock.
bool port_writes_take_time() {
    const int64_t t0 = now_ns();
    for (int i = 0; i < 244; ++i) outb(DAC_PIXEL_MASK, 0xFF);
    return now_ns() > t0;
}

TEST_F(Fresh, SetPaletteWaitsForFourRetracesOnAFullTable) {
    if (!retrace_counter_works()) GTEST_SKIP() << "display timing without a retrace counter";
    if (!port_writes_take_time()) GTEST_SKIP() << "port writes take no machine time";
    const auto pal = ramp();
    leave_retrace();
    const int64_t before = vga_retrace_count();
    SetPalette(pal.data(), 256, 0, true);
    EXPECT_EQ(vga_retrace_count() - before, 4);
}

TEST_F(Fresh, SetPaletteIndexWrapsFrom255To0) {
    const Byte p[] = {1, 2, 3, 4, 5, 6};
    SetColor(1, 9, 9, 9);
    SetPalette(p, 2, 255, false);
    EXPECT_EQ(inspect::dac(255), (Rgb{1, 2, 3}));
    EXPECT_EQ(inspect::dac(0), (Rgb{4, 5, 6}));
    EXPECT_EQ(inspect::dac(1), (Rgb{9, 9, 9}));
}

TEST_F(Fresh, SetColorWritesOneEntry) {
    start_log();
    SetColor(77, 10, 20, 30);
    EXPECT_EQ(inspect::dac(77), (Rgb{10, 20, 30}));
    EXPECT_EQ(inspect::port_log().size(), 4u);
}

TEST_F(Fresh, BlackPaletteLeavesEntryZero) {
    const auto pal = ramp();
    SetPalette(pal.data(), 256, 0, false);
    outb(DAC_PIXEL_MASK, 0x0F);
    PollProbe probe;
    BlackPalette();
    EXPECT_EQ(inspect::dac_mask(), 0xFF);
    EXPECT_EQ(inspect::dac(0), (Rgb{pal[0], pal[1], pal[2]}));
    for (int i = 1; i < 256; ++i) ASSERT_EQ(inspect::dac(Byte(i)), (Rgb{0, 0, 0})) << i;
    EXPECT_TRUE(probe.sync_points().empty());  // no retrace wait
}

// The values written for the red byte of one entry, call after call.
std::vector<Byte> red_writes_of(Byte entry) {
    std::vector<Byte> out;
    const auto& log = inspect::port_log();
    for (size_t i = 0; i + 1 < log.size(); ++i)
        if (log[i].port == DAC_WRITE_INDEX && log[i].value == entry && log[i + 1].port == DAC_DATA)
            out.push_back(log[i + 1].value);
    return out;
}

TEST_F(Fresh, FadeOutStepsFrom63DownToBlackIn65Frames) {
    std::vector<Byte> pal(PAL_TABLE_BYTES, 0);
    pal[3 * 5] = 63;
    const auto copy = pal;
    start_log();
    std::vector<size_t> points;
    {
        PollProbe probe;
        FadeOut(pal.data());
        points = probe.sync_points();
    }
    const auto reds = red_writes_of(5);
    ASSERT_EQ(reds.size(), 65u);
    EXPECT_EQ(reds[0], 63);
    EXPECT_EQ(reds[1], 62);
    EXPECT_EQ(reds[2], 61);
    EXPECT_EQ(reds[32], 31);  // level 32
    EXPECT_EQ(reds[64], 0);
    for (size_t i = 1; i < reds.size(); ++i) EXPECT_LE(reds[i], reds[i - 1]);
    // One retrace wait before each of the 65 full-table writes.
    ASSERT_EQ(points.size(), 65u);
    for (size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k], k * 1024);
    EXPECT_EQ(pal, copy);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(inspect::dac(Byte(i)), (Rgb{0, 0, 0}));
}

TEST_F(Fresh, FadeOutLasts65Retraces) {
    if (!retrace_counter_works()) GTEST_SKIP() << "display timing without a retrace counter";
    std::vector<Byte> pal(PAL_TABLE_BYTES, 63);
    const int64_t before = vga_retrace_count();
    FadeOut(pal.data());
    EXPECT_EQ(vga_retrace_count() - before, 65);
}

TEST_F(Fresh, FadeInStartsAtTwoSixtyFourthsAndEndsAtThePalette) {
    const auto pal = ramp();
    std::vector<Byte> p = pal;
    p[3 * 9] = 63;
    start_log();
    FadeIn(p.data());
    const auto reds = red_writes_of(9);
    ASSERT_EQ(reds.size(), 63u);
    EXPECT_EQ(reds[0], 1);
    EXPECT_EQ(reds[62], 63);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(inspect::dac(Byte(i)), (Rgb{p[3 * i], p[3 * i + 1], p[3 * i + 2]})) << i;
}

TEST_F(Fresh, DefaultPaletteIsAColourCubeWithGreys) {
    leave_retrace();
    start_log();
    std::vector<size_t> points;
    {
        PollProbe probe;
        DefaultPalette();
        points = probe.sync_points();
    }
    EXPECT_EQ(points, (std::vector<size_t>{244, 488, 732, 976}));  // paced
    EXPECT_EQ(inspect::dac(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(inspect::dac(153), (Rgb{36, 40, 36}));
    EXPECT_EQ(inspect::dac(202), (Rgb{48, 50, 48}));
    EXPECT_EQ(inspect::dac(251), (Rgb{60, 60, 60}));
    EXPECT_EQ(inspect::dac(43), (Rgb{12, 0, 12}));  // red step 1, blue step 1
    EXPECT_EQ(inspect::dac(252), (Rgb{12, 12, 12}));
    EXPECT_EQ(inspect::dac(253), (Rgb{25, 25, 25}));
    EXPECT_EQ(inspect::dac(254), (Rgb{50, 50, 50}));
    EXPECT_EQ(inspect::dac(255), (Rgb{63, 63, 63}));
    EXPECT_EQ(inspect::dac(Gray3), (Rgb{36, 40, 36}));
    EXPECT_EQ(inspect::dac(Gray5), (Rgb{63, 63, 63}));
}

TEST(PalBufferTest, HoldsTheWorkBuffer) { EXPECT_EQ(PalBuffer.size(), 776u); }

}  // namespace
