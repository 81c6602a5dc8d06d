// The tutorial demo's user-font block: header, layout and the German letters
// at 128..134 that the text unit maps umlauts onto.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "assets/tutor_font.h"

namespace {

constexpr int HEADER_BYTES = 4;
constexpr int FIRST = 1;
constexpr int LAST = 134;
constexpr int HEIGHT = 11;
constexpr int STRIDE = HEIGHT + 1;  // rows, then the advance byte
constexpr int MAX_ADVANCE = 8;

struct Glyph {
  std::vector<uint8_t> rows;
  int advance;
};

// The address is computed straight from the code, so code must lie in FIRST..LAST. 'A' (65) starts
// at 4 + 64 * 12 = 772; its eleven rows are copied and the twelfth byte is the advance.
Glyph glyph(int code) {
  const uint8_t* g = tutor_font_block() + HEADER_BYTES + (code - FIRST) * STRIDE;
  return {{g, g + HEIGHT}, g[HEIGHT]};
}

// Row strings as drawn, leftmost pixel first; bit 0 is the leftmost pixel.
std::vector<uint8_t> rows(const std::vector<std::string>& drawing) {
  // Each string becomes one byte: "X...X." sets bits 0 and 4, giving 0x11. A byte holds at most
  // eight columns.
  std::vector<uint8_t> out;
  for (const std::string& r : drawing) {
    uint8_t b = 0;
    for (size_t x = 0; x < r.size(); ++x)
      if (r[x] == 'X') b |= uint8_t(1u << x);
    out.push_back(b);
  }
  return out;
}

TEST(TutorFont, blockIsAProportionalRowFontOfElevenRowsFromCode1To134) {
  // 4 + 134 * 12 = 1612 bytes. A wrong size ends this test before the header is read.
  ASSERT_EQ(tutor_font_block_size(), size_t(HEADER_BYTES + (LAST - FIRST + 1) * STRIDE));
  const uint8_t* h = tutor_font_block();
  EXPECT_EQ(h[0], FIRST);   // first character
  EXPECT_EQ(h[1], 0);       // row layout
  EXPECT_EQ(h[2], HEIGHT);  // height
  EXPECT_EQ(h[3], 0);       // proportional
}

TEST(TutorFont, capitalAHasBit0LeftmostAndAdvanceSix) {
  Glyph a = glyph('A');
  EXPECT_EQ(a.rows, rows({"......", "......", "..X...", ".X.X..", "X...X.", "X...X.", "XXXXX.",
                          "X...X.", "X...X.", "......", "......"}));
  EXPECT_EQ(a.advance, 6);
}

TEST(TutorFont, noGlyphDrawsPastItsAdvance) {
  for (int c = FIRST; c <= LAST; ++c) {
    Glyph g = glyph(c);
    ASSERT_GE(g.advance, 1) << c;
    ASSERT_LE(g.advance, MAX_ADVANCE) << c;
    // With an advance of 6 only bits 0 to 5 may be set, so shifting right by 6 must leave nothing.
    for (uint8_t r : g.rows) EXPECT_EQ(r >> g.advance, 0) << "code " << c;
  }
}

TEST(TutorFont, lettersAndDigitsEndInAGapColumn) {
  for (int c = '0'; c <= 'z'; ++c) {
    // The range '0'..'z' also spans punctuation between the digits and the letters, which needs no
    // gap.
    if (!isalnum(c)) continue;
    Glyph g = glyph(c);
    // The gap is the last column inside the advance: bit 5 when the advance is 6.
    for (uint8_t r : g.rows) EXPECT_EQ(r & (1u << (g.advance - 1)), 0u) << char(c);
  }
}

TEST(TutorFont, spaceIsBlankWithAWidthAndEveryOtherCodeHasInk) {
  Glyph space = glyph(' ');
  EXPECT_GT(space.advance, 0);
  for (uint8_t r : space.rows) EXPECT_EQ(r, 0);
  for (int c = FIRST; c <= LAST; ++c) {
    if (c == ' ') continue;
    int ink = 0;
    // The OR over the rows is zero only when every row is blank.
    for (uint8_t r : glyph(c).rows) ink |= r;
    EXPECT_NE(ink, 0) << "code " << c;
  }
}

TEST(TutorFont, umlautsAreTheirBaseLetterWithDotsAbove) {
  struct Case {
    int code;
    char base;
    int dots_row;
  };
  // Dots go in row 2 over small letters and in row 0 over capitals, whose own ink may begin at row
  // 2, as in 'A'.
  const Case cases[] = {{128, 'a', 2}, {129, 'A', 0}, {130, 'o', 2}, {131, 'O', 0},
                        {132, 'u', 2}, {133, 'U', 0}};
  for (const Case& k : cases) {
    Glyph u = glyph(k.code), b = glyph(k.base);
    EXPECT_EQ(u.advance, b.advance) << k.code;
    // The base letter must be blank in the dots row, so whatever ink the umlaut has there is the
    // dots alone.
    EXPECT_EQ(b.rows[k.dots_row], 0) << k.base;
    EXPECT_NE(u.rows[k.dots_row], 0) << k.code;
    for (int y = 0; y < HEIGHT; ++y) {
      if (y == k.dots_row) continue;
      EXPECT_EQ(u.rows[y], b.rows[y]) << k.code << " row " << y;
    }
  }
}

TEST(TutorFont, sharpSIsATallLetterWithADescender) {
  Glyph s = glyph(134);
  // Capital 'A' occupies rows 2 to 8, which is why row 2 stands for capital height and row 9 for
  // the descender.
  EXPECT_EQ(s.rows[0] | s.rows[1], 0);
  EXPECT_NE(s.rows[2], 0);  // reaches the capital height
  EXPECT_NE(s.rows[9], 0);  // and below the base line
}

}  // namespace
