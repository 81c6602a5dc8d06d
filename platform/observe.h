// Inspection hooks for tests, benchmarks and outside checks. Nothing here has
// a side effect on the machine (no latch load, no flip-flop change, no time).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/host.h"
// The port-write log: log_ports(), port_log(), clear_port_log().
#include "platform/ports_log.h"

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

// Real-mode memory, read-only view.
const uint8_t* real_memory();

// BIOS key queue contents: character in the low byte, scan code in the high.
std::vector<uint16_t> key_queue();

void reset_machine();

}  // namespace pc::inspect
