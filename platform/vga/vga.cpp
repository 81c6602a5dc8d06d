// Register file and video-memory access of the emulated VGA.
//
// Invariant: the derived fields of VgaState (write_planes, write_fast, ...)
// always match the registers; every register write that can change them
// calls update_derived().
#include "platform/vga/vga.h"

#include <algorithm>

namespace pc {

VgaState g_vga_state;

namespace {
VgaState& g_vga = g_vga_state;  // short name inside this file

uint8_t rotate_right(uint8_t v, unsigned n) {
    n &= 7;
    return n ? uint8_t((v >> n) | (v << (8 - n))) : v;
}

uint32_t bytes_of(uint8_t v) { return v * 0x01010101u; }

// Applies the GC function (replace, and, or, xor) to per-plane data.
uint32_t alu(uint32_t data, uint32_t latch, uint8_t function) {
    switch (function & 3) {
        case 1: return data & latch;
        case 2: return data | latch;
        case 3: return data ^ latch;
        default: return data;
    }
}
}  // namespace


void vga_update_derived() {
    VgaState& v = g_vga;
    const uint8_t mode = v.gc[GC_MODE];
    const uint8_t write_mode = mode & 3;
    const bool plain = write_mode == 0 && (v.gc[GC_ROTATE] & 0x1F) == 0 &&
                       (v.gc[GC_ENABLE_SET_RESET] & 0x0F) == 0;
    v.chain4 = v.sc[SC_MEMORY_MODE] & SC_MEMORY_MODE_CHAIN4;
    v.odd_even = !v.chain4 && !(v.sc[SC_MEMORY_MODE] & SC_MEMORY_MODE_ODD_EVEN_OFF);
    v.write_planes = expand_plane_mask(v.sc[SC_MAP_MASK] & 0x0F);
    const bool linear = !v.chain4 && !v.odd_even;
    v.write_fast = linear && plain && v.gc[GC_BIT_MASK] == 0xFF;
    v.write_latch_copy = linear && ((plain && v.gc[GC_BIT_MASK] == 0x00) || write_mode == 1);
    v.read_plane = v.gc[GC_READ_MAP] & 3;
    v.read_fast = linear && !(mode & 0x08);
}

// Where a CPU offset lands: the plane offset and the planes it may touch.
static void route(const VgaState& v, uint16_t offset, uint16_t& plane_off, uint32_t& planes,
                  int& read_plane) {
    plane_off = offset;
    planes = v.write_planes;
    read_plane = v.read_plane;
    if (v.chain4) {
        // The low two address bits pick the plane; the plane offset keeps
        // them cleared, which is what doubleword scan-out expects.
        const int p = offset & 3;
        plane_off = uint16_t(offset & ~3u);
        planes &= 0xFFu << (8 * p);
        read_plane = p;
    } else if (v.odd_even) {
        const int p = offset & 1;
        plane_off = uint16_t(offset & ~1u);
        planes &= (p ? 0xFF00FF00u : 0x00FF00FFu);
        read_plane = (v.read_plane & 2) | p;
    }
}

void vga_write_general(uint16_t offset, uint8_t value) {
    VgaState& v = g_vga;
    v.picture_dirty = true;
    uint16_t off;
    uint32_t planes;
    int rp;
    route(v, offset, off, planes, rp);
    const uint8_t write_mode = v.gc[GC_MODE] & 3;
    const uint8_t function = (v.gc[GC_ROTATE] >> 3) & 3;
    const uint32_t set_reset = expand_plane_mask(v.gc[GC_SET_RESET] & 0x0F);
    uint32_t data;
    uint32_t bit_mask = bytes_of(v.gc[GC_BIT_MASK]);
    switch (write_mode) {
        case 1:  // latches straight through
            v.mem[off] = (v.mem[off] & ~planes) | (v.latch & planes);
            return;
        case 2:  // bits 0-3 of the CPU byte are the colour
            data = alu(expand_plane_mask(value & 0x0F), v.latch, function);
            break;
        case 3: {  // rotated CPU byte ANDed into the bit mask, set/reset colour
            bit_mask &= bytes_of(rotate_right(value, v.gc[GC_ROTATE]));
            data = alu(set_reset, v.latch, function);
            break;
        }
        default: {
            const uint32_t enable = expand_plane_mask(v.gc[GC_ENABLE_SET_RESET] & 0x0F);
            const uint32_t cpu = bytes_of(rotate_right(value, v.gc[GC_ROTATE]));
            data = alu((cpu & ~enable) | (set_reset & enable), v.latch, function);
            break;
        }
    }
    const uint32_t result = (data & bit_mask) | (v.latch & ~bit_mask);
    v.mem[off] = (v.mem[off] & ~planes) | (result & planes);
}

uint8_t vga_read_general(uint16_t offset) {
    VgaState& v = g_vga;
    uint16_t off;
    uint32_t planes;
    int rp;
    route(v, offset, off, planes, rp);
    v.latch = v.mem[off];
    if (v.gc[GC_MODE] & 0x08) {
        // Colour compare: a bit is set where every cared-for plane matches.
        const uint8_t care = v.gc[GC_COLOR_DONT_CARE] & 0x0F;
        const uint8_t colour = v.gc[GC_COLOR_COMPARE] & 0x0F;
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; ++p) {
            if (!(care & (1 << p))) continue;
            const uint8_t plane = uint8_t(v.latch >> (8 * p));
            result &= (colour & (1 << p)) ? plane : uint8_t(~plane);
        }
        return result;
    }
    return uint8_t(v.latch >> (8 * rp));
}

}  // namespace pc
