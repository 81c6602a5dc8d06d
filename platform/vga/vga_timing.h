// Display timing of the emulated VGA: the refresh rate and the state of
// status register 1 follow from the dot clock (misc output) and the CRTC
// totals; the start address the scan-out uses is taken at the start of each
// vertical retrace, the pel panning when the frame's display begins (line
// 0), as a VGA takes them. A program that writes the start address during
// the display and the panning during the retrace sees both in the next
// frame; one that writes both during the display, too.
//
// The beam runs on the machine clock (pc::now_ns). Whenever the timing
// registers change, a new frame begins at that moment at line 0; otherwise
// the beam position is a pure function of the time since then.
#pragma once
#include <cstdint>

#include "platform/ports.h"

namespace pc {

struct Frame;

// The two crystals selected by misc output bits 2-3.
constexpr int64_t DOT_CLOCK_25_HZ = 25175000;
constexpr int64_t DOT_CLOCK_28_HZ = 28322000;

// A status read is one ISA bus cycle of about a microsecond (the port layer
// charges it, like every other port access).
constexpr int64_t STATUS_READ_NS = IO_CYCLE_NS;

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
    double line_ns = 0;
    double refresh_hz = 0;

    bool operator==(const VgaTiming&) const = default;
};

// Timing the registers describe now.
VgaTiming vga_timing();

// Brings the retrace-latched values up to the current time. Called before
// every VGA register access and before each scan-out.
void vga_sync();

// Value of status register 1 (3DAh) now, without spending time (the port
// read adds the bus cycle).
uint8_t vga_status();
// vga_sync() and then vga_status() at machine time now_ns (a busy-wait's
// status read, the commonest port read of all, which knows the time from
// its poll).
uint8_t vga_sync_status(int64_t now_ns);

// Start address and pel panning of the frame shown now: both as latched
// during its display; from the retrace start to the display start, the
// coming frame's (its start address latched, its panning the register's).
struct VgaLatched {
    uint16_t start_address = 0;
    uint8_t pel_pan = 0;
};
VgaLatched vga_latched();

// Number of vertical retraces that have begun since the machine started.
int64_t vga_retrace_count();

// Machine time at which the next vertical retrace begins (INT64_MAX if the
// programmed timing has none).
int64_t vga_next_retrace_ns();

// Machine time at which the next frame is handed to the host: where its
// display begins, after the retrace that latched its start address
// (INT64_MAX without a retrace).
int64_t vga_next_present_ns();

// Machine time at which retrace number n begins (n counted as
// vga_retrace_count() counts; one still to come), with the timing as it is
// now; INT64_MAX if the timing has no retrace.
int64_t vga_retrace_ns(int64_t n);

// Machine time at which status register 1, as it reads at machine time ns,
// next loses a bit it has set: the end of the retrace when the beam is in
// one, else the next display enable when display is disabled (horizontal
// or vertical blanking), else INT64_MAX (nothing is set that could clear).
// A loop that polls the register waits at least until then for anything
// but a bit to rise, which the next retrace start brings.
int64_t vga_status_settles_ns(int64_t ns);

// Tells the beam that a timing register (misc output, clocking mode, CRTC
// 00h-12h) may have changed; a changed timing starts a new frame now.
void vga_timing_changed();

// Fresh timing state and the retrace task that hands frames to the host.
// Run at machine reset, after the VGA registers were reset.
void vga_timing_install();

// The picture the retrace task hands to the host: the scan-out's
// (vga_scanout.h), which reads the timing and so gives its functions here
// at machine reset. Until then the task hands out no frame.
struct RetracePicture {
    bool (*changed)() = nullptr;      // may differ from the one last presented
    int64_t (*turns_ns)() = nullptr;  // when it next changes with nothing written
    void (*scan)(Frame& out) = nullptr;
    void (*presented)() = nullptr;    // the frame handed out shows the current state
};
void vga_set_retrace_picture(const RetracePicture& picture);

}  // namespace pc
