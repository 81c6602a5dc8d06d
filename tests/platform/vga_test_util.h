// Small helpers the VGA tests share: BIOS calls and register writes as a
// program would make them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/vga/vga_timing.h"

namespace vgatest {

inline void bios_set_mode(uint8_t mode) {
    pc::Regs r;
    r.ax = mode;
    pc::intr(0x10, r);
}

inline void crtc_write(uint8_t index, uint8_t value) {
    pc::outw(pc::CRTC_INDEX, uint16_t(index | (value << 8)));
}

inline void seq_write(uint8_t index, uint8_t value) {
    pc::outw(pc::SC_INDEX, uint16_t(index | (value << 8)));
}

inline void unlock_crtc() {
    crtc_write(pc::CRTC_V_RETRACE_END, pc::inspect::crtc(pc::CRTC_V_RETRACE_END) & 0x7F);
}

inline void set_pel_pan(uint8_t v) {
    (void)pc::inb(pc::STATUS_1);
    pc::outb(pc::ATTR_INDEX, pc::ATTR_PAS | pc::ATTR_PEL_PAN);
    pc::outb(pc::ATTR_INDEX, v);
}

inline void set_start(uint16_t start) {
    crtc_write(pc::CRTC_START_HIGH, uint8_t(start >> 8));
    crtc_write(pc::CRTC_START_LOW, uint8_t(start));
}

// Lets machine time pass beyond the start of the next vertical retrace
// without touching a port.
inline void pass_retrace() { pc::wait_until(pc::vga_next_retrace_ns() + 1000); }

// ... and beyond the start of the display after it, where that retrace's
// frame is handed to the host.
inline void pass_to_next_frame() { pc::wait_until(pc::vga_next_present_ns() + 1000); }

// Mode 13h turned unchained: chain-4 off, byte addressing, misc output (0 =
// keep), then the CRTC writes in order and the offset for `width` pixels.
inline void enter_unchained(uint8_t misc, std::initializer_list<std::pair<uint8_t, uint8_t>> writes,
                            int width) {
    bios_set_mode(0x13);
    seq_write(pc::SC_MEMORY_MODE, 0x06);
    seq_write(pc::SC_RESET, 0x01);
    if (misc) pc::outb(pc::MISC_OUTPUT, misc);
    seq_write(pc::SC_RESET, 0x03);
    unlock_crtc();
    for (auto [i, v] : writes) crtc_write(i, v);
    crtc_write(pc::CRTC_OFFSET, uint8_t(width / 8));
}

// Writes colour c at (x, y) of an unchained screen bytes_per_line wide.
inline void put_unchained(int x, int y, int bytes_per_line, uint8_t c) {
    seq_write(pc::SC_MAP_MASK, uint8_t(1 << (x & 3)));
    pc::vga_write(uint16_t(y * bytes_per_line + x / 4), c);
}

}  // namespace vgatest
