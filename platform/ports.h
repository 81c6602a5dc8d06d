// I/O ports of the emulated PC. Every port read or write of the units goes
// through these functions; the machine routes them to the VGA, the keyboard
// controller, the timer and the speaker.
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

// Machine time of one port access: an 8-bit ISA I/O cycle. Port I/O moves
// the machine clock by this much, which is what paces DAC uploads against
// the retrace.
constexpr int64_t IO_CYCLE_NS = 1000;

// Machine time spent on the bus (port I/O and video-memory cycles) since the
// clock last took it; see take_io_time_ns().
inline int64_t g_bus_ns = 0;

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
// A word write: low byte to port, high byte to port + 1 (index/data pairs).
void outw(uint16_t port, uint16_t value);

// Number of port writes since the program started (never reset): a loop
// that writes no port is only watching, which the window host uses to let
// an idle loop sleep.
uint64_t port_writes();

// Whether the port-write log is on (then every write must really happen).
bool port_log_on();
// Accounts n port writes that a bulk path performed without outb: their
// count and their bus time (the log must be off).
void count_port_writes(uint64_t n);

// Other devices attach their ports here; the VGA range 3C0h-3DFh is built in.
using PortRead = std::function<uint8_t(uint16_t port)>;
using PortWrite = std::function<void(uint16_t port, uint8_t value)>;
void attach_ports(uint16_t first, uint16_t last, PortRead rd, PortWrite wr);

}  // namespace pc
