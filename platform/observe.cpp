/*
 * Answers queries straight from the VGA state rather than through the ports, whose reads would
 * charge bus time; the frame and refresh rate come from the scan-out and timing code.
 */
#include "platform/observe.h"

#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_scanout.h"
#include "platform/vga/vga_timing.h"

namespace pc::inspect {

// Plane 2 is found by shifting 16 bits; the mask folds plane 5 onto plane 1.
uint8_t plane_byte(int plane, uint16_t offset) { return uint8_t(vga().mem[offset] >> (8 * (plane & 3))); }
// An index past the register array gives 0xFF instead of reading out of bounds.
uint8_t seq(uint8_t index) { return index < vga().sc.size() ? vga().sc[index] : 0xFF; }
uint8_t gc(uint8_t index) { return index < vga().gc.size() ? vga().gc[index] : 0xFF; }
uint8_t crtc(uint8_t index) { return index < vga().crtc.size() ? vga().crtc[index] : 0xFF; }
uint8_t attr(uint8_t index) { return index < vga().attr.size() ? vga().attr[index] : 0xFF; }
uint8_t misc_output() { return vga().misc; }
uint8_t dac_mask() { return vga().dac_mask; }
// Entry 255 starts at byte 765, so every entry stays inside the 768-byte table.
std::array<uint8_t, 3> dac(uint8_t entry) {
    const auto& d = vga().dac;
    return {d[3 * entry], d[3 * entry + 1], d[3 * entry + 2]};
}
Frame frame() {
    Frame f;
    vga_scanout(f);
    return f;
}
double refresh_hz() { return vga_timing().refresh_hz; }
const uint8_t* real_memory() { return pc::real_memory(); }
void reset_machine() { pc::reset_machine(); }

}  // namespace pc::inspect
