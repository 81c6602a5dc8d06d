// The programmable interval timer (channels 0 and 2), the system-board
// control port 61h and the BIOS timer tick.
//
// Channel 0 drives IRQ 0: at every terminal count the machine runs int 08h,
// whose BIOS handler counts the tick in the BIOS data area (0040:006C, with
// the midnight flag at 0040:0070) and calls the user tick int 1Ch. Both are
// ordinary vectors, so a program can hook int 1Ch (or int 08h) and chain to
// the saved handler. The tick runs as an interrupt: never nested inside
// another handler; a tick that falls due while one runs waits for the next
// poll point. Ticks the machine could not deliver in time (it did not poll
// for longer than a tick period) are lost, as on the hardware, where the
// interrupt controller holds one pending request.
//
// Channel 2 feeds the speaker. Its gate is bit 0 of port 61h and the speaker
// is driven by its output ANDed with bit 1 of port 61h; every change of the
// programmed state is handed to the speaker stamped with the machine clock.
#pragma once
#include <cstdint>

#include "platform/devices/pit.h"

namespace pc {

// Ports.
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_CHANNEL1 = 0x41;
constexpr uint16_t PIT_CHANNEL2 = 0x42;
constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint16_t SYSTEM_PORT_B = 0x61;

// Interrupts of the tick.
constexpr uint8_t INT_TIMER_IRQ = 0x08;
constexpr uint8_t INT_USER_TICK = 0x1C;

// BIOS data area: the tick count since midnight (dword) and the midnight flag.
constexpr uint16_t BDA_TICK_COUNT = 0x006C;
constexpr uint16_t BDA_MIDNIGHT_FLAG = 0x0070;
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Nanoseconds one tick lasts with channel 0 at its BIOS rate (about 54.9 ms).
constexpr int64_t BIOS_TICK_NS = PIT_FULL_COUNT * 1000000000LL / PIT_CLOCK_HZ;

// Machine time 0 as time of day, in ns since midnight: the host's local
// time when the process started in the window; a fixed noon headless, so
// scripted runs (and everything seeded from the clock) repeat exactly.
int64_t time_of_day_base_ns();
constexpr int64_t HEADLESS_TIME_OF_DAY_NS = 12LL * 3600 * 1000000000;

// Current reload value of a channel (1..65536), for tests and the speaker.
uint32_t pit_reload(int channel);

// Number of int 08h ticks delivered since the machine was reset.
int64_t timer_ticks_delivered();

}  // namespace pc
