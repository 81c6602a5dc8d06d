// The timer chip's counting (its input clock, the reload of a full count,
// the fields of its control word) and the bits of port 61h that gate
// channel 2 and drive the speaker. The timer (timer.h) programs the chip;
// the speaker follows channel 2 and port 61h by the same numbers.
#pragma once
#include <cstdint>

namespace pc {

// Input clock of the timer chip.
constexpr int64_t PIT_CLOCK_HZ = 1193182;
// A reload value of 0 counts 65536 clocks.
constexpr uint32_t PIT_FULL_COUNT = 65536;

// Control word fields (port 43h).
constexpr uint8_t PIT_CTRL_CHANNEL_SHIFT = 6;  // bits 6-7: channel, 3 = read-back
constexpr uint8_t PIT_CTRL_ACCESS_SHIFT = 4;   // bits 4-5: access mode
constexpr uint8_t PIT_CTRL_MODE_SHIFT = 1;     // bits 1-3: counting mode
constexpr uint8_t PIT_CTRL_BCD = 0x01;
constexpr uint8_t PIT_ACCESS_LATCH = 0;
constexpr uint8_t PIT_ACCESS_LOBYTE = 1;
constexpr uint8_t PIT_ACCESS_HIBYTE = 2;
constexpr uint8_t PIT_ACCESS_LOHI = 3;
constexpr uint8_t PIT_MODE_RATE = 2;
constexpr uint8_t PIT_MODE_SQUARE = 3;
// The usual speaker set-up: channel 2, low then high byte, mode 3.
constexpr uint8_t PIT_CTRL_CH2_SQUARE_LOHI = 0xB6;

// Port 61h bits.
constexpr uint8_t PORT_B_TIMER2_GATE = 0x01;
constexpr uint8_t PORT_B_SPEAKER_DATA = 0x02;
constexpr uint8_t PORT_B_WRITABLE = 0x0F;         // bits 2-3: parity checks, kept as written
constexpr uint8_t PORT_B_REFRESH_TOGGLE = 0x10;   // read only: flips every refresh cycle
constexpr uint8_t PORT_B_TIMER2_OUTPUT = 0x20;    // read only: channel 2 output

}  // namespace pc
