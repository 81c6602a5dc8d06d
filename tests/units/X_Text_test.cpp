// X_Text on the emulated VGA: measuring, glyph drawing (row and column
// routines), the umlaut mapping, colour codes, panels and the line editor.
//
// The fixture answers the BIOS font query itself with two tables of its own
// in real memory, so every drawn pixel can be predicted from the test's data:
// glyph c has its leftmost pixel set in row 0 and the bits of c in its last
// row; a few codes carry special patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Keys.h"
#include "X_Text.h"
#include "platform/observe.h"
#include "platform/pc.h"

using namespace pc;

namespace {

constexpr uint16_t FONT_SEG = 0x9000;
constexpr uint16_t FONT_8X8_OFF = 0x0000;
constexpr uint16_t FONT_8X14_OFF = 0x1000;
constexpr uint8_t LEFT_PIXEL = 0x80;   // BIOS rows: bit 7 is the leftmost pixel
constexpr uint8_t WIDE_GLYPH = 1;      // row 0 all eight pixels, rows 2 and 3 one edge each
constexpr int BPL = 80;                // bytes per line of the 320-pixel test page

uint8_t pixel(int x, int y) { return inspect::plane_byte(x & 3, uint16_t(y * BPL + (x >> 2))); }

// Pixels x0..x0+n-1 of row y, '.' for 0 and the digit/letter of the colour.
std::string row(int x0, int y, int n) {
    std::string s;
    for (int x = x0; x < x0 + n; ++x) {
        const uint8_t p = pixel(x, y);
        s += p == 0 ? '.' : char(p < 10 ? '0' + p : 'a' + p - 10);
    }
    return s;
}

void plant_bios_glyph(uint16_t off, int height, int c, std::vector<uint8_t> rows) {
    for (int r = 0; r < height; ++r)
        poke8(FONT_SEG, uint16_t(off + c * height + r), r < int(rows.size()) ? rows[r] : 0);
}

class TextTest : public ::testing::Test {
protected:
    std::vector<uint8_t> queried_tables;

    void SetUp() override {
        inspect::reset_machine();
        ASSERT_EQ(x_set_mode(0, 320), BPL * 200);
        ASSERT_EQ(BytesPerLine, BPL);
        for (int c = 0; c < 256; ++c) {
            plant_bios_glyph(FONT_8X8_OFF, 8, c, {LEFT_PIXEL, 0, 0, 0, 0, 0, 0, uint8_t(c)});
            plant_bios_glyph(FONT_8X14_OFF, 14, c, {LEFT_PIXEL | 0x40});
        }
        plant_bios_glyph(FONT_8X8_OFF, 8, WIDE_GLYPH, {0xFF, 0x00, 0x80, 0x01});
        const FarPtr chained = get_vector(0x10);
        set_vector(0x10, register_handler([this, chained](Regs& r) {
            if (r.ax != 0x1130) {
                call_far(chained, r);
                return;
            }
            queried_tables.push_back(r.bh());
            r.es = FONT_SEG;
            r.bp = r.bh() == 0x03 ? FONT_8X8_OFF : FONT_8X14_OFF;
        }));
        InitFonts();
        InputMode = 0;
        FlushKeys();
    }
    void TearDown() override {
        FlushKeys();
        RegisterFont(nullptr, 0);
        InitFonts();
        SetFont(0);
    }
};

// A proportional row-layout user font: first character 32, height 3, glyph
// g (character 32 + g) has row 0 = g's low bits, rows 1-2 empty, width byte.
std::vector<uint8_t> row_font(int glyphs, uint8_t fixed_width, auto width_of) {
    std::vector<uint8_t> f{32, 0, 3, fixed_width};
    for (int g = 0; g < glyphs; ++g) {
        f.push_back(uint8_t(g));
        f.push_back(0);
        f.push_back(0);
        if (fixed_width == 0) f.push_back(width_of(g));
    }
    return f;
}

std::vector<uint8_t> port_data_writes(uint16_t port) {
    std::vector<uint8_t> v;
    for (const auto& w : inspect::port_log())
        if (w.port == port) v.push_back(w.value);
    return v;
}

}  // namespace

// --- fonts and measuring ----------------------------------------------------

TEST_F(TextTest, InitFontsAsksForTheEightAndFourteenRowTables) {
    EXPECT_EQ(queried_tables, (std::vector<uint8_t>{0x03, 0x02}));
    EXPECT_EQ(FontType, 0);
}

TEST_F(TextTest, LineHeightIsNineForEightRowsAndFifteenForFourteen) {
    struct Case {
        uint8_t font;
        uint8_t height;
    } cases[] = {{0, 9}, {1, 15}, {0, 9}, {7, 9}};
    for (const Case& c : cases) {
        SetFont(c.font);
        EXPECT_EQ(LineHeight(), c.height) << int(c.font);
        if (c.font <= 2) {
            EXPECT_EQ(FontType, c.font);
        }
    }
}

TEST_F(TextTest, TextWidthDropsColourCodesAndCountsEightPerCharacter) {
    struct Case {
        std::string s;
        uint16_t width;
    } cases[] = {
        {"", 0},
        {"ab", 16},
        {"\xAE" "12\xAF" "ab", 16},
        {"a\xAE" "7\xAF" "b\xAE" "x\xAF" "c", 24},
        {"ab\xAE" "12", 16},  // an open code runs to the end
        {"\x84\x85", 16},
        {std::string(255, 'x'), 2040},
    };
    for (const Case& c : cases) EXPECT_EQ(TextWidth(c.s), c.width) << c.s;
}

TEST_F(TextTest, ProportionalRowFontMeasuresWidthBytesThroughTheUmlautMapping) {
    // Glyph g is g + 1 pixels wide; glyph 96 is character 128 (a umlaut).
    auto font = row_font(103, 0, [](int g) { return uint8_t(g + 1); });
    RegisterFont(font.data(), font.size());
    SetFont(2);
    EXPECT_EQ(LineHeight(), 4);
    EXPECT_EQ(CharWidth(' '), 1);
    EXPECT_EQ(CharWidth('!'), 2);
    EXPECT_EQ(TextWidth(" !"), 3);
    EXPECT_EQ(TextWidth("\x84"), 97);         // mapped to 128
    EXPECT_EQ(TextWidth("\xE1"), 103);        // mapped to 134
    EXPECT_EQ(TextWidth("\x85"), 1);          // unmapped: a space
    EXPECT_EQ(TextWidth("\xAE" "3\xAF!"), 2);  // code removed
}

TEST_F(TextTest, IntStrWritesSignedDecimalWithoutPadding) {
    EXPECT_EQ(IntStr(0), "0");
    EXPECT_EQ(IntStr(-7), "-7");
    EXPECT_EQ(IntStr(123456), "123456");
    EXPECT_EQ(IntStr(INT32_MIN), "-2147483648");
}

TEST_F(TextTest, CenterPadAddsSpacesWhileTheTextFits) {
    EXPECT_EQ(CenterPad("ab", 40), " ab ");  // 32 pixels; 48 would not fit
    EXPECT_EQ(CenterPad("ab", 47), " ab ");
    EXPECT_EQ(CenterPad("ab", 48), "  ab  ");
    EXPECT_EQ(CenterPad("ab", 15), "ab");
}

TEST_F(TextTest, CenterPadEndsWithAZeroWidthSpace) {
    auto font = row_font(3, 0, [](int g) { return uint8_t(g == 0 ? 0 : 5); });
    RegisterFont(font.data(), font.size());
    SetFont(2);
    const std::string padded = CenterPad("!", 10);
    EXPECT_LE(padded.size(), 255u);
    EXPECT_EQ(TextWidth(padded), 5);
}

// --- row routine ------------------------------------------------------------

TEST_F(TextTest, RowGlyphAtXFiveSplitsItsMaskOverThreeBytes) {
    inspect::log_ports(true);
    inspect::clear_port_log();
    OutText(5, 2, 9, std::string(1, char(WIDE_GLYPH)));
    inspect::log_ports(false);
    EXPECT_EQ(row(0, 2, 16), ".....99999999...");
    EXPECT_EQ(row(0, 3, 16), "................");
    EXPECT_EQ(row(0, 4, 16), ".....9..........");
    EXPECT_EQ(row(0, 5, 16), "............9...");
    // Row 0: planes 1-3, 0-3 and 0; rows 2 and 3 one mask each; empty rows none.
    EXPECT_EQ(port_data_writes(SC_DATA), (std::vector<uint8_t>{0x0E, 0x0F, 0x01, 0x02, 0x01}));
    EXPECT_EQ(vga().sc_index, SC_MAP_MASK);
}

TEST_F(TextTest, RowGlyphsAdvanceByTheFixedWidthAndHonourScreenOfs) {
    ScreenOfs = 800;  // ten rows down
    OutText(0, 0, 4, "AB");
    const std::string a = row(0, 17, 8), b = row(8, 17, 8);
    EXPECT_EQ(row(0, 10, 16), "4.......4.......");
    EXPECT_EQ(a, ".4.....4");  // 41h, bit 7 leftmost
    EXPECT_EQ(b, ".4....4.");  // 42h
    EXPECT_EQ(row(0, 0, 16), "................");
}

TEST_F(TextTest, FourteenRowFontDrawsFromItsOwnTable) {
    SetFont(1);
    OutText(0, 0, 3, "A");
    EXPECT_EQ(row(0, 0, 8), "33......");
    EXPECT_EQ(row(0, 7, 8), "........");
}

TEST_F(TextTest, UmlautDrawsTheBiosGlyphWithABiosFont) {
    OutText(0, 0, 2, "\x84");
    EXPECT_EQ(row(0, 7, 8), "2....2..");  // 84h itself, not a mapped glyph
}

TEST_F(TextTest, UmlautMappingPicksTheUserFontGlyph) {
    // Fixed width 8: glyph g's row 0 holds g, bit 0 the leftmost pixel.
    auto font = row_font(103, 8, [](int) { return uint8_t(0); });
    RegisterFont(font.data(), font.size());
    SetFont(2);
    struct Case {
        uint8_t code, glyph;
    } cases[] = {{0x84, 128}, {0x8E, 129}, {0x94, 130}, {0x99, 131}, {0x81, 132},
                 {0x9A, 133}, {0xE1, 134}, {0x85, 32},  {0xFF, 32},  {'A', 'A'}};
    for (const Case& c : cases) {
        box(0, 0, 8, 1, 0);
        OutText(0, 0, 1, std::string(1, char(c.code)));
        const int g = c.glyph - 32;
        std::string expect;
        for (int b = 0; b < 8; ++b) expect += (g >> b) & 1 ? '1' : '.';
        EXPECT_EQ(row(0, 0, 8), expect) << std::hex << int(c.code);
    }
}

TEST_F(TextTest, InitFontsKeepsTheUserFontsFirstCharacter) {
    auto font = row_font(4, 8, [](int) { return uint8_t(0); });
    RegisterFont(font.data(), font.size());
    SetFont(2);
    InitFonts();
    EXPECT_EQ(FontType, 0);
    OutText(0, 0, 5, "a");  // 61h - 32: the BIOS glyph of 41h
    EXPECT_EQ(row(0, 7, 8), ".5.....5");
    SetFont(0);
    OutText(8, 0, 5, "a");
    EXPECT_EQ(row(8, 7, 8), ".55....5");
}

// --- column routine ---------------------------------------------------------

// Column font: first character 'A'-1 so that 'A' uses entry 0.
std::vector<uint8_t> column_font(std::vector<uint16_t> words) {
    std::vector<uint8_t> f{'A' - 1, 1, 2, 0};
    for (uint16_t w : words) {
        f.push_back(uint8_t(w));
        f.push_back(uint8_t(w >> 8));
    }
    return f;
}

TEST_F(TextTest, ColumnGlyphsDrawHeightPlusOneRowsAndAdvanceByColumnsPlusOne) {
    // Entries for 'A' (2 columns at 4) and 'B' (1 column at 8); 'C' has offset 0.
    auto font = column_font({0x2006, 0x100A, 0x3000, 0b101, 0b010, 0b111});
    RegisterFont(font.data(), font.size());
    SetFont(2);
    EXPECT_EQ(CharWidth('A'), 3);
    EXPECT_EQ(CharWidth('B'), 2);
    EXPECT_EQ(TextWidth("ABC"), 9);
    EXPECT_EQ(LineHeight(), 3);
    inspect::log_ports(true);
    inspect::clear_port_log();
    OutText(3, 0, 6, "ACB");  // C draws nothing and advances 0
    inspect::log_ports(false);
    EXPECT_EQ(row(0, 0, 8), "...6..6.");
    EXPECT_EQ(row(0, 1, 8), "....6.6.");
    EXPECT_EQ(row(0, 2, 8), "...6..6.");
    EXPECT_EQ(row(0, 3, 8), "........");
    EXPECT_EQ(port_data_writes(SC_DATA), (std::vector<uint8_t>{0x08, 0x01, 0x04}));
    EXPECT_EQ(vga().sc_index, SC_MAP_MASK);
}

// --- user fonts whose offsets leave the block ---------------------------------

TEST_F(TextTest, RowGlyphOutsideTheBlockDrawsNothingAndMeasuresZero) {
    // Three proportional glyphs (32..34), each 4 pixels wide and all rows set.
    std::vector<uint8_t> font{32, 0, 3, 0};
    for (int g = 0; g < 3; ++g) font.insert(font.end(), {0x0F, 0x0F, 0x0F, 4});
    font.pop_back();  // the last glyph's width byte is missing
    RegisterFont(font.data(), font.size());
    SetFont(2);
    EXPECT_EQ(CharWidth(' '), 4);
    EXPECT_EQ(CharWidth('"'), 0);  // partly outside
    EXPECT_EQ(CharWidth('~'), 0);  // far outside
    EXPECT_EQ(CharWidth(0x10), 0);  // below first: wraps to glyph 240
    OutText(0, 0, 7, "~\"\x10 ");
    EXPECT_EQ(row(0, 0, 8), "7777....");

    font[3] = 5;  // fixed width: out-of-range glyphs still advance
    RegisterFont(font.data(), font.size());
    SetFont(2);
    EXPECT_EQ(CharWidth('~'), 5);
    box(0, 0, 16, 3, 0);
    OutText(0, 0, 7, "~ ");
    EXPECT_EQ(row(0, 0, 12), ".....7777...");
}

TEST_F(TextTest, ColumnGlyphOutsideTheBlockDrawsNothing) {
    // 'A' points past the end with 3 columns, 'B' runs one column over the
    // end, 'C' is drawable; 'F' and beyond have no table entry in the block.
    auto font = column_font({0x3FF0, 0x2008, 0x1006, 0b111, 0b111});
    RegisterFont(font.data(), font.size());
    SetFont(2);
    EXPECT_EQ(CharWidth('A'), 4);
    EXPECT_EQ(CharWidth('B'), 3);
    EXPECT_EQ(CharWidth('C'), 2);
    EXPECT_EQ(CharWidth('F'), 0);
    OutText(0, 0, 3, "ABFC");
    EXPECT_EQ(row(0, 0, 12), ".......3....");  // only C, after 4 + 3
    EXPECT_EQ(row(0, 2, 12), ".......3....");
}

TEST_F(TextTest, BlockShorterThanItsHeaderHasNoGlyphs) {
    const uint8_t tiny[2] = {32, 0};
    RegisterFont(tiny, sizeof tiny);
    SetFont(2);
    EXPECT_EQ(LineHeight(), 1);
    EXPECT_EQ(TextWidth("abc"), 0);
    OutText(0, 0, 1, "abc");
    RegisterFont(nullptr, 0);
    SetFont(2);
    OutText(0, 0, 1, "abc");
    EXPECT_EQ(row(0, 0, 8), "........");
}

// --- colour codes and panels --------------------------------------------------

TEST_F(TextTest, OutColorTextSwitchesColourAtEachCode) {
    OutColorText(0, 0, 1, 2, "A\xAE" "7\xAF" "B\xAE" "x\xAF" "C");
    struct Case {
        int x;
        uint8_t color;
    } cases[] = {{0, 1}, {8, 7}, {16, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(pixel(c.x, 0), c.color) << c.x;
        EXPECT_EQ(pixel(c.x + 1, 1), 2) << c.x;  // the shadow
    }
    EXPECT_EQ(row(24, 0, 8), "........");
}

TEST_F(TextTest, OutTextShadowDrawsShadowFirstThenText) {
    OutTextShadow(0, 0, 5, 6, "@");  // 40h: last row has one pixel at x 1
    EXPECT_EQ(row(0, 0, 3), "5..");
    EXPECT_EQ(row(0, 1, 3), ".6.");
    EXPECT_EQ(row(0, 7, 3), ".5.");
    EXPECT_EQ(row(0, 8, 3), "..6");
}

TEST_F(TextTest, OutNumberDrawsTheDecimalText) {
    OutNumber(0, 0, 3, 4, -12);
    // '-' is 2Dh, '1' 31h, '2' 32h in the last row.
    EXPECT_EQ(row(0, 7, 24), "..3.33.3..33...3..33..3.");
}

TEST_F(TextTest, OutTextBoxFramesTheTextRaisedOrPressed) {
    OutTextBox(10, 10, 15, 8, 7, 1, 2, "A");  // panel 10..20 x 10..20
    EXPECT_EQ(pixel(10, 10), 15);
    EXPECT_EQ(pixel(20, 10), 15);
    EXPECT_EQ(pixel(20, 20), 8);
    EXPECT_EQ(pixel(15, 15), 7);
    EXPECT_EQ(pixel(11, 11), 1);
    EXPECT_EQ(pixel(12, 12), 2);
    box(0, 0, 40, 40, 0);
    OutTextBoxDown(10, 10, 15, 8, 7, 1, 2, "A");
    EXPECT_EQ(pixel(10, 10), 8);
    EXPECT_EQ(pixel(20, 10), 8);
    EXPECT_EQ(pixel(20, 15), 15);  // (20, 20) is under the text's shadow
    EXPECT_EQ(pixel(12, 12), 1);
    EXPECT_EQ(pixel(13, 13), 2);
    EXPECT_EQ(pixel(11, 11), 7);
}

// --- line editor --------------------------------------------------------------

constexpr int16_t X1 = 16, Y = 20;
constexpr uint8_t INK = 5, BACK = 6;

TEST_F(TextTest, InputStringInATooNarrowFieldDrawsNothing) {
    std::string s = "abc";
    PushKeys("x\r");
    inspect::log_ports(true);
    inspect::clear_port_log();
    InputString(X1, Y, X1 + 11, INK, BACK, s);
    inspect::log_ports(false);
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(inspect::port_log().empty());
    EXPECT_EQ(pixel(X1, Y), 0);
    EXPECT_TRUE(KeysPressed());  // no key was read
}

TEST_F(TextTest, InputStringEditsByTheQueuedKeys) {
    struct Case {
        const char* name;
        std::string start, keys;
        uint8_t mode;
        int16_t width;
        std::string result;
    } cases[] = {
        {"backspace first empties", "abc", "\b\r", 0, 80, ""},
        {"backspace later removes one", "abc", "d\b\b\r", 0, 80, "ab"},
        {"esc returns empty", "abc", "de\x1b", 0, 80, ""},
        {"esc first", "abc", "\x1b", 0, 80, ""},
        {"enter first keeps", "abc", "\r", 0, 80, "abc"},
        {"typing appends", "abc", "de\r", 0, 80, "abcde"},
        {"numeric filter", "", "a1-\r", 1, 80, "1-"},
        {"file name filter", "", "a\"b,c/d<e>f.\r", 2, 120, "abcdef."},
        {"other mode accepts nothing", "", "a1\r", 3, 80, ""},
        {"extended key ignored", "", std::string("\0Kx\r", 4), 0, 80, "x"},
        {"control and unmapped codes ignored", "", "\x01\x85\xFFz\r", 0, 80, "z"},
        {"umlauts accepted", "", "\x84\xE1\r", 0, 80, "\x84\xE1"},
        {"typing past the width changes nothing", "", "abcdefg\r", 0, 40, "abcd"},
        {"start text cut to the field", "abcdefgh", "\r", 0, 40, "abcd"},
    };
    for (const Case& c : cases) {
        InputMode = c.mode;
        std::string s = c.start;
        PushKeys(c.keys);
        InputString(X1, Y, int16_t(X1 + c.width), INK, BACK, s);
        EXPECT_EQ(s, c.result) << c.name;
        EXPECT_FALSE(KeysPressed()) << c.name;
        FlushKeys();
    }
    InputMode = 0;
}

TEST_F(TextTest, InputStringLeavesTypedTextOnBackgroundWithoutCursor) {
    std::string s;
    PushKeys("abcde\r");  // the last two keys take the tail redraw
    InputString(X1, Y, X1 + 80, INK, BACK, s);
    ASSERT_EQ(s, "abcde");
    // Row 0 of every glyph marks its left edge; the cursor cell is cleared.
    EXPECT_EQ(row(X1, Y, 48), "5666666656666666566666665666666656666666" "66666666");
    EXPECT_EQ(pixel(X1 - 1, Y - 1), BACK);
    EXPECT_EQ(pixel(X1 + 79, Y + 8), BACK);
    EXPECT_EQ(pixel(X1 + 80, Y), 0);  // x2 is outside the field
    EXPECT_EQ(pixel(X1, Y + 9), 0);
}

// From the fourth character on a key redraws only the last character and the
// cursor: every further key costs the same port writes, however long the text.
TEST_F(TextTest, InputStringRedrawsOnlyTheTailOnceTheTextHasFourCharacters) {
    auto writes_for = [&](const std::string& typed) {
        std::string s;
        PushKeys(typed + "\r");
        inspect::log_ports(true);
        inspect::clear_port_log();
        InputString(X1, Y, X1 + 200, INK, BACK, s);
        inspect::log_ports(false);
        EXPECT_EQ(s, typed);
        return inspect::port_log().size();
    };
    const size_t five = writes_for("abcde"), six = writes_for("abcdef"),
                 seven = writes_for("abcdefg"), twelve = writes_for("abcdefghijkl");
    ASSERT_GT(six, five);
    EXPECT_EQ(seven - six, six - five);
    EXPECT_EQ(twelve - seven, 5 * (six - five));
}

TEST_F(TextTest, InputStringEnterFirstLeavesTheSelectedTextShown) {
    std::string s = "ab";
    PushKeys("\r");
    InputString(X1, Y, X1 + 80, INK, BACK, s);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(row(X1 - 1, Y, 18), "56555555565555555" "6");  // Back on Color, then cleared
    EXPECT_EQ(pixel(X1 + 16, Y), BACK);               // the selection mark is gone
}

TEST_F(TextTest, InputStringEscClearsTheField) {
    std::string s = "abc";
    PushKeys("\x1b");
    InputString(X1, Y, X1 + 40, INK, BACK, s);
    EXPECT_EQ(s, "");
    for (int y = Y - 1; y < Y + 9; ++y) EXPECT_EQ(row(X1 - 1, y, 41), std::string(41, '6')) << y;
}

TEST_F(TextTest, InputStringEndsWhenNoMarkFitsTheField) {
    // Characters 7 and 17 are 200 pixels wide: nothing fits, the text empties.
    auto font = row_font(40, 0, [](int) { return uint8_t(4); });
    font[0] = 0;
    for (int c : {7, 17}) font[4 + c * 4 + 3] = 200;
    RegisterFont(font.data(), font.size());
    SetFont(2);
    std::string s = "\x21\x22";
    PushKeys("\x23\r");
    InputString(X1, Y, X1 + 40, INK, BACK, s);
    EXPECT_EQ(s, "");
}

TEST_F(TextTest, InputNumberReadsTheEditedText) {
    struct Case {
        int32_t start;
        std::string keys;
        int32_t result;
    } cases[] = {
        {0, "\b-7\r", -7},    {5, "\b\r", 0},       {0, "\b1.5\r", 0},  {42, "\r", 42},
        {1, "2\r", 12},       {0, "\b+-3\r", 0},    {0, "\b+3\r", 3},   {-5, "\x1b", 0},
        {0, "\b-\r", 0},      {0, "\b9x9\r", 99},
    };
    for (const Case& c : cases) {
        int32_t L = c.start;
        PushKeys(c.keys);
        InputNumber(X1, Y, X1 + 120, INK, BACK, L);
        EXPECT_EQ(L, c.result) << c.keys;
        EXPECT_EQ(InputMode, 0);
        FlushKeys();
    }
}

TEST_F(TextTest, PromptStringStartsTheFieldAfterThePrompt) {
    std::string s;
    PushKeys("c\r");
    PromptString(0, Y, 100, 3, 4, INK, BACK, "ab", s);
    EXPECT_EQ(s, "c");
    EXPECT_EQ(pixel(0, Y), 3);
    EXPECT_EQ(pixel(1, Y + 1), 4);
    EXPECT_EQ(pixel(15, Y - 1), BACK);  // the field starts one pixel left of 16
    EXPECT_EQ(pixel(14, Y - 1), 0);
    EXPECT_EQ(pixel(16, Y), INK);
    EXPECT_EQ(pixel(17, Y), BACK);

    int32_t L = 3;
    PushKeys("4\r");
    PromptNumber(0, Y + 20, 100, 3, 4, INK, BACK, "ab", L);
    EXPECT_EQ(L, 34);
}

// --- with the machine's own video BIOS -----------------------------------------

TEST(TextBiosFonts, GlyphsComeFromTheTablesTheBiosPointsAt) {
    inspect::reset_machine();
    ASSERT_EQ(x_set_mode(0, 320), BPL * 200);
    InitFonts();
    bool rom_blank = true;
    struct Case {
        uint8_t font, bh, height;
    } cases[] = {{0, 0x03, 8}, {1, 0x02, 14}};
    for (const Case& c : cases) {
        Regs r;
        r.ax = 0x1130;
        r.set_bh(c.bh);
        intr(0x10, r);
        SetFont(c.font);
        for (const char ch : std::string("A0g")) {
            box(0, 0, 8, 16, 0);
            OutText(0, 0, 1, std::string(1, ch));
            int drawn = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < 8; ++x) drawn += pixel(x, y) != 0;
            rom_blank = rom_blank && drawn == 0;
            for (int y = 0; y < c.height; ++y) {
                const uint8_t bits = peek8(r.es, uint16_t(r.bp + uint8_t(ch) * c.height + y));
                std::string expect;
                for (int b = 7; b >= 0; --b) expect += (bits >> b) & 1 ? '1' : '.';
                EXPECT_EQ(row(0, y, 8), expect) << ch << " row " << y;
            }
        }
    }
    // Without the generated character sets linked in, the ROM tables are zero
    // and the comparison above holds trivially; say so instead of passing.
    if (rom_blank) GTEST_SKIP() << "the BIOS font tables in ROM are blank in this build";
}
