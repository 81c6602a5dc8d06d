// The video BIOS of the emulated PC (int 10h, int 11h, font ROM). Programs
// reach it through pc::intr(0x10, regs); these are the few facts other parts
// of the machine need.
#pragma once
#include <cstdint>

// The font tables and where the ROM keeps them: bios_font_linear().
#include "platform/bios/bios_fonts.h"

namespace pc {

constexpr uint8_t BIOS_MODE_03H = 0x03;  // 80x25 colour text
constexpr uint8_t BIOS_MODE_12H = 0x12;  // 640x480, 16 colours, planar
constexpr uint8_t BIOS_MODE_13H = 0x13;  // 320x200, 256 colours

struct Regs;

// Text services of int 10h (cursor, scroll, write character, teletype);
// false if AH names none of them.
bool bios_text_service(Regs& r);

}  // namespace pc
