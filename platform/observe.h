// Inspection hooks for tests, benchmarks and outside checks. Nothing here has
// a side effect on the machine (no latch load, no flip-flop change, no time).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/host.h"

namespace pc::inspect {

uint8_t plane_byte(int plane, uint16_t offset);
uint8_t seq(uint8_t index);
uint8_t gc(uint8_t index);
uint8_t crtc(uint8_t index);
uint8_t attr(uint8_t index);
uint8_t misc_output();
uint8_t dac_mask();
std::array<uint8_t, 3> dac(uint8_t entry);

// The frame the monitor shows now (scan-out of the retrace-latched state).
Frame frame();
double refresh_hz();

// Port-write log: every outb (an outw logs two writes), in order.
struct PortWrite {
    uint16_t port;
    uint8_t value;
};
void log_ports(bool on);
const std::vector<PortWrite>& port_log();
void clear_port_log();

// Real-mode memory, read-only view.
const uint8_t* real_memory();

// BIOS key queue contents: character in the low byte, scan code in the high.
std::vector<uint16_t> key_queue();

void reset_machine();

}  // namespace pc::inspect
