// Mode setting: geometry, registers programmed, refusal, clip window.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Planor.h"
#include "X_Const.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;

namespace {

// ret is the page size in bytes, bpl * max_y, as in 90 * 480 = 43200. vheight is 65535 / bpl
// rounded down, hence 1023 and not 1024 for 64 bytes a line. The scroll ranges are the virtual
// size minus the visible one, and max_x and max_y are the full width and height, not the last
// coordinates.
struct Geometry {
    Word mode, width;
    Word ret, max_x, max_y, bpl, vwidth, vheight, scroll_x, scroll_y;
};

class ModeGeometry : public Fresh, public ::testing::WithParamInterface<Geometry> {};

TEST_P(ModeGeometry, DerivesTheScreenGeometry) {
    const Geometry g = GetParam();
    EXPECT_EQ(x_set_mode(g.mode, g.width), g.ret);
    EXPECT_EQ(GetMaxX, g.max_x);
    EXPECT_EQ(GetMaxY, g.max_y);
    EXPECT_EQ(PhysBytesPerLine, Word(g.max_x / 4));
    EXPECT_EQ(BytesPerLine, g.bpl);
    EXPECT_EQ(VirtualWidth, g.vwidth);
    EXPECT_EQ(VirtualHeight, g.vheight);
    EXPECT_EQ(MaxScrollX, g.scroll_x);
    EXPECT_EQ(MaxScrollY, g.scroll_y);
    EXPECT_EQ(ClipLeft, 0);
    EXPECT_EQ(ClipTop, 0);
    // The horizontal clip bounds count byte columns of four pixels, so the full width is bpl,
    // while the vertical ones count lines.
    EXPECT_EQ(ClipRight, g.bpl);
    EXPECT_EQ(ClipBottom, g.vheight);
    EXPECT_TRUE(InGraphics);
    EXPECT_EQ(CurrXMode, g.mode);
    // The offset register holds the line length in units of two bytes: 45 for 90 bytes a line.
    EXPECT_EQ(inspect::crtc(CRTC_OFFSET), Byte(g.bpl / 2));
    EXPECT_EQ(peek16(BDA_SEG, BDA_COLUMNS), g.bpl);
}

// A width below the mode's own is raised to it, and a larger one is cut to a multiple of 8 pixels:
// 380 becomes 376, or 94 bytes a line. In the last row 141000 wraps to 9928 and 262 - 564 to
// 65234.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeGeometry,
    ::testing::Values(
        //       mode width  ret    maxX maxY bpl vwidth vheight scrollX scrollY
        Geometry{8, 360, 43200, 360, 480, 90, 360, 728, 0, 248},
        Geometry{3, 400, 24000, 360, 240, 100, 400, 655, 40, 415},
        Geometry{3, 380, 22560, 360, 240, 94, 376, 697, 16, 457},
        Geometry{0, 0, 16000, 320, 200, 80, 320, 819, 0, 619},
        Geometry{0, 200, 16000, 320, 200, 80, 320, 819, 0, 619},
        Geometry{13, 256, 15360, 256, 240, 64, 256, 1023, 0, 783},
        // A width that is negative as a signed number counts as too small.
        Geometry{0, 40000, 16000, 320, 200, 80, 320, 819, 0, 619},
        // Page size and scroll range wrap at 16 bits: 250 * 564 = 141000.
        Geometry{11, 1000, Word(141000), 376, 564, 250, 1000, 262, 624, Word(262 - 564)}));

TEST_F(Fresh, ModeAbove13IsRefusedWithoutTouchingTheCard) {
    const Word mouse_back = MouseBack;
    const Byte gray3 = Gray3;
    // A valid wide mode, a moved start address and page values set by hand come first, so that
    // zeros after the refusal show a reset and not state that was already clear.
    ASSERT_NE(x_set_mode(8, 400), MODE_REFUSED);
    x_set_activ_start_addr(8, 8);
    PageMode = 1;
    VisiblePageOfs = 5;
    VisibleX4 = 3;
    MouseBack = 0x1234;
    Gray3 = 7;
    // Logging starts after the valid mode set, whose own port writes would otherwise fail the
    // empty-log check.
    start_log();
    EXPECT_EQ(x_set_mode(14, 320), MODE_REFUSED);
    EXPECT_TRUE(inspect::port_log().empty());
    EXPECT_FALSE(InGraphics);
    // A refusal does not fall back to the previous mode: its geometry, page state and clip window
    // are gone, so drawing needs a new valid mode set first.
    for (Word v : {CurrXMode, GetMaxX, GetMaxY, PhysBytesPerLine, BytesPerLine, VirtualWidth,
                   VirtualHeight, MaxScrollX, MaxScrollY, ScreenOfs, PageMode, VisiblePageOfs,
                   VisibleX4, ClipTop, ClipBottom, ClipLeft, ClipRight})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(MouseBack, 0x1234);
    EXPECT_EQ(Gray3, 7);
    // These globals survive the refused call, so the test itself must put back the values it
    // overwrote.
    MouseBack = mouse_back;
    Gray3 = gray3;
}

struct ModeRegs {
    Word mode;
    Byte misc;          // 0: keep what the BIOS mode set left
    const char* crtc;   // "index=value ..." in hexadecimal, as the mode table lists them
};

// Index=value pairs of a mode's CRTC writes.
std::map<Byte, Byte> parse_writes(const char* text) {
    // The character positions are fixed, so a token needs two hexadecimal digits on each side of
    // one separator: "17=E3" gives index 0x17 and value 0xE3. A repeated index keeps its last
    // value.
    std::map<Byte, Byte> out;
    std::istringstream in(text);
    for (std::string pair; in >> pair;)
        out[Byte(std::stoi(pair.substr(0, 2), nullptr, 16))] = Byte(std::stoi(pair.substr(3, 2), nullptr, 16));
    return out;
}

constexpr Byte BIOS_MISC = 0x63;  // what the BIOS mode set 13h leaves
// 25 registers, indexes 00h to 18h.
constexpr Byte CRTC_REGISTERS = 0x19;
constexpr Byte WRITE_PROTECT = 0x80;

class ModeRegisters : public Fresh, public ::testing::WithParamInterface<ModeRegs> {};

// Every CRTC register of a mode, one by one: the table's values where it
// writes one (the offset 13h follows the width), the BIOS mode 13h values
// elsewhere (11h with its write protect cleared).
TEST_P(ModeRegisters, ProgramsTheTableValuesAndNothingElse) {
    const ModeRegs m = GetParam();
    // The BIOS mode set runs first and its registers are copied before x_set_mode changes them;
    // the copy supplies the expected value wherever the table has no entry.
    Regs r;
    r.ax = 0x0013;
    intr(0x10, r);
    std::vector<Byte> bios(CRTC_REGISTERS);
    for (Byte i = 0; i < CRTC_REGISTERS; ++i) bios[i] = inspect::crtc(i);
    ASSERT_EQ(inspect::misc_output(), BIOS_MISC);
    Word w, h;
    x_get_mode_size(m.mode, w, h);
    x_set_mode(m.mode, w);
    EXPECT_EQ(inspect::misc_output(), m.misc ? m.misc : BIOS_MISC);
    std::map<Byte, Byte> want = parse_writes(m.crtc);
    // One byte covers four pixels and the register counts two bytes, hence the division by 8: 360
    // gives 45, or 0x2D. This replaces a 13h entry parsed from the table.
    want[CRTC_OFFSET] = Byte(w / 8);
    if (!want.count(CRTC_V_RETRACE_END)) want[CRTC_V_RETRACE_END] = Byte(bios[CRTC_V_RETRACE_END] & ~WRITE_PROTECT);
    for (Byte i = 0; i < CRTC_REGISTERS; ++i) {
        const Byte expected = want.count(i) ? want[i] : bios[i];
        EXPECT_EQ(inspect::crtc(i), expected) << "mode " << m.mode << " CRTC " << std::hex << int(i);
    }
    // Memory mode 0x06 has chain-4 off, which makes the planes separately addressable. Reset 0x03
    // lets the sequencer run, and map mask 0x0F enables four planes.
    EXPECT_EQ(inspect::seq(SC_MEMORY_MODE), 0x06);
    EXPECT_EQ(inspect::seq(SC_RESET), 0x03);
    EXPECT_EQ(inspect::seq(SC_MAP_MASK), 0x0F);
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
}

// 0xE7 differs from 0xE3 in one clock select bit and goes with the modes 360 or 376 pixels wide.
// The function at the end names each test after its mode number.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeRegisters,
    ::testing::Values(
        ModeRegs{0, 0, "14=00 17=E3"},
        ModeRegs{1, 0xE3, "06=0D 07=3E 09=41 10=EA 11=AC 12=DF 14=00 15=E7 16=06 17=E3"},
        ModeRegs{2, 0xE7, "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 14=00 17=E3"},
        ModeRegs{3, 0xE7, "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=0D 07=3E 09=41 10=EA 11=AC 12=DF 13=2D 14=00 15=E7 16=06 17=E3"},
        ModeRegs{4, 0xE7, "00=6E 01=5D 02=5E 03=91 04=62 05=8F 06=62 07=F0 09=61 0F=31 10=37 11=89 12=33 13=2F 14=00 15=3C 16=5C 17=E3"},
        ModeRegs{5, 0xE3, "09=40 14=00 17=E3"},
        ModeRegs{6, 0xE3, "06=0D 07=3E 09=40 10=EA 11=AC 12=DF 14=00 15=E7 16=06 17=E3"},
        ModeRegs{7, 0xE7, "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 09=40 14=00 17=E3"},
        ModeRegs{8, 0xE7, "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=0D 07=3E 09=40 10=EA 11=AC 12=DF 13=2D 14=00 15=E7 16=06 17=E3"},
        ModeRegs{9, 0xE7, "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 09=40 10=88 11=85 12=67 13=2D 14=00 15=6D 16=BA 17=E3"},
        ModeRegs{10, 0xE7, "00=6E 01=5D 02=5E 03=91 04=62 05=8F 06=62 07=0F 09=40 0F=31 10=37 11=89 12=33 13=2F 14=00 15=3C 16=5C 17=E3"},
        ModeRegs{11, 0xE7, "00=6E 01=5D 02=5E 03=91 04=62 05=8F 06=62 07=F0 09=60 0F=31 10=37 11=89 12=33 13=2F 14=00 15=3C 16=5C 17=E3"},
        ModeRegs{12, 0xE3, "00=5F 01=3F 02=42 03=9F 04=4C 05=00 14=00 17=E3"},
        ModeRegs{13, 0xE3, "00=5F 01=3F 02=42 03=9F 04=4C 05=00 06=0D 07=3E 09=41 10=EA 11=AC 12=DF 14=00 15=E7 16=06 17=E3"}),
    [](const ::testing::TestParamInfo<ModeRegs>& i) { return "Mode" + std::to_string(i.param.mode); });

TEST_F(Fresh, ModeSetUnlocksTheTimingRegistersFirst) {
    // As the BIOS leaves it: 00h-07h write protected.
    outw(CRTC_INDEX, CRTC_V_RETRACE_END | 0x8E00);
    x_set_mode(2, 360);
    EXPECT_EQ(inspect::crtc(CRTC_H_TOTAL), 0x6B);
    EXPECT_EQ(inspect::crtc(CRTC_H_RETRACE_END), 0x8A);
    // Mode 2 does not write 11h: only the protect bit was cleared.
    EXPECT_EQ(inspect::crtc(CRTC_V_RETRACE_END), 0x0E);
}

TEST_F(Fresh, ModeSetOrdersResetClockAndUnlock) {
    start_log();
    x_set_mode(3, 360);
    const auto& log = inspect::port_log();
    // Returns the first matching position at or after from, or log.size() if there is none; a
    // negative value matches any value. Index and data are logged as separate entries, so a
    // register's data is one position after its index.
    auto find = [&](uint16_t port, int value, size_t from = 0) {
        for (size_t i = from; i + 1 <= log.size(); ++i)
            if (log[i].port == port && (value < 0 || log[i].value == value)) return i;
        return log.size();
    };
    const size_t reset = find(SC_INDEX, SC_RESET);
    ASSERT_LT(reset + 1, log.size());
    EXPECT_EQ(log[reset + 1].value, 0x01);
    const size_t misc = find(MISC_OUTPUT, 0xE7);
    EXPECT_GT(misc, reset);
    // Starting at reset + 2 skips the reset's own index and data, so this finds the later write
    // that releases the sequencer. The clock has to change while the reset is held.
    const size_t run = find(SC_INDEX, SC_RESET, reset + 2);
    ASSERT_LT(run + 1, log.size());
    EXPECT_EQ(log[run + 1].value, 0x03);
    // This also catches a missing clock write: misc would then be log.size(), which no found
    // position exceeds.
    EXPECT_GT(run, misc);
    // The first CRTC data write after the reset is the unlock of 11h.
    const size_t first_data = find(CRTC_DATA, -1, run);
    ASSERT_LT(first_data, log.size());
    EXPECT_EQ(log[first_data - 1].port, CRTC_INDEX);
    EXPECT_EQ(log[first_data - 1].value, CRTC_V_RETRACE_END);
    EXPECT_EQ(log[first_data].value & CRTC_PROTECT_BIT, 0);
}

TEST_F(Fresh, ModeSetClearsAllFourPlanes) {
    // The planes need other contents first, or a mode set that clears nothing could pass on memory
    // that was already zero.
    fill_pattern();
    x_set_mode(5, 320);
    // A step of 257 varies both the low and the high byte of the sampled offsets. The check of
    // 0xFFFF afterwards catches a clear that stops one byte short.
    for (uint32_t off = 0; off < VGA_PLANE_BYTES; off += 257)
        for (int p = 0; p < 4; ++p) ASSERT_EQ(inspect::plane_byte(p, uint16_t(off)), 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(inspect::plane_byte(p, 0xFFFF), 0);
}

TEST_F(Fresh, MaxModeAndModeSizes) {
    EXPECT_EQ(x_max_mode(), 13);
    const Word sizes[14][2] = {{320, 200}, {320, 240}, {360, 200}, {360, 240}, {376, 282},
                               {320, 400}, {320, 480}, {360, 400}, {360, 480}, {360, 360},
                               {376, 308}, {376, 564}, {256, 200}, {256, 240}};
    start_log();
    for (Word m = 0; m < 14; ++m) {
        Word w = 1, h = 1;
        x_get_mode_size(m, w, h);
        EXPECT_EQ(w, sizes[m][0]) << m;
        EXPECT_EQ(h, sizes[m][1]) << m;
    }
    // Mode 14 is the first invalid number. Starting from 1 tells a size that was set to 0 from one
    // left untouched.
    Word w = 1, h = 1;
    x_get_mode_size(14, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(inspect::port_log().empty());
}

// InGraphics stays true after the switch to text, so it cannot be used to tell which kind of mode
// the screen is in.
TEST_F(Fresh, TextModeKeepsTheState) {
    x_set_mode(8, 400);
    x_set_activ_start_addr(4, 2);
    const Word ofs = ScreenOfs, bpl = BytesPerLine;
    x_text_mode();
    EXPECT_TRUE(InGraphics);
    EXPECT_EQ(ScreenOfs, ofs);
    EXPECT_EQ(BytesPerLine, bpl);
    EXPECT_EQ(CurrXMode, 8);
}

struct Clip {
    Integer x1, y1, x2, y2;
    Word left, right, top, bottom;
};
class ClipRect : public Fresh, public ::testing::WithParamInterface<Clip> {};

// Corners are ordered as signed pixels before x is shifted right by 2 into byte columns. With x
// from -8 to 8, -8 stays on the left and becomes 65528 >> 2 = 16382, so the left bound ends up
// above the right bound of 2.
TEST_P(ClipRect, OrdersCornersAndShiftsX) {
    const Clip c = GetParam();
    x_set_clip_rect(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(ClipLeft, c.left);
    EXPECT_EQ(ClipRight, c.right);
    EXPECT_EQ(ClipTop, c.top);
    EXPECT_EQ(ClipBottom, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(Table, ClipRect,
                         ::testing::Values(Clip{100, 50, 20, 10, 5, 25, 10, 50},
                                           Clip{20, 10, 100, 50, 5, 25, 10, 50},
                                           Clip{40, 0, 80, 100, 10, 20, 0, 100},
                                           // A negative x is shifted as an unsigned word.
                                           Clip{-8, 0, 8, 0, 16382, 2, 0, 0}));

}  // namespace
