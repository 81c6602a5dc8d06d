// The emulated VGA: 256 KB of video memory as four planes, the latches, the
// sequencer, graphics controller, CRT controller, attribute controller, DAC
// and misc output register.
//
// Video memory is stored interleaved: one uint32_t per plane offset, byte k of
// the word belongs to plane k. A map-mask write, a latch load and a latch
// store are therefore each one word operation, and unchained scan-out reads
// four pixels per word.
//
// The A000h window is reached through vga_read()/vga_write() (inline: they
// are the hot path of every drawing routine). Register access goes through
// the ports (pc::outb / pc::inb).
#pragma once
#include <array>
#include <cstdint>

#include "platform/ports.h"

namespace pc {

// Port numbers and register indexes.
constexpr uint16_t ATTR_INDEX = 0x3C0;  // index/data write, flip-flop
constexpr uint16_t ATTR_DATA_READ = 0x3C1;
constexpr uint16_t MISC_OUTPUT = 0x3C2;  // write
constexpr uint16_t SC_INDEX = 0x3C4;
constexpr uint16_t SC_DATA = 0x3C5;
constexpr uint16_t DAC_PIXEL_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t STATUS_1 = 0x3DA;
constexpr uint16_t CRTC_INDEX_MONO = 0x3B4;
constexpr uint16_t STATUS_1_MONO = 0x3BA;

// Sequencer registers.
constexpr uint8_t SC_RESET = 0x00;
constexpr uint8_t SC_CLOCKING = 0x01;
constexpr uint8_t SC_MAP_MASK = 0x02;
constexpr uint8_t SC_CHAR_MAP = 0x03;
constexpr uint8_t SC_MEMORY_MODE = 0x04;
constexpr uint8_t SC_MEMORY_MODE_CHAIN4 = 0x08;
constexpr uint8_t SC_MEMORY_MODE_ODD_EVEN_OFF = 0x04;
constexpr uint8_t SC_CLOCKING_8DOT = 0x01;

// Graphics controller registers.
constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_COLOR_COMPARE = 0x02;
constexpr uint8_t GC_ROTATE = 0x03;  // bits 0-2 rotate count, 3-4 function
constexpr uint8_t GC_READ_MAP = 0x04;
constexpr uint8_t GC_MODE = 0x05;  // bits 0-1 write mode, bit 3 read mode
constexpr uint8_t GC_MISC = 0x06;
constexpr uint8_t GC_COLOR_DONT_CARE = 0x07;
constexpr uint8_t GC_BIT_MASK = 0x08;

// CRT controller registers.
constexpr uint8_t CRTC_H_TOTAL = 0x00;
constexpr uint8_t CRTC_H_DISPLAY_END = 0x01;
constexpr uint8_t CRTC_H_BLANK_START = 0x02;
constexpr uint8_t CRTC_H_BLANK_END = 0x03;
constexpr uint8_t CRTC_H_RETRACE_START = 0x04;
constexpr uint8_t CRTC_H_RETRACE_END = 0x05;
constexpr uint8_t CRTC_V_TOTAL = 0x06;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_PRESET_ROW = 0x08;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_CURSOR_START = 0x0A;
constexpr uint8_t CRTC_CURSOR_END = 0x0B;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_CURSOR_HIGH = 0x0E;
constexpr uint8_t CRTC_CURSOR_LOW = 0x0F;
constexpr uint8_t CRTC_V_RETRACE_START = 0x10;
constexpr uint8_t CRTC_V_RETRACE_END = 0x11;  // bit 7: protect 00h-07h
constexpr uint8_t CRTC_V_DISPLAY_END = 0x12;
constexpr uint8_t CRTC_OFFSET = 0x13;
constexpr uint8_t CRTC_UNDERLINE = 0x14;  // bit 6: doubleword addressing
constexpr uint8_t CRTC_V_BLANK_START = 0x15;
constexpr uint8_t CRTC_V_BLANK_END = 0x16;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;  // bit 6: byte mode
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t CRTC_PROTECT_BIT = 0x80;

// Attribute controller registers.
constexpr uint8_t ATTR_MODE_CONTROL = 0x10;  // bit 0 graphics, bit 6 8-bit colour
constexpr uint8_t ATTR_OVERSCAN = 0x11;
constexpr uint8_t ATTR_PLANE_ENABLE = 0x12;
constexpr uint8_t ATTR_PEL_PAN = 0x13;
constexpr uint8_t ATTR_COLOR_SELECT = 0x14;
constexpr uint8_t ATTR_PAS = 0x20;  // palette address source bit of the index

// Status register 1 bits.
constexpr uint8_t STATUS_DISPLAY_DISABLED = 0x01;
constexpr uint8_t STATUS_VRETRACE = 0x08;

// Misc output bits.
constexpr uint8_t MISC_IO_COLOR = 0x01;  // CRTC at 3D4h, status at 3DAh
constexpr uint8_t MISC_CLOCK_SHIFT = 2;  // bits 2-3: dot clock select

constexpr uint32_t VGA_PLANE_BYTES = 65536;

// Machine time of one CPU access to video memory: a local-bus card of the
// time moved about ten megabytes a second. Counting it makes drawing cost
// time, so a program that measures its own drawing speed sees the forms
// that write fewer bytes draw faster.
constexpr int64_t VRAM_CYCLE_NS = 100;

struct VgaState {
    // Interleaved planes: byte k of mem[off] is plane k at offset off.
    std::array<uint32_t, VGA_PLANE_BYTES> mem{};
    uint32_t latch = 0;

    uint8_t misc = 0;
    uint8_t sc_index = 0;
    std::array<uint8_t, 8> sc{};
    uint8_t gc_index = 0;
    std::array<uint8_t, 9> gc{};
    uint8_t crtc_index = 0;
    std::array<uint8_t, 25> crtc{};
    uint8_t attr_index = 0;
    bool attr_flipflop_data = false;  // false: next 3C0h write is an index
    std::array<uint8_t, 21> attr{};

    uint8_t dac_mask = 0xFF;
    std::array<uint8_t, 768> dac{};  // 6-bit values, red, green, blue
    uint8_t dac_write_index = 0;
    uint8_t dac_read_index = 0;
    uint8_t dac_write_phase = 0;  // 0 red, 1 green, 2 blue
    uint8_t dac_read_phase = 0;
    std::array<uint8_t, 3> dac_pending{};

    // Derived from the registers above whenever one of them changes, so that
    // the window accesses below cost a test and a word operation.
    uint32_t write_planes = 0;   // map mask expanded to bytes (0x000000FF per plane)
    bool write_fast = false;     // mode 0, no rotate, replace, no set/reset, bit mask FFh
    bool write_latch_copy = false;  // as fast, but bit mask 00h: planes from the latches
    bool chain4 = false;
    bool odd_even = false;
    uint8_t read_plane = 0;
    bool read_fast = false;  // read mode 0, no chain-4/odd-even

    // Set by every write that can change the picture (video memory, DAC,
    // display registers); cleared when a frame has been handed to the host,
    // so an unchanged picture is not scanned out again.
    bool picture_dirty = true;
};

// The one card of the machine.
extern VgaState g_vga_state;
inline VgaState& vga() { return g_vga_state; }

// Slow paths, for the register settings the fast paths do not cover.
void vga_write_general(uint16_t offset, uint8_t value);
uint8_t vga_read_general(uint16_t offset);

// Expands a 4-bit plane mask to one 0xFF byte per enabled plane.
constexpr uint32_t expand_plane_mask(uint8_t mask) {
    return (mask & 1 ? 0x000000FFu : 0u) | (mask & 2 ? 0x0000FF00u : 0u) |
           (mask & 4 ? 0x00FF0000u : 0u) | (mask & 8 ? 0xFF000000u : 0u);
}

// The sequencer's map mask register := value, and with it the planes CPU
// writes reach (its low four bits).
inline void vga_set_map_mask(VgaState& v, uint8_t value) {
    v.sc[SC_MAP_MASK] = value;
    v.write_planes = expand_plane_mask(value & 0x0F);
}

// A CPU write to A000:offset.
inline void vga_write(uint16_t offset, uint8_t value) {
    VgaState& v = vga();
    g_bus_ns += VRAM_CYCLE_NS;
    v.picture_dirty = true;
    if (v.write_fast) {
        uint32_t& w = v.mem[offset];
        w = (w & ~v.write_planes) | (value * 0x01010101u & v.write_planes);
    } else if (v.write_latch_copy) {
        uint32_t& w = v.mem[offset];
        w = (w & ~v.write_planes) | (v.latch & v.write_planes);
    } else {
        vga_write_general(offset, value);
    }
}

// A CPU read of A000:offset; loads the latches.
inline uint8_t vga_read(uint16_t offset) {
    VgaState& v = vga();
    g_bus_ns += VRAM_CYCLE_NS;
    if (v.read_fast) {
        v.latch = v.mem[offset];
        return uint8_t(v.latch >> (8 * v.read_plane));
    }
    return vga_read_general(offset);
}

// A run of writes of one value at consecutive offsets (a rep stosb), wrapping
// within the plane as the card does.
void vga_fill(uint16_t offset, uint8_t value, uint32_t count);

// A run of CPU writes of src[0..count) at consecutive offsets (a rep movsb),
// wrapping within the plane; with SkipZero the 0 bytes are not written (a
// transparent copy). Only written bytes cost bus time.
template <bool SkipZero>
void vga_write_run_general(uint16_t offset, const uint8_t* src, uint32_t count);

// Set while tests force the byte-by-byte sequences of the bulk paths
// (vga_bulk.h); inline because the short runs below test it.
inline bool g_vga_byte_paths_forced = false;

template <bool SkipZero>
inline void vga_write_run(uint16_t offset, const uint8_t* src, uint32_t count) {
    VgaState& v = vga();
    // Short runs that do not wrap (a sprite's plane row) stay inline.
    if (!v.write_fast || g_vga_byte_paths_forced || uint32_t(offset) + count > VGA_PLANE_BYTES) {
        vga_write_run_general<SkipZero>(offset, src, count);
        return;
    }
    v.picture_dirty = true;
    const uint32_t planes = v.write_planes;
    uint32_t* w = &v.mem[offset];
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = src[i];
        if (SkipZero && b == 0) continue;
        w[i] = (w[i] & ~planes) | (b * 0x01010101u & planes);
        ++written;
    }
    g_bus_ns += int64_t(written) * VRAM_CYCLE_NS;
}

}  // namespace pc

namespace pc {
// Recomputes the derived fields after a register change.
void vga_update_derived();
}  // namespace pc
