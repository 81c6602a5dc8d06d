// Display timing of the emulated VGA: the refresh rate and the state of
// status register 1 follow from the dot clock (misc output) and the CRTC
// totals, and the start address and pel panning the scan-out uses are taken
// at the start of each vertical retrace.
#pragma once
#include <cstdint>

namespace pc {

struct VgaTiming {
    int64_t dot_clock_hz = 0;
    int dots_per_char = 8;
    int h_total_dots = 0;    // dots of one scan line
    int h_display_dots = 0;
    int v_total_lines = 0;
    int v_display_lines = 0;
    int v_retrace_start = 0;  // first line of vertical retrace
    int v_retrace_lines = 0;
    int64_t frame_ns = 0;
    double refresh_hz = 0;
};

// Timing the registers describe now.
VgaTiming vga_timing();

// Brings the retrace-latched values up to the current time. Called before
// every VGA register access and before each scan-out.
void vga_sync();

// Value of status register 1 (3DAh) now.
uint8_t vga_status();

// Start address and pel panning in use by the scan-out (latched at retrace).
struct VgaLatched {
    uint16_t start_address = 0;
    uint8_t pel_pan = 0;
};
VgaLatched vga_latched();

// Number of vertical retraces that have begun since the machine started.
int64_t vga_retrace_count();

}  // namespace pc
