// The game's fonts as the text unit reads them: headers, glyph counts, the
// life marker, line heights and advances.
#include "game_fixture.h"

using namespace game_test;

namespace {

class Fonts : public GameTest {};

TEST_F(Fonts, GameFontIsAColumnFontOf134GlyphsSixteenRowsHigh) {
    const auto f = GameFont();
    ASSERT_GE(f.size(), 4u + 2 * 134);
    EXPECT_EQ(f[0], 0x00);
    EXPECT_EQ(f[1], 0x01);
    EXPECT_EQ(f[2], 0x0F);
    EXPECT_EQ(f[3], 0x00);
    for (int c = 1; c <= 134; ++c) {
        const unsigned entry = unsigned(f[4 + 2 * (c - 1)]) | unsigned(f[5 + 2 * (c - 1)]) << 8;
        const unsigned offset = entry & 0x0FFF, columns = entry >> 12;
        EXPECT_NE(offset, 0u) << "code " << c;
        EXPECT_GE(columns, 1u) << "code " << c;
        EXPECT_LE(4 + offset + 2 * columns, f.size()) << "code " << c << " lies inside the block";
    }
    SetFont(2);
    EXPECT_EQ(LineHeight(), 16);
    EXPECT_GT(CharWidth('W'), CharWidth('i')) << "proportional";
}

TEST_F(Fonts, HashIsTheLifeMarkerShapeNotANumberSign) {
    SetFont(2);
    x_fill_lines(0, 400, 0);
    OutText(0, 0, 40, "#");
    // The ship's nose: two pixels at the top centre, wings wide below.
    EXPECT_EQ(page_pixel(4, 2), 40);
    EXPECT_EQ(page_pixel(5, 2), 40);
    EXPECT_EQ(page_pixel(0, 2), 0);
    EXPECT_EQ(count_colour(40, 0, 8, 10, 9), 10);
    EXPECT_EQ(CharWidth('#'), 11);
}

TEST_F(Fonts, TableFontIsFixedSixByEightForCodes30To127) {
    const auto f = TableFont();
    ASSERT_EQ(f.size(), 788u);
    EXPECT_EQ(f[0], 0x1E);
    EXPECT_EQ(f[1], 0x00);
    EXPECT_EQ(f[2], 0x08);
    EXPECT_EQ(f[3], 0x06);
    for (size_t i = 4; i < f.size(); ++i) EXPECT_EQ(f[i] & 0xE0, 0) << "ink within five columns, byte " << i;
    RegisterFont(f.data(), f.size());
    SetFont(2);
    EXPECT_EQ(LineHeight(), 9);
    EXPECT_EQ(TextWidth("ACE 1230"), 48);
    x_fill_lines(0, 400, 0);
    OutText(0, 0, 255, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Every character leaves ink of its own in its 6-pixel cell.
    for (int i = 0; i < 36; ++i) EXPECT_GT(count_colour(255, i * 6, 0, i * 6 + 6, 8), 0) << i;
}

}  // namespace
