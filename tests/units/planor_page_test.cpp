// Pages, visible start, pixels and raw video-memory fills.
#include <gtest/gtest.h>

#include "Planor.h"
#include "X_Const.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;

namespace {

// A requested start and the ScreenOfs it must give. ofs counts bytes, and one byte of offset
// covers four pixels of x.
struct ActivCase {
    Word mode, width, x, y, ofs;
};
class ActivStart : public Fresh, public ::testing::WithParamInterface<ActivCase> {};

TEST_P(ActivStart, KeepsAWholeScreenInsideTheVirtualOne) {
    const ActivCase c = GetParam();
    x_set_mode(c.mode, c.width);
    x_set_activ_start_addr(c.x, c.y);
    EXPECT_EQ(ScreenOfs, c.ofs);
}

// Mode 3 shows 360 x 240, and width 400 makes rows of 100 bytes, so 655 whole rows fit in a 64 KB
// plane. A start of (1000, 1000) is held to x = 400 - 360 = 40 and y = 655 - 240 = 415, giving 415
// * 100 + 10 = 41510. Mode 0 at width 320 has no spare columns, so x = 7 falls to 0, and y stops
// at 819 - 200 = 619.
INSTANTIATE_TEST_SUITE_P(Table, ActivStart,
                         ::testing::Values(ActivCase{3, 400, 1000, 1000, 41510},
                                           ActivCase{3, 400, 7, 3, 301},
                                           ActivCase{3, 400, 45, 0, 10},
                                           ActivCase{3, 400, 40, 415, 41510},
                                           ActivCase{0, 320, 7, 0, 0}, ActivCase{0, 320, 3, 5, 400},
                                           ActivCase{0, 320, 0, 700, 619 * 80}));

TEST_F(Fresh, DrawingAfterActivStartLandsAtItsByteColumn) {
    x_set_mode(3, 400);
    x_set_activ_start_addr(7, 3);
    PutPixel(0, 0, 9);
    // 3 * 100 + 7 / 4 = 301. The pixel lands in plane 0 although 7 & 3 is 3, because the active
    // start moves by whole bytes.
    EXPECT_EQ(inspect::plane_byte(0, 301), 9);
}

// page_mode selects which of the two base offsets counts. start is the full 16-bit address, and
// pan is twice x & 3, so x = 3 gives 6.
struct VisibleCase {
    Word width, x, y, page_mode, screen_ofs, visible_ofs;
    Word start;
    Byte pan;
};
class VisibleStart : public Fresh, public ::testing::WithParamInterface<VisibleCase> {};

TEST_P(VisibleStart, WritesStartAddressAndPelPanning) {
    const VisibleCase c = GetParam();
    x_set_mode(3, c.width);
    x_set_activ_start_addr(0, 0);
    // Must follow x_set_activ_start_addr, which stores its own ScreenOfs and would overwrite this
    // one.
    ScreenOfs = c.screen_ofs;
    PageMode = c.page_mode;
    VisiblePageOfs = c.visible_ofs;
    // Both start registers hold 55h beforehand, so a case that expects 0 passes only if the byte
    // is really written.
    outw(CRTC_INDEX, CRTC_START_HIGH | 0x5500);
    outw(CRTC_INDEX, CRTC_START_LOW | 0x5500);
    x_set_visible_start_addr(c.x, c.y);
    EXPECT_EQ(inspect::crtc(CRTC_START_HIGH), c.start >> 8);
    EXPECT_EQ(inspect::crtc(CRTC_START_LOW), c.start & 0xFF);
    EXPECT_EQ(inspect::attr(ATTR_PEL_PAN), c.pan);
    EXPECT_EQ(VisibleX4, c.x / 4);
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VisibleStart,
    ::testing::Values(
        //          width  x    y  pm  screen visible start pan
        VisibleCase{360, 3, 0, 0, 0, 0, 0, 6}, VisibleCase{400, 4, 1, 0, 0, 0, 101, 0},
        VisibleCase{400, 5, 1, 0, 0, 0, 101, 2}, VisibleCase{400, 10, 300, 0, 0, 0, 30002, 4},
        VisibleCase{400, 0, 0, 1, 1234, 99, 1234, 0},  // page mode 1 shows ScreenOfs
        VisibleCase{400, 0, 0, 0, 1234, 99, 99, 0},
        VisibleCase{400, 0, 1, 0, 0, 65500, Word(65500 + 100), 0}));  // wraps at 16 bits

TEST_F(Fresh, VisibleStartWritesLowByteFirstAndReturnsInRetrace) {
    x_set_mode(3, 400);
    // Logging begins after the mode set, whose own CRTC writes would otherwise be counted below.
    start_log();
    x_set_visible_start_addr(8, 3);  // 302 = 012Eh
    std::vector<std::pair<Byte, Byte>> crtc;
    Byte index = 0;
    for (const auto& w : inspect::port_log()) {
        // A data write does not name its register, so the last index seen is carried along to
        // label it.
        if (w.port == CRTC_INDEX) index = w.value;
        if (w.port == CRTC_DATA) crtc.push_back({index, w.value});
    }
    ASSERT_EQ(crtc.size(), 2u);
    EXPECT_EQ(crtc[0], (std::pair<Byte, Byte>{CRTC_START_LOW, 0x2E}));
    EXPECT_EQ(crtc[1], (std::pair<Byte, Byte>{CRTC_START_HIGH, 0x01}));
    // Pel panning goes to attribute index 13h with the palette left on.
    size_t attr_writes = 0;
    for (const auto& w : inspect::port_log())
        if (w.port == ATTR_INDEX) {
            // This port takes index and data in turn. 33h is index 13h plus bit 5, which keeps the
            // picture on; the data is 0 because x = 8 is a multiple of 4.
            EXPECT_EQ(w.value, attr_writes == 0 ? 0x33 : 0x00);
            ++attr_writes;
        }
    EXPECT_EQ(attr_writes, 2u);
    EXPECT_TRUE(inb(STATUS_1) & STATUS_VRETRACE);
}

// At 90 bytes a row, (5, 2) is offset 2 * 90 + 1 = 181 in plane 5 & 3 = 1, hence map mask 02h.
TEST_F(Fresh, PutPixelWritesOnePlaneAtItsOffset) {
    x_set_mode(8, 360);
    const auto before = snapshot();
    start_log();
    PutPixel(5, 2, 77);
    EXPECT_EQ(map_mask_writes(), std::vector<uint8_t>{0x02});
    EXPECT_EQ(changed(before, snapshot()), (std::set<PlaneByte>{{181, 1}}));
    EXPECT_EQ(inspect::plane_byte(1, 181), 77);
    EXPECT_EQ(GetPixel(5, 2), 77);
    // Pixel 4 shares offset 181 but sits in plane 0, so a wrong read plane would return 77.
    EXPECT_EQ(GetPixel(4, 2), 0);
    EXPECT_EQ(inb(GC_INDEX), GC_READ_MAP);
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
}

TEST_F(Fresh, PutPixelAddsScreenOfsAndWrapsAt64K) {
    x_set_mode(8, 360);
    PutPixel(6, 800, 33);  // 800 * 90 + 1 = 72001, past the 64 KB plane
    EXPECT_EQ(inspect::plane_byte(2, Word(72001)), 33);
    // Row 100 is under the limit of 728 - 480 = 248, so it is not clamped and ScreenOfs becomes
    // 9000.
    x_set_activ_start_addr(0, 100);
    PutPixel(1, 0, 44);
    EXPECT_EQ(inspect::plane_byte(1, 9000), 44);
    EXPECT_EQ(GetPixel(1, 0), 44);
}

TEST_F(Fresh, SelectPlaneSetsWriteAndReadPlane) {
    x_set_mode(0, 320);
    // Only the low two bits count: 6 & 3 = 2, so the write mask is 04h.
    x_select_plane(6);
    EXPECT_EQ(inspect::seq(SC_MAP_MASK), 0x04);
    EXPECT_EQ(inspect::gc(GC_READ_MAP), 2);
    vga_write(10, 5);
    EXPECT_EQ(inspect::plane_byte(2, 10), 5);
    EXPECT_EQ(inspect::plane_byte(1, 10), 0);
    EXPECT_EQ(vga_read(10), 5);
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
    EXPECT_EQ(inb(GC_INDEX), GC_READ_MAP);
}

TEST_F(Fresh, ClearVramLeavesTheLastOffset) {
    x_set_mode(0, 320);
    // The pattern has no zero byte, so cleared bytes and the surviving last offset can be told
    // apart.
    fill_pattern();
    const auto before = snapshot();
    x_clear_vram();
    for (uint32_t off = 0; off < 0xFFFF; ++off)
        for (int p = 0; p < 4; ++p) ASSERT_EQ(inspect::plane_byte(p, Word(off)), 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(inspect::plane_byte(p, 0xFFFF), before[0xFFFF * 4 + p]);
}

// y2 is exclusive: rows 5 to 7 start at 5 * 90 = 450 and cover 3 * 90 = 270 offsets.
struct FillCase {
    Word y1, y2;
    uint32_t first, count;  // plane bytes expected to change: offsets first .. first+count-1
};
class FillLines : public Fresh, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillLines, FillsWholeRowsFromOffsetZero) {
    const FillCase c = GetParam();
    x_set_mode(8, 360);            // 90 bytes a row
    x_set_activ_start_addr(0, 5);  // not added by the fill
    const auto before = snapshot();
    x_fill_lines(c.y1, c.y2, 0x3C);
    std::set<PlaneByte> want;
    for (uint32_t o = c.first; o < c.first + c.count; ++o)
        for (int p = 0; p < 4; ++p) want.insert({o, p});
    EXPECT_EQ(changed(before, snapshot()), want);
    EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK);
}

// 728 rows take 65520 offsets, so the last 16 of each plane must stay unchanged.
INSTANTIATE_TEST_SUITE_P(Table, FillLines,
                         ::testing::Values(FillCase{10, 10, 0, 0}, FillCase{0, 1, 0, 90},
                                           FillCase{5, 8, 450, 270},
                                           FillCase{0, 728, 0, 65520},  // the whole virtual screen
                                           FillCase{8, 5, 0, 0}));      // inverted: nothing

}  // namespace
