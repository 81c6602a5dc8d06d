// The character sets the video BIOS hands out: table sizes, a few glyphs
// against their drawings, and the edge profile of every box-drawing character
// (what makes frames join from cell to cell).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace pc {
const uint8_t* bios_font_8x8();
size_t bios_font_8x8_size();
const uint8_t* bios_font_8x14();
size_t bios_font_8x14_size();
}  // namespace pc

namespace {

constexpr int SMALL_HEIGHT = 8;
constexpr int SMALL_COUNT = 128;
constexpr int LARGE_HEIGHT = 14;
constexpr int LARGE_COUNT = 256;
constexpr uint8_t ALL_SET = 0xFF;
constexpr uint8_t RIGHT_COLUMN = 0x01;  // bit 0: the rightmost pixel
constexpr uint8_t LEFT_COLUMN = 0x80;   // bit 7: the leftmost pixel

std::vector<uint8_t> glyph(const uint8_t* table, int height, int code) {
  return {table + code * height, table + (code + 1) * height};
}
std::vector<uint8_t> small(int code) { return glyph(pc::bios_font_8x8(), SMALL_HEIGHT, code); }
std::vector<uint8_t> large(int code) { return glyph(pc::bios_font_8x14(), LARGE_HEIGHT, code); }

// Row strings as drawn, '.' off and 'X' on, leftmost pixel first.
std::vector<uint8_t> rows(const std::vector<std::string>& drawing) {
  std::vector<uint8_t> out;
  for (const std::string& r : drawing) {
    uint8_t b = 0;
    for (size_t x = 0; x < r.size(); ++x)
      if (r[x] == 'X') b |= uint8_t(LEFT_COLUMN >> x);
    out.push_back(b);
  }
  return out;
}

bool blank(const std::vector<uint8_t>& g) {
  for (uint8_t b : g)
    if (b) return false;
  return true;
}

TEST(BiosFonts, tablesHoldEightBytesForEach128AndFourteenForEach256) {
  EXPECT_EQ(pc::bios_font_8x8_size(), size_t(SMALL_HEIGHT * SMALL_COUNT));
  EXPECT_EQ(pc::bios_font_8x14_size(), size_t(LARGE_HEIGHT * LARGE_COUNT));
}

TEST(BiosFonts, capitalAIsStoredRowByRowWithBit7Leftmost) {
  EXPECT_EQ(large('A'), rows({"........", "........", "..XXX...", ".XX.XX..", "XX...XX.",
                              "XX...XX.", "XXXXXXX.", "XX...XX.", "XX...XX.", "XX...XX.",
                              "........", "........", "........", "........"}));
  EXPECT_EQ(small('A'), rows({"..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "XXXXXXX.",
                              "XX...XX.", "XX...XX.", "........"}));
}

TEST(BiosFonts, inputCursorAndSelectionMarkAreTheTriangleAndTheBullet) {
  const std::vector<uint8_t> left_triangle = rows({"......X.", "....XXX.", "..XXXXX.",
                                                   "XXXXXXX.", "..XXXXX.", "....XXX.",
                                                   "......X."});
  std::vector<uint8_t> g = large(17);
  EXPECT_EQ(std::vector<uint8_t>(g.begin() + 3, g.begin() + 10), left_triangle);
  g = small(17);
  EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.begin() + 7), left_triangle);
  EXPECT_EQ(small(7), rows({"........", "........", "...XX...", "..XXXX..", "..XXXX..",
                            "...XX...", "........", "........"}));
}

TEST(BiosFonts, nullSpaceAndCode255AreBlank) {
  EXPECT_TRUE(blank(small(0)));
  EXPECT_TRUE(blank(small(' ')));
  EXPECT_TRUE(blank(large(0)));
  EXPECT_TRUE(blank(large(' ')));
  EXPECT_TRUE(blank(large(255)));
}

TEST(BiosFonts, everyOtherCodeHasAGlyphOfItsOwn) {
  std::set<std::vector<uint8_t>> seen;
  for (int c = 1; c < LARGE_COUNT - 1; ++c) {
    if (c == ' ') continue;
    EXPECT_FALSE(blank(large(c))) << "8x14 code " << c;
    EXPECT_TRUE(seen.insert(large(c)).second) << "8x14 code " << c << " repeats a glyph";
  }
  seen.clear();
  for (int c = 1; c < SMALL_COUNT; ++c) {
    if (c == ' ') continue;
    EXPECT_FALSE(blank(small(c))) << "8x8 code " << c;
    EXPECT_TRUE(seen.insert(small(c)).second) << "8x8 code " << c << " repeats a glyph";
  }
}

TEST(BiosFonts, lettersAndDigitsLeaveTheRightColumnAsGap) {
  for (int c = '0'; c <= 'z'; ++c) {
    if (!isalnum(c)) continue;
    for (uint8_t b : large(c)) EXPECT_EQ(b & RIGHT_COLUMN, 0) << "8x14 " << char(c);
    for (uint8_t b : small(c)) EXPECT_EQ(b & RIGHT_COLUMN, 0) << "8x8 " << char(c);
  }
}

TEST(BiosFonts, fullBlockIsSetEverywhereAndHalfBlocksSplitTheCell) {
  for (uint8_t b : large(219)) EXPECT_EQ(b, ALL_SET);
  std::vector<uint8_t> lower = large(220), upper = large(223);
  for (int y = 0; y < LARGE_HEIGHT; ++y) {
    EXPECT_EQ(lower[y] | upper[y], ALL_SET) << "row " << y;
    EXPECT_EQ(lower[y] & upper[y], 0) << "row " << y;
    EXPECT_EQ(large(221)[y] | large(222)[y], ALL_SET) << "row " << y;
    EXPECT_EQ(large(221)[y] & large(222)[y], 0) << "row " << y;
  }
}

TEST(BiosFonts, horizontalLineRunsTheFullWidthAndVerticalLineTheFullHeight) {
  std::vector<uint8_t> h = large(196), v = large(179);
  int full_rows = 0;
  for (uint8_t b : h) full_rows += b == ALL_SET;
  EXPECT_EQ(full_rows, 1);
  for (uint8_t b : v) EXPECT_EQ(b, v[0]);
  EXPECT_NE(v[0], 0);
}

TEST(BiosFonts, shadesTileSeamlesslyAndGrowDarker) {
  auto pixels = [](int code) {
    int n = 0;
    for (uint8_t b : large(code)) n += __builtin_popcount(b);
    return n;
  };
  EXPECT_LT(pixels(176), pixels(177));
  EXPECT_LT(pixels(177), pixels(178));
  for (int code : {176, 177, 178}) {
    std::vector<uint8_t> g = large(code);
    // The pattern repeats every two rows, and the cell height is even, so a
    // column of shade cells has no seam.
    for (int y = 2; y < LARGE_HEIGHT; ++y) EXPECT_EQ(g[y], g[y - 2]) << code;
  }
}

// Arms of a box-drawing character: 0 none, 1 single, 2 double.
struct Box {
  int code, up, down, left, right;
};
const Box BOXES[] = {
    {179, 1, 1, 0, 0}, {180, 1, 1, 1, 0}, {181, 1, 1, 2, 0}, {182, 2, 2, 1, 0}, {183, 0, 2, 1, 0},
    {184, 0, 1, 2, 0}, {185, 2, 2, 2, 0}, {186, 2, 2, 0, 0}, {187, 0, 2, 2, 0}, {188, 2, 0, 2, 0},
    {189, 2, 0, 1, 0}, {190, 1, 0, 2, 0}, {191, 0, 1, 1, 0}, {192, 1, 0, 0, 1}, {193, 1, 0, 1, 1},
    {194, 0, 1, 1, 1}, {195, 1, 1, 0, 1}, {196, 0, 0, 1, 1}, {197, 1, 1, 1, 1}, {198, 1, 1, 0, 2},
    {199, 2, 2, 0, 1}, {200, 2, 0, 0, 2}, {201, 0, 2, 0, 2}, {202, 2, 0, 2, 2}, {203, 0, 2, 2, 2},
    {204, 2, 2, 0, 2}, {205, 0, 0, 2, 2}, {206, 2, 2, 2, 2}, {207, 1, 0, 2, 2}, {208, 2, 0, 1, 1},
    {209, 0, 1, 2, 2}, {210, 0, 2, 1, 1}, {211, 2, 0, 0, 1}, {212, 1, 0, 0, 2}, {213, 0, 1, 0, 2},
    {214, 0, 2, 0, 1}, {215, 2, 2, 1, 1}, {216, 1, 1, 2, 2}, {217, 1, 0, 1, 0}, {218, 0, 1, 0, 1},
};

// What a cell edge shows for an arm: the top/bottom row byte for a vertical
// arm, the set of rows lit in the edge column for a horizontal arm. The same
// values on both sides of an edge are what makes neighbouring cells meet.
constexpr uint8_t VERTICAL_EDGE[3] = {0x00, 0x18, 0x66};
const std::set<int> HORIZONTAL_EDGE[3] = {{}, {6}, {5, 7}};

std::set<int> lit_rows(const std::vector<uint8_t>& g, uint8_t column) {
  std::set<int> out;
  for (int y = 0; y < int(g.size()); ++y)
    if (g[y] & column) out.insert(y);
  return out;
}

TEST(BiosFonts, boxDrawingArmsMeetTheCellEdgesAtTheSameStrokes) {
  for (const Box& b : BOXES) {
    std::vector<uint8_t> g = large(b.code);
    EXPECT_EQ(g.front(), VERTICAL_EDGE[b.up]) << "top edge of " << b.code;
    EXPECT_EQ(g.back(), VERTICAL_EDGE[b.down]) << "bottom edge of " << b.code;
    EXPECT_EQ(lit_rows(g, LEFT_COLUMN), HORIZONTAL_EDGE[b.left]) << "left edge of " << b.code;
    EXPECT_EQ(lit_rows(g, RIGHT_COLUMN), HORIZONTAL_EDGE[b.right]) << "right edge of " << b.code;
  }
}

TEST(BiosFonts, doubleFrameCornersLeaveTheInsideOpen) {
  // The inner stroke of a double corner turns at the inner line, so the
  // pixel between the two strokes stays dark.
  EXPECT_EQ(large(201), rows({"........", "........", "........", "........", "........",
                              ".XXXXXXX", ".XX.....", ".XX..XXX", ".XX..XX.", ".XX..XX.",
                              ".XX..XX.", ".XX..XX.", ".XX..XX.", ".XX..XX."}));
  EXPECT_EQ(large(206), rows({".XX..XX.", ".XX..XX.", ".XX..XX.", ".XX..XX.", ".XX..XX.",
                              "XXX..XXX", "........", "XXX..XXX", ".XX..XX.", ".XX..XX.",
                              ".XX..XX.", ".XX..XX.", ".XX..XX.", ".XX..XX."}));
}

}  // namespace

namespace {

// Every glyph of a source drawing, packed here with bit 7 leftmost, against
// the generated table: catches a packing slip and a stale build.
std::vector<uint8_t> packed_drawing(const std::string& file) {
  std::ifstream in(std::string(PLANOR_SOURCE_DIR) + "/assets/fonts/" + file);
  std::vector<uint8_t> out;
  std::string line;
  bool in_glyphs = false;
  while (std::getline(in, line)) {
    if (line.rfind("char ", 0) == 0) in_glyphs = true;
    if (!in_glyphs || line.empty() || line[0] == '#' || line.rfind("char ", 0) == 0) continue;
    out.push_back(rows({line})[0]);
  }
  return out;
}

TEST(BiosFonts, tablesMatchTheirDrawingsByteForByte) {
  std::vector<uint8_t> small_drawn = packed_drawing("bios8x8.txt");
  std::vector<uint8_t> large_drawn = packed_drawing("bios8x14.txt");
  ASSERT_EQ(small_drawn.size(), pc::bios_font_8x8_size());
  ASSERT_EQ(large_drawn.size(), pc::bios_font_8x14_size());
  EXPECT_EQ(small_drawn, std::vector<uint8_t>(pc::bios_font_8x8(),
                                              pc::bios_font_8x8() + pc::bios_font_8x8_size()));
  EXPECT_EQ(large_drawn, std::vector<uint8_t>(pc::bios_font_8x14(),
                                              pc::bios_font_8x14() + pc::bios_font_8x14_size()));
}

}  // namespace
