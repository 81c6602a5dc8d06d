// (Interim timing until the register-derived beam lands.)
#include "platform/vga_timing.h"

#include "platform/machine.h"

namespace pc {
// Answers timing queries with fixed values, except for vga_status, which follows the machine
// clock.
VgaTiming vga_timing() { return VgaTiming{}; }
void vga_sync() {}
uint8_t vga_status() {
    constexpr int64_t FRAME_NS = 14285714;
    constexpr int64_t RETRACE_NS = 64000;
    // From 14221714 ns to the end of each 14285714 ns frame, 0x09 is returned.
    const int64_t t = now_ns() % FRAME_NS;
    return t >= FRAME_NS - RETRACE_NS ? 0x09 : 0;
}
VgaLatched vga_latched() { return {}; }
int64_t vga_retrace_count() { return 0; }
int64_t vga_next_retrace_ns() { return INT64_MAX; }
void vga_timing_changed() {}
void vga_timing_install() {}
}  // namespace pc
