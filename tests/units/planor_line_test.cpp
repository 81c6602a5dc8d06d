// Lines, rectangles, the current position, and the optional outline shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Planor.h"
#include "X_Const.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Pixels of the active page in the w x h area at the origin that are not 0.
Pixels lit(int w = 64, int h = 64) {
    // The pixels are read through ScreenOfs and BytesPerLine, so the result follows the active
    // page: with 80 bytes a line, (5, 9) is plane 1 at ScreenOfs + 721. The Word cast wraps the
    // offset at 64 KB.
    Pixels out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inspect::plane_byte(x & 3, Word(ScreenOfs + y * BytesPerLine + x / 4)))
                out.insert({x, y});
    return out;
}

// Mode 0 at width 320 gives 80 bytes a line, and the literal offsets in the tests rely on it, such
// as 560 for the start of row 7.
class Lines : public Fresh {
protected:
    void SetUp() override {
        Fresh::SetUp();
        x_set_mode(0, 320);
    }
};

struct LineCase {
    Word x1, y1, x2, y2;
    Pixels want;
};
class LinePixels : public Lines, public ::testing::WithParamInterface<LineCase> {};

// Video memory is cleared between the two draws; without that, the first line's pixels would
// satisfy the second check even if the reversed call drew nothing.
TEST_P(LinePixels, DrawsExactlyThesePixelsInEitherDirection) {
    const LineCase c = GetParam();
    Line(c.x1, c.y1, c.x2, c.y2, 0x101);  // only the low byte is the colour
    EXPECT_EQ(lit(), c.want);
    // The set is sorted by x, then y, so this is the leftmost pixel: (0, 4) for the line from (0,
    // 5) to (2, 0), found in plane 0 at offset 320.
    const auto [x0, y0] = *c.want.begin();
    EXPECT_EQ(inspect::plane_byte(x0 & 3, Word(y0 * 80 + x0 / 4)), 1);
    x_clear_vram();
    Line(c.x2, c.y2, c.x1, c.y1, 1);
    EXPECT_EQ(lit(), c.want);
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
}

Pixels column(int x, int y1, int y2) {
    Pixels p;
    for (int y = y1; y <= y2; ++y) p.insert({x, y});
    return p;
}
Pixels row(int y, int x1, int x2) {
    Pixels p;
    for (int x = x1; x <= x2; ++x) p.insert({x, y});
    return p;
}

// The points are the ideal line rounded to the nearest pixel. From (0, 0) to (10, 3), x = 5 gives
// y = 1.5, a tie that must go to 2 from either end.
INSTANTIATE_TEST_SUITE_P(
    Table, LinePixels,
    ::testing::Values(LineCase{5, 5, 5, 5, {{5, 5}}}, LineCase{5, 9, 5, 2, column(5, 2, 9)},
                      LineCase{0,
                               0,
                               10,
                               3,
                               {{0, 0},
                                {1, 0},
                                {2, 1},
                                {3, 1},
                                {4, 1},
                                {5, 2},
                                {6, 2},
                                {7, 2},
                                {8, 2},
                                {9, 3},
                                {10, 3}}},
                      LineCase{1, 7, 2, 7, {{1, 7}, {2, 7}}}, LineCase{2, 3, 13, 3, row(3, 2, 13)},
                      LineCase{0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
                      LineCase{0, 5, 2, 0, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
                      LineCase{3, 3, 8, 8, {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}}}));

// x 1 and 2 share the first byte of row 7, so planes 1 and 2 combine into mask 0x06 at offset 7 *
// 80 = 560.
TEST_F(Lines, OneByteHorizontalLineIsOneMaskedWrite) {
    const auto before = snapshot();
    start_log();
    Line(1, 7, 2, 7, 9);
    EXPECT_EQ(map_mask_writes(), std::vector<uint8_t>{0x06});
    EXPECT_EQ(changed(before, snapshot()), (std::set<PlaneByte>{{560, 1}, {560, 2}}));
}

// x 2-3 need mask 0x0C in byte 0 and x 12-13 need 0x03 in byte 3. Bytes 1 and 2 are whole, so they
// share a single mask write of 0x0F.
TEST_F(Lines, HorizontalLineWritesEdgesAndOneWholeByteRun) {
    start_log();
    Line(2, 3, 13, 3, 9);
    EXPECT_EQ(map_mask_writes(), (std::vector<uint8_t>{0x0C, 0x0F, 0x03}));
}

TEST_F(Lines, XMajorLineWritesOncePerByteAndRow) {
    start_log();
    Line(1, 0, 6, 1, 9);  // row 0: x 1-3 (byte 0), row 1: x 4-6 (byte 1)
    EXPECT_EQ(map_mask_writes(), (std::vector<uint8_t>{0x0E, 0x07}));
    EXPECT_EQ(lit(), (Pixels{{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}}));
}

TEST_F(Lines, LineDrawsOnTheActivePage) {
    x_set_activ_start_addr(0, 50);
    Line(0, 0, 3, 0, 4);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(inspect::plane_byte(p, 4000), 4);
    EXPECT_EQ(inspect::plane_byte(0, 0), 0);
}

TEST_F(Lines, RectangleOutlinesWithCornersIncluded) {
    rectangle(2, 3, 9, 7, 5);
    Pixels want = row(3, 2, 9);
    for (auto p : row(7, 2, 9)) want.insert(p);
    for (auto p : column(2, 3, 7)) want.insert(p);
    for (auto p : column(9, 3, 7)) want.insert(p);
    EXPECT_EQ(lit(), want);
}

// LineTo must leave the current position at its end point; otherwise the second call would start
// at (2, 2) and slant down to (10, 6).
TEST_F(Lines, LineToContinuesFromTheCurrentPosition) {
    MoveTo(2, 2);
    LineTo(10, 2, 3);
    LineTo(10, 6, 3);
    Pixels want = row(2, 2, 10);
    for (auto p : column(10, 2, 6)) want.insert(p);
    EXPECT_EQ(lit(), want);
}

TEST_F(Lines, TriangleIsThreeLines) {
    triangle(1, 1, 11, 1, 1, 11, 2);
    Pixels want = row(1, 1, 11);
    for (auto p : column(1, 1, 11)) want.insert(p);
    for (int k = 0; k <= 10; ++k) want.insert({11 - k, 1 + k});
    EXPECT_EQ(lit(), want);
}

TEST_F(Lines, CircleIsSymmetricAndNearTheRadius) {
    x_circle(30, 30, 10, 7);
    const Pixels p = lit();
    for (auto q : {std::pair{40, 30}, {20, 30}, {30, 40}, {30, 20}}) EXPECT_TRUE(p.count(q));
    EXPECT_FALSE(p.count({30, 30}));
    for (auto [x, y] : p) {
        const double d = std::hypot(x - 30, y - 30);
        EXPECT_NEAR(d, 10.0, 0.75) << x << "," << y;
        // 60 - x mirrors about the centre at 30. Swapping x and y is a valid symmetry check only
        // because both centre coordinates are equal.
        EXPECT_TRUE(p.count({60 - x, y}) && p.count({x, 60 - y}) && p.count({y, x}));
    }
    x_clear_vram();
    x_circle(30, 30, 0, 7);
    EXPECT_EQ(lit(), (Pixels{{30, 30}}));
}

TEST_F(Lines, CirclesSkipPixelsOutsideTheVirtualScreen) {
    const auto before = snapshot();
    x_circle(2, 2, 5, 7);
    x_filled_circle(2, 2, 5, 7);
    // The circles reach x = -3. Drawn unclipped, (-3, 3) would land in plane 1 at offset 239,
    // which decodes to x 317, y 2 and breaks the limit of 7.
    for (const PlaneByte& b : changed(before, snapshot())) {
        const int x = int(b.offset % 80) * 4 + b.plane, y = int(b.offset / 80);
        EXPECT_TRUE(x <= 7 && y <= 7) << x << "," << y;
    }
}

TEST_F(Lines, FilledCircleCoversTheOutlineAndItsInside) {
    x_filled_circle(30, 30, 10, 7);
    const Pixels fill = lit();
    x_clear_vram();
    x_circle(30, 30, 10, 7);
    const Pixels outline = lit();
    for (auto q : outline) EXPECT_TRUE(fill.count(q));
    for (auto [x, y] : fill) EXPECT_LE(std::hypot(x - 30, y - 30), 10.75);
    // Pixels within 9.25 of the centre must be filled and none may lie beyond 10.75; between the
    // two, rounding decides, except that outline pixels must be covered.
    for (int y = 20; y <= 40; ++y)
        for (int x = 20; x <= 40; ++x)
            if (std::hypot(x - 30, y - 30) <= 9.25) {
                EXPECT_TRUE(fill.count({x, y})) << x << "," << y;
            }
}

}  // namespace
