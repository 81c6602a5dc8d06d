// Boxes, raised panels and latch copies, checked on the plane bytes.
#include "X_Box.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Planor.h"
#include "X_Const.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;

namespace {

class Boxes : public Fresh {
protected:
    void SetUp() override {
        Fresh::SetUp();
        x_set_mode(0, 320);  // 80 bytes a row
    }
};

// Plane bytes of the pixels x1 <= x < x2, y1 <= y < y2 at page offset base.
std::set<PlaneByte> area(int x1, int y1, int x2, int y2, Word base = 0) {
    std::set<PlaneByte> out;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) out.insert({Word(base + y * 80 + x / 4), x & 3});
    return out;
}

struct BoxCase {
    Word x1, y1, x2, y2;
    std::set<PlaneByte> want;
    std::vector<uint8_t> masks;  // map-mask writes expected
};
class BoxBytes : public Boxes, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxBytes, FillsTheHalfOpenArea) {
    const BoxCase c = GetParam();
    const auto before = snapshot();
    start_log();
    box(c.x1, c.y1, c.x2, c.y2, 0x1FE);  // only the low byte is the colour
    EXPECT_EQ(changed(before, snapshot()), c.want);
    for (const PlaneByte& b : c.want) EXPECT_EQ(inspect::plane_byte(b.plane, Word(b.offset)), 0xFE);
    EXPECT_EQ(map_mask_writes(), c.masks);
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoxBytes,
    ::testing::Values(
        // One byte, planes 1 and 2: a single write under mask 06h.
        BoxCase{1, 0, 3, 1, {{0, 1}, {0, 2}}, {0x06}},
        BoxCase{2, 0, 8, 1, {{0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}, {0x0C, 0x0F}},
        BoxCase{5, 5, 5, 9, {}, {}}, BoxCase{0, 9, 4, 9, {}, {}},
        BoxCase{10, 0, 0xFFFF, 5, {}, {}},  // x2 is -1 as a signed number
        BoxCase{4, 2, 8, 4, area(4, 2, 8, 4), {0x0F}},
        BoxCase{3, 2, 14, 5, area(3, 2, 14, 5), {0x08, 0x0F, 0x03}},
        BoxCase{0, 0, 320, 200, area(0, 0, 320, 200), {0x0F}}));

TEST_F(Boxes, BoxOfOneByteWritesOneMemoryByte) {
    fill_pattern();
    const auto before = snapshot();
    start_log();
    box(1, 0, 3, 1, 0x42);
    // The only map-mask write is 06h and only that byte's two planes change.
    EXPECT_EQ(map_mask_writes(), std::vector<uint8_t>{0x06});
    EXPECT_EQ(changed(before, snapshot()), (std::set<PlaneByte>{{0, 1}, {0, 2}}));
}

TEST_F(Boxes, BoxDrawsOnTheActivePage) {
    x_set_activ_start_addr(0, 10);
    const auto before = snapshot();
    box(0, 0, 4, 1, 3);
    EXPECT_EQ(changed(before, snapshot()), area(0, 0, 4, 1, 800));
}

TEST_F(Boxes, ShadowBoxEdgesAndFace) {
    Shadow_Box(10, 10, 20, 20, 255, 202, 153);
    auto pixel = [](int x, int y) { return inspect::plane_byte(x & 3, Word(y * 80 + x / 4)); };
    for (int x = 10; x <= 20; ++x) EXPECT_EQ(pixel(x, 10), 255) << x;
    for (int y = 10; y <= 20; ++y) EXPECT_EQ(pixel(10, y), 255) << y;
    for (int x = 11; x <= 20; ++x) EXPECT_EQ(pixel(x, 20), 153) << x;
    for (int y = 11; y <= 20; ++y) EXPECT_EQ(pixel(20, y), 153) << y;
    for (int y = 11; y < 20; ++y)
        for (int x = 11; x < 20; ++x) EXPECT_EQ(pixel(x, y), 202);
    EXPECT_EQ(pixel(21, 15), 0);
    EXPECT_EQ(pixel(15, 21), 0);
}

// Distinct bytes in every plane of the source area rows 0..2, bytes 0..2.
void paint_source() {
    for (int p = 0; p < 4; ++p) {
        outw(SC_INDEX, Word(SC_MAP_MASK | ((1 << p) << 8)));
        for (int y = 0; y < 3; ++y)
            for (int b = 0; b < 3; ++b)
                vga_write(Word(y * 80 + b), Byte(0x10 * (y + 1) + 4 * b + p));
    }
    outw(SC_INDEX, SC_MAP_MASK | 0x0F00);
}
Byte source(int y, int b, int p) { return Byte(0x10 * (y + 1) + 4 * b + p); }

class CopyBox : public Boxes, public ::testing::WithParamInterface<Word> {};

// The source's first two byte columns of rows 0 and 1 are at byte column 10
// of rows 100 and 101, and nothing else changed since `before`.
void expect_two_by_two_at_row_100(const std::vector<uint8_t>& before) {
    std::set<PlaneByte> want;
    for (int y = 0; y < 2; ++y)
        for (int b = 0; b < 2; ++b)
            for (int p = 0; p < 4; ++p) {
                const Word off = Word((100 + y) * 80 + 10 + b);
                want.insert({off, p});
                EXPECT_EQ(inspect::plane_byte(p, off), source(y, b, p));
            }
    EXPECT_EQ(changed(before, snapshot()), want);
}

TEST_P(CopyBox, CopiesTwoByteColumnsOfTwoRows) {
    paint_source();
    const auto before = snapshot();
    x_copy_box(0, 0, 8, 2, GetParam(), 100);
    expect_two_by_two_at_row_100(before);
}

INSTANTIATE_TEST_SUITE_P(DestinationX, CopyBox, ::testing::Values(Word(40), Word(41)));

// Source and destination are absolute video offsets: the active page does
// not move them.
TEST_F(Boxes, CopyBoxIgnoresTheActivePage) {
    paint_source();
    x_set_activ_start_addr(0, 50);
    ASSERT_EQ(ScreenOfs, 50 * 80);
    const auto before = snapshot();
    x_copy_box(0, 0, 8, 2, 40, 100);
    expect_two_by_two_at_row_100(before);
}

TEST_F(Boxes, CopyBoxMasksTheEdgesAndWritesOnlyTheDataPort) {
    paint_source();
    start_log();
    x_copy_box(1, 0, 7, 1, 40, 100);  // byte 0 planes 1-3, byte 1 planes 0-2
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(inspect::plane_byte(p, 8010), p >= 1 ? source(0, 0, p) : 0) << p;
        EXPECT_EQ(inspect::plane_byte(p, 8011), p <= 2 ? source(0, 1, p) : 0) << p;
    }
    EXPECT_EQ(count_port_writes(SC_INDEX), 0u);
    EXPECT_EQ(map_mask_writes(), (std::vector<uint8_t>{0x0E, 0x07}));
    EXPECT_EQ(inspect::gc(GC_BIT_MASK), 0xFF);
    // Bit mask 00h for the copy, FFh after it.
    std::vector<Byte> gc_data;
    for (const auto& w : inspect::port_log())
        if (w.port == GC_DATA) gc_data.push_back(w.value);
    EXPECT_EQ(gc_data, (std::vector<Byte>{0x00, 0xFF}));
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
}

TEST_F(Boxes, CopyBoxRunsTopDownSoAnOverlapBelowRepeatsTheFirstRow) {
    paint_source();
    x_copy_box(0, 0, 12, 2, 0, 1);  // row 0 -> 1, then the new row 1 -> 2
    for (int y = 1; y <= 2; ++y)
        for (int b = 0; b < 3; ++b)
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(inspect::plane_byte(p, Word(y * 80 + b)), source(0, b, p));
}

TEST_F(Boxes, CopyBoxOfAnEmptyAreaTouchesNothing) {
    paint_source();
    const auto before = snapshot();
    start_log();
    x_copy_box(8, 0, 8, 2, 0, 50);
    x_copy_box(0, 2, 8, 1, 0, 50);
    EXPECT_TRUE(changed(before, snapshot()).empty());
    EXPECT_EQ(inspect::gc(GC_BIT_MASK), 0xFF);
}

TEST_F(Boxes, CopyBoxUsesTheVirtualWidthForRows) {
    x_set_mode(0, 400);  // 100 bytes a row
    outw(SC_INDEX, SC_MAP_MASK | 0x0F00);
    vga_write(100, 0x5A);  // row 1, byte 0
    x_copy_box(0, 1, 4, 2, 8, 3);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(inspect::plane_byte(p, 302), 0x5A);
}

}  // namespace
