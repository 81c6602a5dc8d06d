// The video BIOS: mode sets leave the standard register sets, the BIOS data
// area and the default palettes; write pixel, font pointers and adapter
// identity answer as a VGA with a colour monitor.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/bios/bios_fonts.h"
#include "platform/bios/bios_video.h"
#include "platform/observe.h"
#include "platform/pc.h"

using namespace pc;

namespace {
// Raises the emulated machine's video interrupt and checks what it leaves in the VGA registers,
// the planes, the DAC and the BIOS data area. int10 loads AX to DX, calls the service and hands
// back the registers as the service left them, so a test can ask and read the answer in one
// expression. The fixture resets the machine before each test, so nothing carries over, and a test
// sets the mode it needs before looking at the hardware. One register table serves both mode-set
// tests, each reading its own column.
Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    intr(0x10, r);
    return r;
}

uint8_t bda8(uint16_t off) { return inspect::real_memory()[linear(BDA_SEG, off)]; }
// Words are stored low byte first: 80 columns lie in memory as 50h 00h and read back as 0050h.
uint16_t bda16(uint16_t off) { return uint16_t(bda8(off) | (bda8(uint16_t(off + 1)) << 8)); }

class BiosVideo : public ::testing::Test {
protected:
    void SetUp() override { inspect::reset_machine(); }
};

struct RegCase {
    const char* name;
    // A plain function pointer lets one table mix sequencer, CRTC, graphics and attribute
    // registers, which are separate index spaces.
    uint8_t (*read)(uint8_t);
    uint8_t index;
    uint8_t mode13, mode03;
};

const RegCase REGISTER_CASES[] = {
    {"seq clocking", inspect::seq, SC_CLOCKING, 0x01, 0x00},
    {"seq map mask", inspect::seq, SC_MAP_MASK, 0x0F, 0x03},
    {"seq memory mode", inspect::seq, SC_MEMORY_MODE, 0x0E, 0x02},
    {"crtc h total", inspect::crtc, CRTC_H_TOTAL, 0x5F, 0x5F},
    {"crtc h display end", inspect::crtc, CRTC_H_DISPLAY_END, 0x4F, 0x4F},
    {"crtc v total", inspect::crtc, CRTC_V_TOTAL, 0xBF, 0xBF},
    {"crtc overflow", inspect::crtc, CRTC_OVERFLOW, 0x1F, 0x1F},
    {"crtc max scan line", inspect::crtc, CRTC_MAX_SCAN_LINE, 0x41, 0x4F},
    {"crtc v retrace start", inspect::crtc, CRTC_V_RETRACE_START, 0x9C, 0x9C},
    {"crtc v retrace end, protected", inspect::crtc, CRTC_V_RETRACE_END, 0x8E, 0x8E},
    {"crtc v display end", inspect::crtc, CRTC_V_DISPLAY_END, 0x8F, 0x8F},
    {"crtc offset", inspect::crtc, CRTC_OFFSET, 0x28, 0x28},
    {"crtc underline (doubleword)", inspect::crtc, CRTC_UNDERLINE, 0x40, 0x1F},
    {"crtc mode control", inspect::crtc, CRTC_MODE_CONTROL, 0xA3, 0xA3},
    {"gc mode", inspect::gc, GC_MODE, 0x40, 0x10},
    {"gc misc", inspect::gc, GC_MISC, 0x05, 0x0E},
    {"gc bit mask", inspect::gc, GC_BIT_MASK, 0xFF, 0xFF},
    {"attr mode control", inspect::attr, ATTR_MODE_CONTROL, 0x41, 0x0C},
    {"attr palette 6", inspect::attr, 0x06, 0x06, 0x14},
    {"attr pel pan", inspect::attr, ATTR_PEL_PAN, 0x00, 0x08},
};
}  // namespace

TEST_F(BiosVideo, SetMode13hLoadsTheStandardRegisterSet) {
    int10(0x0013);
    EXPECT_EQ(inspect::misc_output(), 0x63);
    for (const RegCase& c : REGISTER_CASES) EXPECT_EQ(c.read(c.index), c.mode13) << c.name;
    EXPECT_EQ(inspect::dac_mask(), 0xFF);
}

TEST_F(BiosVideo, SetMode03hLoadsTheStandardRegisterSet) {
    // The machine starts in text mode, so going through 13h first makes the second mode set undo
    // the graphics values itself.
    int10(0x0013);
    int10(0x0003);
    EXPECT_EQ(inspect::misc_output(), 0x67);
    for (const RegCase& c : REGISTER_CASES) EXPECT_EQ(c.read(c.index), c.mode03) << c.name;
}

TEST_F(BiosVideo, ModeSetLeavesTheTimingRegistersWriteProtected) {
    int10(0x0013);
    // A word write puts the low byte in the index port and the high byte in the data port above
    // it, so this tries to store 12h in horizontal total. Bit 7 of the retrace end register, set
    // in 8Eh, locks CRTC registers 0 to 7, and 5Fh has to stay.
    outw(CRTC_INDEX, CRTC_H_TOTAL | 0x1200);
    EXPECT_EQ(inspect::crtc(CRTC_H_TOTAL), 0x5F);
}

TEST_F(BiosVideo, ModeSetFillsTheBiosDataArea) {
    int10(0x0013);
    EXPECT_EQ(bda8(BDA_VIDEO_MODE), 0x13);
    EXPECT_EQ(bda16(BDA_COLUMNS), 40);
    EXPECT_EQ(bda16(BDA_CRTC_PORT), 0x3D4);
    // The row count is stored less one: 25 rows of 8 lines give 200, and in mode 03h 25 rows of 16
    // give 400.
    EXPECT_EQ(bda8(BDA_ROWS_MINUS_1), 24);
    EXPECT_EQ(bda8(BDA_CHAR_HEIGHT), 8);
    int10(0x0003);
    EXPECT_EQ(bda8(BDA_VIDEO_MODE), 0x03);
    EXPECT_EQ(bda16(BDA_COLUMNS), 80);
    EXPECT_EQ(bda8(BDA_ROWS_MINUS_1), 24);
    EXPECT_EQ(bda8(BDA_CHAR_HEIGHT), 16);
}

TEST_F(BiosVideo, Mode13hPaletteHasTextColoursGreyRampAndHueWheels) {
    int10(0x0013);
    EXPECT_EQ(inspect::dac(0), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(inspect::dac(1), (std::array<uint8_t, 3>{0, 0, 0x2A}));
    EXPECT_EQ(inspect::dac(6), (std::array<uint8_t, 3>{0x2A, 0x15, 0}));  // brown
    EXPECT_EQ(inspect::dac(15), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(inspect::dac(16), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(inspect::dac(31), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
    // Starts at 17 because each step is compared with the entry before it; equal neighbours would
    // fail too.
    for (int i = 17; i < 32; ++i) EXPECT_GT(inspect::dac(uint8_t(i))[0], inspect::dac(uint8_t(i - 1))[0]);
    // A wheel has 24 entries from 32 on, with a pure or mixed primary at each fourth one. Three
    // wheels of 24 take up 72 entries, so the next, darker group starts at 104.
    EXPECT_EQ(inspect::dac(32), (std::array<uint8_t, 3>{0, 0, 0x3F}));     // blue
    EXPECT_EQ(inspect::dac(36), (std::array<uint8_t, 3>{0x3F, 0, 0x3F}));  // magenta
    EXPECT_EQ(inspect::dac(40), (std::array<uint8_t, 3>{0x3F, 0, 0}));     // red
    EXPECT_EQ(inspect::dac(44), (std::array<uint8_t, 3>{0x3F, 0x3F, 0}));  // yellow
    EXPECT_EQ(inspect::dac(48), (std::array<uint8_t, 3>{0, 0x3F, 0}));     // green
    EXPECT_EQ(inspect::dac(52), (std::array<uint8_t, 3>{0, 0x3F, 0x3F}));  // cyan
    EXPECT_EQ(inspect::dac(104), (std::array<uint8_t, 3>{0, 0, 28}));      // dark blue wheel
    EXPECT_EQ(inspect::dac(248), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(inspect::dac(255), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(BiosVideo, Mode03hPaletteIsTheSixtyFourTextColours) {
    int10(0x0003);
    // Index bits 0 to 2 add 2Ah to blue, green and red, bits 3 to 5 add 15h in the same order. 14h
    // is bit 2 plus bit 4: red 2Ah, green 15h, which is brown.
    EXPECT_EQ(inspect::dac(0x14), (std::array<uint8_t, 3>{0x2A, 0x15, 0}));
    EXPECT_EQ(inspect::dac(0x07), (std::array<uint8_t, 3>{0x2A, 0x2A, 0x2A}));
    EXPECT_EQ(inspect::dac(0x38), (std::array<uint8_t, 3>{0x15, 0x15, 0x15}));
    EXPECT_EQ(inspect::dac(0x3F), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
}

TEST_F(BiosVideo, Mode13hClearsTheChainedWindowOnly) {
    // 06h leaves the chain-4 bit off and the map mask opens all four planes, so the fill also
    // reaches offsets that the chained window cannot address.
    outb(SC_INDEX, SC_MEMORY_MODE);
    outb(SC_DATA, 0x06);
    outw(SC_INDEX, SC_MAP_MASK | 0x0F00);
    vga_fill(0, 0x77, 65536);
    int10(0x0013);
    EXPECT_EQ(inspect::plane_byte(0, 0), 0);
    // Chain-4 sends address a to plane a & 3 at offset a & ~3, so the last address, 65535, is
    // plane 3, offset 65532.
    EXPECT_EQ(inspect::plane_byte(3, 65532), 0);
    // Offsets that chain-4 never reaches keep what they held.
    EXPECT_EQ(inspect::plane_byte(2, 1), 0x77);
    int10(0x0093);  // bit 7: keep memory
    vga_write(0, 5);
    int10(0x0093);
    EXPECT_EQ(inspect::plane_byte(0, 0), 5);
}

TEST_F(BiosVideo, Mode03hClearsTheCharacterBuffer) {
    poke16(TEXT_SEG, 0, 0x1E41);
    // 3998 is the last cell of the page: (24 * 80 + 79) * 2. Checking both ends shows the whole
    // page was cleared.
    poke16(TEXT_SEG, 3998, 0x1E41);
    int10(0x0003);
    EXPECT_EQ(peek16(TEXT_SEG, 0), 0x0720);
    EXPECT_EQ(peek16(TEXT_SEG, 3998), 0x0720);
}

TEST_F(BiosVideo, WritePixelInMode13hLandsInPlaneXMod4) {
    int10(0x0013);
    int10(0x0C2A, 0, 6, 3);  // x 6, y 3, colour 2Ah
    // The linear address is 3 * 320 + 6 = 966; 966 & 3 picks plane 2, and clearing those two bits
    // gives offset 964.
    EXPECT_EQ(inspect::plane_byte(2, 3 * 320 + 4), 0x2A);
    int10(0x0C2B, 0, 320, 0);  // off screen: nothing
    // Without a check on x, column 320 of row 0 would show up as the first pixel of row 1, at this
    // offset.
    EXPECT_EQ(inspect::plane_byte(0, 320), 0);
    int10(0x0003);
    int10(0x0C2C, 0, 0, 0);  // text mode: ignored
    EXPECT_EQ(inspect::plane_byte(0, 0), 0);
}

TEST_F(BiosVideo, FontInfoReturnsRomTablesAndSizes) {
    int10(0x0013);
    Regs r8 = int10(0x1130, 0x0300);
    EXPECT_EQ(r8.es, FONT_ROM_SEG);
    EXPECT_EQ(r8.cx, 8);
    EXPECT_EQ(r8.dl(), 24);
    Regs r14 = int10(0x1130, 0x0200);
    EXPECT_EQ(r14.es, FONT_ROM_SEG);
    EXPECT_EQ(r14.cx, 14);
    // Compared as linear addresses, since different segment and offset pairs can name the same
    // byte.
    EXPECT_EQ(linear(r8.es, r8.bp), bios_font_linear(8));
    EXPECT_EQ(linear(r14.es, r14.bp), bios_font_linear(14));
    // The two tables do not overlap: 128 x 8 and 256 x 14 bytes.
    const uint32_t a = linear(r8.es, r8.bp), b = linear(r14.es, r14.bp);
    EXPECT_TRUE(a + 128 * 8 <= b || b + 256 * 14 <= a);
}

TEST_F(BiosVideo, AdapterIdentityIsVgaWithColourMonitor) {
    Regs dcc = int10(0x1A00);
    EXPECT_EQ(dcc.al(), 0x1A);
    EXPECT_EQ(dcc.bl(), 0x08);
    EXPECT_EQ(dcc.bh(), 0x00);
    Regs ega = int10(0x1200, 0x0010);
    EXPECT_EQ(ega.bh(), 0x00);
    EXPECT_EQ(ega.bl(), 0x03);
    Regs eq;
    intr(0x11, eq);
    // Bits 4 and 5 of the equipment word give the initial video mode; 2 means 80 x 25 colour.
    EXPECT_EQ((eq.ax >> 4) & 3, 2);
    EXPECT_EQ(eq.ax, bda16(BDA_EQUIPMENT));
}

TEST_F(BiosVideo, GetModeReportsModeAndColumns) {
    int10(0x0013);
    Regs r = int10(0x0F00);
    EXPECT_EQ(r.al(), 0x13);
    EXPECT_EQ(r.ah(), 40);
}

TEST_F(BiosVideo, MachineStartsInTextMode) {
    EXPECT_EQ(bda8(BDA_VIDEO_MODE), 0x03);
    EXPECT_EQ(inspect::misc_output(), 0x67);
}

TEST_F(BiosVideo, Mode12hIsPlanar640x480With16Colours) {
    int10(0x0012);
    EXPECT_EQ(bda8(BDA_VIDEO_MODE), 0x12);
    EXPECT_EQ(bda16(BDA_COLUMNS), 80);
    EXPECT_EQ(inspect::seq(SC_MEMORY_MODE), 0x06);
    int10(0x0C0C, 0, 9, 2);  // colour 0Ch: planes 2 and 3
    // Eight pixels share a byte: x 9 is byte 1 of the row, second bit from the left, hence mask
    // 40h.
    EXPECT_EQ(inspect::plane_byte(0, 2 * 80 + 1), 0x00);
    EXPECT_EQ(inspect::plane_byte(2, 2 * 80 + 1), 0x40);
    EXPECT_EQ(inspect::plane_byte(3, 2 * 80 + 1), 0x40);
    const Frame f = inspect::frame();
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_NEAR(f.refresh_hz, 59.94, 0.01);
    EXPECT_EQ(f.index[2 * 640 + 9], 0x3C);  // attribute palette entry 12
    // Bit 7 of AL asks for xor and is not part of the colour: 0Ch xor 05h leaves 09h, planes 0 and
    // 3.
    int10(0x0C85, 0, 9, 2);                 // xor with 5: planes 0 and 2 flip
    EXPECT_EQ(inspect::plane_byte(0, 2 * 80 + 1), 0x40);
    EXPECT_EQ(inspect::plane_byte(2, 2 * 80 + 1), 0x00);
    EXPECT_EQ(inspect::plane_byte(3, 2 * 80 + 1), 0x40);
}

TEST_F(BiosVideo, RomFontsHoldTheBuiltInGlyphs) {
    const uint8_t* f8 = bios_font_8x8();
    const uint8_t* f14 = bios_font_8x14();
    ASSERT_NE(f8, nullptr);
    ASSERT_NE(f14, nullptr);
    const uint8_t* mem = inspect::real_memory();
    if (f8) {
        EXPECT_EQ(std::memcmp(mem + bios_font_linear(8), f8, 128 * 8), 0);
    }
    if (f14) {
        EXPECT_EQ(std::memcmp(mem + bios_font_linear(14), f14, 256 * 14), 0);
    }
    // A letter is not blank.
    if (f14) {
        int bits = 0;
        // A glyph starts at code times height, so 'A' is at 65 * 14 = 910; or-ing its rows gives
        // zero only if all are blank.
        for (int r = 0; r < 14; ++r) bits |= mem[bios_font_linear(14) + 'A' * 14 + r];
        EXPECT_NE(bits, 0);
    }
}

namespace {
uint16_t text_cell(int row, int col) { return peek16(TEXT_SEG, uint16_t((row * 80 + col) * 2)); }
void teletype(const char* s) {
    // The cast to uint8_t keeps a character above 7Fh from sign-extending into AH and changing the
    // function number.
    for (; *s; ++s) int10(uint16_t(0x0E00 | uint8_t(*s)));
}
}  // namespace

TEST_F(BiosVideo, TeletypeWritesAtTheCursorAndHandlesControlCharacters) {
    int10(0x0003);
    // C overwrites A after the carriage return; the line feed goes to row 1, column 1, where E
    // overwrites D.
    teletype("AB\rC\nD\bE");
    EXPECT_EQ(text_cell(0, 0), 0x0700 | 'C');
    EXPECT_EQ(text_cell(0, 1), 0x0700 | 'B');
    EXPECT_EQ(text_cell(1, 1), 0x0700 | 'E');  // line feed keeps the column; backspace steps back
    EXPECT_EQ(text_cell(1, 2), 0x0720);
    Regs r = int10(0x0300);
    EXPECT_EQ(r.dh(), 1);
    EXPECT_EQ(r.dl(), 2);
    // The hardware cursor follows the BIOS cursor.
    EXPECT_EQ((inspect::crtc(CRTC_CURSOR_HIGH) << 8) | inspect::crtc(CRTC_CURSOR_LOW), 80 + 2);
}

TEST_F(BiosVideo, TeletypeWrapsAndScrollsAtTheEndOfTheScreen) {
    int10(0x0003);
    int10(0x0200, 0, 0, 0x1800 | 79);  // row 24, column 79
    teletype("XY");
    EXPECT_EQ(text_cell(23, 79), 0x0700 | 'X');  // scrolled up by one
    EXPECT_EQ(text_cell(24, 0), 0x0700 | 'Y');
    Regs r = int10(0x0300);
    EXPECT_EQ(r.dx, 0x1801);
}

TEST_F(BiosVideo, ScrollUpMovesOnlyTheWindowAndBlanksWithTheGivenAttribute) {
    int10(0x0003);
    int10(0x0200, 0, 0, 0x0100);  // row 1
    int10(0x0941, 0x001E, 3);     // "AAA" yellow on blue
    // CX is the top left corner and DX the bottom right, row in the high byte. Row 1 moves to row
    // 0 inside columns 1 and 2, and row 3 is blanked with the attribute in BH.
    int10(0x0601, 0x1700, 0x0001, 0x0302);  // rows 0-3, columns 1-2, one line
    EXPECT_EQ(text_cell(0, 1), 0x1E41);
    EXPECT_EQ(text_cell(0, 2), 0x1E41);
    EXPECT_EQ(text_cell(0, 0), 0x0720);  // outside the window
    EXPECT_EQ(text_cell(1, 0), 0x1E41);
    EXPECT_EQ(text_cell(3, 1), 0x1720);
    int10(0x0600, 0x0700, 0x0000, 0x184F);  // AL 0: clear the whole screen
    EXPECT_EQ(text_cell(1, 0), 0x0720);
}

TEST_F(BiosVideo, TextServicesDoNothingInGraphicsModes) {
    int10(0x0013);
    // The starting value is taken from the machine, as the test cares only that the cell does not
    // change.
    const uint16_t before = text_cell(0, 0);
    teletype("Q");
    int10(0x0941, 0x001E, 3);
    EXPECT_EQ(text_cell(0, 0), before);
}
