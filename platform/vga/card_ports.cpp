// Port interface of the emulated VGA (3C0h-3DFh, and 3B4h/3BAh for a
// monochrome CRTC address): index/data pairs, the attribute flip-flop, the
// DAC's auto-incrementing indexes and the CRTC write protect.
// It stands above the card's state (vga.h) and its timing (vga_timing.h):
// every register access first brings the beam up to date.
#include <algorithm>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_timing.h"

namespace pc {

namespace {

bool crtc_protected(const VgaState& v, uint8_t index) {
    return index <= CRTC_OVERFLOW && (v.crtc[CRTC_V_RETRACE_END] & CRTC_PROTECT_BIT);
}

void write_crtc(VgaState& v, uint8_t value) {
    const uint8_t i = v.crtc_index;
    if (i >= v.crtc.size()) return;
    if (crtc_protected(v, i)) {
        // Only the line-compare bit 4 of the overflow register stays writable.
        if (i == CRTC_OVERFLOW) v.crtc[i] = uint8_t((v.crtc[i] & ~0x10) | (value & 0x10));
        return;
    }
    v.crtc[i] = value;
}

void write_attr(VgaState& v, uint8_t value) {
    if (!v.attr_flipflop_data) {
        v.attr_index = value & 0x3F;
    } else {
        const uint8_t i = v.attr_index & 0x1F;
        if (i < v.attr.size()) v.attr[i] = value;
    }
    v.attr_flipflop_data = !v.attr_flipflop_data;
}

void write_dac_data(VgaState& v, uint8_t value) {
    v.dac_pending[v.dac_write_phase] = value & 0x3F;
    if (++v.dac_write_phase == 3) {
        std::copy(v.dac_pending.begin(), v.dac_pending.end(), v.dac.begin() + 3 * v.dac_write_index);
        v.dac_write_phase = 0;
        ++v.dac_write_index;  // wraps from 255 to 0
    }
}

uint8_t read_dac_data(VgaState& v) {
    const uint8_t value = v.dac[3 * v.dac_read_index + v.dac_read_phase];
    if (++v.dac_read_phase == 3) {
        v.dac_read_phase = 0;
        ++v.dac_read_index;
    }
    return value;
}

bool crtc_port(uint16_t port, uint16_t color, uint16_t mono) {
    return port == color || port == mono;
}

}  // namespace

// Whether a write can change what the scan-out latches at retrace or the
// display timing; only those need the beam brought up to date first.
static bool affects_display(const VgaState& v, uint16_t port) {
    switch (port) {
        case ATTR_INDEX:
        case MISC_OUTPUT: return true;
        case SC_DATA: return v.sc_index == SC_RESET || v.sc_index == SC_CLOCKING;
        default: return crtc_port(port, CRTC_DATA, CRTC_INDEX_MONO + 1);
    }
}

// Whether a write (other than to the map mask) can change what the monitor
// shows: index registers and the graphics controller, which only steers CPU
// accesses, cannot.
static bool may_change_picture(uint16_t port) {
    switch (port) {
        case SC_INDEX:
        case GC_INDEX:
        case GC_DATA:
        case DAC_READ_INDEX:
        case DAC_WRITE_INDEX:
        case CRTC_INDEX:
        case CRTC_INDEX_MONO: return false;
        default: return true;
    }
}

void vga_port_write(uint16_t port, uint8_t value) {
    VgaState& v = vga();
    // The map mask is the drawing routines' most frequent write.
    if (port == SC_DATA && v.sc_index == SC_MAP_MASK) {
        vga_set_map_mask(v, value);
        return;
    }
    if (affects_display(v, port)) vga_sync();
    if (may_change_picture(port)) v.picture_dirty = true;
    switch (port) {
        case ATTR_INDEX: write_attr(v, value); return;
        case MISC_OUTPUT:
            v.misc = value;
            vga_timing_changed();
            return;
        case SC_INDEX: v.sc_index = value; return;
        case SC_DATA:
            if (v.sc_index < v.sc.size()) v.sc[v.sc_index] = value;
            vga_update_derived();
            if (v.sc_index == SC_CLOCKING) vga_timing_changed();
            return;
        case DAC_PIXEL_MASK: v.dac_mask = value; return;
        case DAC_READ_INDEX: v.dac_read_index = value; v.dac_read_phase = 0; return;
        case DAC_WRITE_INDEX: v.dac_write_index = value; v.dac_write_phase = 0; return;
        case DAC_DATA: write_dac_data(v, value); return;
        case GC_INDEX: v.gc_index = value; return;
        case GC_DATA:
            if (v.gc_index < v.gc.size()) v.gc[v.gc_index] = value;
            vga_update_derived();
            return;
        default: break;
    }
    if (crtc_port(port, CRTC_INDEX, CRTC_INDEX_MONO)) v.crtc_index = value;
    else if (crtc_port(port, CRTC_DATA, CRTC_INDEX_MONO + 1)) {
        write_crtc(v, value);
        if (v.crtc_index <= CRTC_V_DISPLAY_END) vga_timing_changed();
    }
}

uint8_t vga_port_read(uint16_t port) {
    VgaState& v = vga();
    switch (port) {
        case ATTR_INDEX: return v.attr_index;
        case ATTR_DATA_READ:
            return (v.attr_index & 0x1F) < v.attr.size() ? v.attr[v.attr_index & 0x1F] : 0xFF;
        case MISC_OUTPUT_READ: return v.misc;
        case SC_INDEX: return v.sc_index;
        case SC_DATA: return v.sc_index < v.sc.size() ? v.sc[v.sc_index] : 0xFF;
        case DAC_PIXEL_MASK: return v.dac_mask;
        case DAC_DATA: return read_dac_data(v);
        case GC_INDEX: return v.gc_index;
        case GC_DATA: return v.gc_index < v.gc.size() ? v.gc[v.gc_index] : 0xFF;
        default: break;
    }
    if (crtc_port(port, CRTC_INDEX, CRTC_INDEX_MONO)) return v.crtc_index;
    if (crtc_port(port, CRTC_DATA, CRTC_INDEX_MONO + 1))
        return v.crtc_index < v.crtc.size() ? v.crtc[v.crtc_index] : 0xFF;
    if (crtc_port(port, STATUS_1, STATUS_1_MONO)) {
        v.attr_flipflop_data = false;  // reading status resets the attribute flip-flop
        return vga_sync_status(poll_then_now());  // a busy-wait loop is a poll point
    }
    return 0xFF;
}

void vga_reset() {
    VgaState& v = vga();
    v = VgaState{};
    vga_update_derived();
}

}  // namespace pc
