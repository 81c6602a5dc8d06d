// Filled triangles and polygons, checked pixel by pixel in video memory.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "Planor.h"
#include "X_Const.h"
#include "X_Triangle.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {
// Must stay nonzero: cleared video memory reads 0, so a zero colour would make every untouched
// pixel count as painted.
constexpr uint8_t C = 77;

// Each test starts on a freshly reset machine in the same mode. The helpers read plane memory back
// directly, so expectations do not depend on the drawing code.
class Triangle : public ::testing::Test {
protected:
    void SetUp() override {
        pc::reset_machine();
        x_set_mode(3, 400);  // BytesPerLine 100
    }
    static uint8_t pixel(int x, int y) {
        // Four neighbouring pixels share one offset, one per plane: x 13 is plane 1 of byte 3.
        // Adding ScreenOfs makes y count from the top of the active page.
        return pc::inspect::plane_byte(x & 3, uint16_t(ScreenOfs + y * BytesPerLine + x / 4));
    }
    // Every pixel of the given colour in a window of the page.
    static std::set<std::pair<int, int>> painted(uint8_t colour, int w = 200, int h = 150) {
        // Pixels outside the w by h window go unseen, so a test that draws farther out must pass a
        // larger one.
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixel(x, y) == colour) s.insert({x, y});
        return s;
    }
    // Leftmost and rightmost painted x of a row, or (-1, -1).
    static std::pair<int, int> row_extent(int y, uint8_t colour = C) {
        // Only the outermost hits are kept; a gap between them does not show in the result.
        int lo = -1, hi = -1;
        for (int x = 0; x < 400; ++x)
            if (pixel(x, y) == colour) {
                if (lo < 0) lo = x;
                hi = x;
            }
        return {lo, hi};
    }
};
}  // namespace

TEST_F(Triangle, RightTriangleRowsRunFromZeroToTenMinusRow) {
    FillTriangle(0, 0, 10, 0, 0, 10, C);
    EXPECT_EQ(row_extent(0), std::make_pair(-1, -1)) << "the top row is never drawn";
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(row_extent(k), std::make_pair(0, 10 - k)) << "row " << k;
    EXPECT_EQ(row_extent(10), std::make_pair(-1, -1)) << "a one-pixel row is skipped";
    // Row k holds 11 - k pixels, so rows 1 to 9 give 10 + 9 + ... + 2 = 54. Together with the
    // extents this proves that the rows have no holes and nothing else was painted.
    EXPECT_EQ(painted(C).size(), 9u * 10u / 2u + 9u);
}

TEST_F(Triangle, DegenerateTrianglesDrawNothing) {
    const int16_t cases[][6] = {
        {0, 5, 10, 5, 30, 5},     // one row
        {0, 0, 10, 10, 20, 20},   // one line
        {5, 0, 5, 0, 20, 30},     // two corners on the top row at the same x
        {3, 1, 9, 4, 15, 7},      // collinear, not axis aligned
    };
    for (const auto& c : cases) FillTriangle(c[0], c[1], c[2], c[3], c[4], c[5], C);
    EXPECT_TRUE(painted(C).empty());
}

TEST_F(Triangle, CornerOrderDoesNotMatter) {
    const int16_t p[3][2] = {{13, 4}, {90, 37}, {41, 101}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    FillTriangle(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], C);
    const auto reference = painted(C);
    // Keeps the comparisons below from holding trivially on two empty sets.
    ASSERT_GT(reference.size(), 1000u);
    for (const auto& o : orders) {
        // Without clearing, pixels of the previous order would stay and hide any that this order
        // misses.
        x_clear_vram();
        FillTriangle(p[o[0]][0], p[o[0]][1], p[o[1]][0], p[o[1]][1], p[o[2]][0], p[o[2]][1], C);
        EXPECT_EQ(painted(C), reference) << o[0] << o[1] << o[2];
    }
}

TEST_F(Triangle, ClipWindowLimitsSpansAndRows) {
    x_set_clip_rect(40, 0, 80, 100);
    // Unclipped, row 0 would reach about x 281 and row 100 about x 187, so both window sides cut
    // every visible row. The right bound 80 is exclusive, the bottom bound 100 inclusive.
    FillTriangle(0, -20, 300, -20, 0, 300, C);
    // The wider window also catches paint far beyond the clip rectangle.
    const auto px = painted(C, 400, 200);
    ASSERT_FALSE(px.empty());
    for (auto [x, y] : px) {
        EXPECT_GE(x, 40);
        EXPECT_LT(x, 80);
        EXPECT_LE(y, 100);
    }
    EXPECT_EQ(row_extent(0), std::make_pair(40, 79));
    EXPECT_EQ(row_extent(100), std::make_pair(40, 79));
    EXPECT_EQ(row_extent(101), std::make_pair(-1, -1));
}

TEST_F(Triangle, DefaultClipReachesTheLastColumnOfTheVirtualScreen) {
    // The right edge is near x 987 on row 11, so the clip limit alone decides where that row ends.
    FillTriangle(350, 10, 1000, 10, 350, 60, C);
    EXPECT_EQ(row_extent(11).second, VirtualWidth - 1);
}

TEST_F(Triangle, RowColoursAreFixedToScreenRows) {
    std::vector<uint8_t> table(1024);
    // Bands of eight equal entries. The triangle starts at row 3, so a table counted from its top
    // would change colour at row 11 instead of row 8.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i / 8 + 1);
    FillTriangleRows(5, 3, 120, 3, 5, 90, table.data());
    // Column 6 lies inside the triangle down to row 89, where the span has narrowed to about x 5
    // to 7.
    for (int y = 4; y < 90; ++y) EXPECT_EQ(pixel(6, y), y / 8 + 1) << "row " << y;
}

TEST_F(Triangle, PolygonWithOneCornerPairDrawsOneTriangleAndFewerNothing) {
    const Point square[4] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    // The count is the index of the last corner, not the number of corners: 2 uses three points, 3
    // uses four.
    FillPolygon(square, 1, C);
    EXPECT_TRUE(painted(C).empty());
    FillPolygon(square, 2, C);
    const auto one = painted(C);
    x_clear_vram();
    FillTriangle(10, 10, 60, 10, 60, 60, C);
    EXPECT_EQ(one, painted(C));
    FillPolygon(square, 3, C);
    // On row 30 the first triangle starts at the diagonal, x 30; reaching x 10 takes the second
    // one, with the corner (10, 60).
    EXPECT_EQ(row_extent(30), std::make_pair(10, 60));
}

TEST_F(Triangle, SpanWritesEdgeBytesWithMasksAndInnerBytesWhole) {
    pc::inspect::log_ports(true);
    // The end x is exclusive: pixels 12 and 13 are planes 0 and 1 of byte 3, hence mask 03h. Bytes
    // 1 and 2 share a single mask write.
    FillSpan(1, 14, 2, C, 0);  // bytes 0 (mask 0Eh), 1, 2 (mask 0Fh), 3 (mask 03h)
    std::vector<uint8_t> masks;
    for (const auto& w : pc::inspect::port_log())
        if (w.port == pc::SC_DATA) masks.push_back(w.value);
    EXPECT_EQ(masks, (std::vector<uint8_t>{0x0E, 0x0F, 0x03}));
    EXPECT_EQ(row_extent(2), std::make_pair(1, 13));
}

// Edges whose steps do not divide evenly: every edge x is rounded up
// (xs + ceil(k * dx / dy)), on the long edge as on the two short ones.
TEST_F(Triangle, EdgesThatDoNotDivideEvenlyRoundUp) {
    // Row 5 as an example: the long edge gives 3 + ceil(-15 / 13) = 2, the short one 3 + ceil(85 /
    // 7) = 16. Rounding up moves a left-leaning edge towards zero steps, not away from it.
    FillTriangle(3, 0, 20, 7, 0, 13, C);
    const std::pair<int, int> want[] = {
        {-1, -1},                                         // the top row
        {3, 6},   {3, 8},  {3, 11}, {3, 13}, {2, 16}, {2, 18}, {2, 20},
        {2, 17},  {1, 14}, {1, 10}, {1, 7},  {1, 4},
        {-1, -1},                                         // the bottom corner alone
    };
    for (int y = 0; y <= 13; ++y) EXPECT_EQ(row_extent(y), want[y]) << "row " << y;
}

// The fills draw on the active page: nothing lands on the page at offset 0.
TEST_F(Triangle, FillsDrawOnTheActivePage) {
    constexpr Word PAGE_ROW = 200;
    x_set_activ_start_addr(0, PAGE_ROW);
    ASSERT_EQ(ScreenOfs, PAGE_ROW * BytesPerLine);
    // One colour throughout, so the row-coloured fill must give the same picture as the plain
    // ones.
    std::vector<uint8_t> table(1024, C);
    const struct {
        const char* what;
        std::function<void()> draw;
    } fills[] = {
        {"FillTriangle", [] { FillTriangle(0, 0, 10, 0, 0, 10, C); }},
        {"FillTriangleRows", [&] { FillTriangleRows(0, 0, 10, 0, 0, 10, table.data()); }},
        {"FillPolygon", [] {
             const Point p[3] = {{0, 0}, {10, 0}, {0, 10}};
             FillPolygon(p, 2, C);
         }},
    };
    for (const auto& f : fills) {
        x_clear_vram();
        f.draw();
        for (int k = 1; k <= 9; ++k) EXPECT_EQ(row_extent(k), std::make_pair(0, 10 - k)) << f.what << " row " << k;
        for (Word off = 0; off < PAGE_ROW * BytesPerLine; ++off)
            for (int p = 0; p < 4; ++p)
                ASSERT_EQ(pc::inspect::plane_byte(p, off), 0) << f.what << " drew at offset " << off;
    }
}

TEST_F(Triangle, SpanDrawsOnThePageItIsGiven) {
    constexpr Word BASE = 12345;
    FillSpan(4, 12, 3, C, BASE);
    // Pixels 4 to 7 land at 12345 + 300 + 1 = 12646, pixels 8 to 11 one byte later.
    for (int x = 4; x < 12; ++x)
        EXPECT_EQ(pc::inspect::plane_byte(x & 3, Word(BASE + 3 * BytesPerLine + x / 4)), C) << x;
    EXPECT_EQ(row_extent(3), std::make_pair(-1, -1)) << "nothing on the active page";
}
