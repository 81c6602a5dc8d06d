// Video-memory access through the A000h window: map mask, latches, bit mask,
// set/reset and the write modes, checked on the plane bytes.
#include <gtest/gtest.h>

#include "platform/observe.h"
#include "platform/pc.h"

using namespace pc;

namespace {
class VgaMemory : public ::testing::Test {
protected:
    void SetUp() override {
        inspect::reset_machine();
        outb(SC_INDEX, SC_MEMORY_MODE);
        outb(SC_DATA, 0x06);  // unchained
        // One word write carries the register index in the low byte and its value in the high
        // byte. Bit mask FFh lets all eight bits come from the written data instead of the
        // latches.
        outw(GC_INDEX, GC_BIT_MASK | 0xFF00);
    }
    void map_mask(uint8_t m) { outw(SC_INDEX, uint16_t(SC_MAP_MASK | (m << 8))); }
};
}  // namespace

TEST_F(VgaMemory, MapMaskSelectsWrittenPlanes) {
    // 0x06 has bits 1 and 2 set, so planes 1 and 2 take the byte.
    map_mask(0x06);
    vga_write(100, 0xAB);
    EXPECT_EQ(inspect::plane_byte(0, 100), 0);
    EXPECT_EQ(inspect::plane_byte(1, 100), 0xAB);
    EXPECT_EQ(inspect::plane_byte(2, 100), 0xAB);
    EXPECT_EQ(inspect::plane_byte(3, 100), 0);
}

TEST_F(VgaMemory, BitMaskZeroCopiesAllFourPlanesFromTheLatches) {
    map_mask(0x0F);
    // Each plane gets its own value, 10h to 13h, so a copy that mixed up planes would show.
    for (int p = 0; p < 4; ++p) {
        map_mask(uint8_t(1 << p));
        vga_write(10, uint8_t(0x10 + p));
    }
    // The loop left only plane 3 enabled; the copy needs all four.
    map_mask(0x0F);
    outw(GC_INDEX, GC_BIT_MASK);  // bit mask 00h
    (void)vga_read(10);
    // The read at 10 must come first: it fills the latches, one byte per plane, and with mask 00h
    // this write stores them unchanged.
    vga_write(2000, 0x55);  // the CPU byte is ignored
    for (int p = 0; p < 4; ++p) EXPECT_EQ(inspect::plane_byte(p, 2000), 0x10 + p);
}

TEST_F(VgaMemory, ReadMapSelectsReturnedPlane) {
    map_mask(0x08);
    vga_write(7, 0x99);
    // Only plane 3 was written, so selecting map 3 returns 99h and map 0 returns 0.
    outw(GC_INDEX, GC_READ_MAP | 0x0300);
    EXPECT_EQ(vga_read(7), 0x99);
    outw(GC_INDEX, GC_READ_MAP | 0x0000);
    EXPECT_EQ(vga_read(7), 0);
}

TEST_F(VgaMemory, SetResetAndBitMaskMergeWithLatches) {
    map_mask(0x0F);
    vga_write(0, 0xF0);
    outw(GC_INDEX, GC_SET_RESET | 0x0500);         // planes 0 and 2 from set/reset = 1
    outw(GC_INDEX, GC_ENABLE_SET_RESET | 0x0F00);  // all planes from set/reset
    // Mask 3Ch takes bits 2 to 5 from set/reset and the rest from the latched F0h: plane 0 gets
    // C0h | 3Ch = FCh, plane 1 gets C0h | 00h.
    outw(GC_INDEX, GC_BIT_MASK | 0x3C00);
    (void)vga_read(0);
    vga_write(0, 0x00);
    EXPECT_EQ(inspect::plane_byte(0, 0), 0xFC);  // F0 outside the mask, FF inside
    EXPECT_EQ(inspect::plane_byte(1, 0), 0xC0);
}

TEST_F(VgaMemory, Chain4PutsLowAddressBitsIntoThePlaneNumber) {
    outb(SC_INDEX, SC_MEMORY_MODE);
    outb(SC_DATA, 0x0E);
    map_mask(0x0F);
    vga_write(321, 0x42);
    // 321 = 320 + 1: the low two bits pick plane 1, and the offset keeps them cleared.
    EXPECT_EQ(inspect::plane_byte(1, 320), 0x42);
    EXPECT_EQ(vga_read(321), 0x42);
}

TEST_F(VgaMemory, FillWrapsWithinThePlane) {
    map_mask(0x0F);
    // Four bytes from 65534 land at 65534, 65535, 0 and 1, so offset 2 stays untouched.
    vga_fill(65534, 0x11, 4);
    EXPECT_EQ(inspect::plane_byte(3, 65535), 0x11);
    EXPECT_EQ(inspect::plane_byte(0, 1), 0x11);
    EXPECT_EQ(inspect::plane_byte(0, 2), 0);
}

TEST(VgaPorts, CrtcProtectBitGuardsTimingRegisters) {
    inspect::reset_machine();
    const uint8_t before = inspect::crtc(CRTC_H_TOTAL);
    // Bit 7 of this register locks CRTC registers 0 to 7.
    outw(CRTC_INDEX, CRTC_V_RETRACE_END | 0x8000);
    // The XOR makes a value that surely differs from the old one, so an ignored write can be told
    // from an accepted one.
    outw(CRTC_INDEX, CRTC_H_TOTAL | uint16_t((before ^ 0x3C) << 8));
    EXPECT_EQ(inspect::crtc(CRTC_H_TOTAL), before);
    outw(CRTC_INDEX, CRTC_V_RETRACE_END | 0x0000);
    outw(CRTC_INDEX, CRTC_H_TOTAL | uint16_t((before ^ 0x3C) << 8));
    EXPECT_EQ(inspect::crtc(CRTC_H_TOTAL), before ^ 0x3C);
}

TEST(VgaPorts, DacIndexAutoIncrementsAndWraps) {
    inspect::reset_machine();
    outb(DAC_WRITE_INDEX, 255);
    // Three writes complete one entry and advance the index, so the second triple wraps from 255
    // to 0.
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) outb(DAC_DATA, v);
    EXPECT_EQ(inspect::dac(255), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(inspect::dac(0), (std::array<uint8_t, 3>{4, 5, 6}));
    outb(DAC_READ_INDEX, 255);
    EXPECT_EQ(inb(DAC_DATA), 1);
}

TEST(VgaPorts, StatusReadResetsAttributeFlipFlop) {
    inspect::reset_machine();
    outb(ATTR_INDEX, ATTR_PEL_PAN);  // flip-flop now at data
    (void)inb(STATUS_1);             // back to index
    // Without the status read this byte would be taken as data for the register selected above.
    // Bit 5 keeps the display's palette access on.
    outb(ATTR_INDEX, 0x20 | ATTR_PEL_PAN);
    outb(ATTR_INDEX, 6);
    EXPECT_EQ(inspect::attr(ATTR_PEL_PAN), 6);
}
