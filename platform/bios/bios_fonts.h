// Glyph tables of the video BIOS character sets: one byte per glyph row,
// bit 7 the leftmost pixel. The BIOS copies them into its font ROM at reset.
//
// bios_font_8x8():  the first 128 characters, 8 rows each (1024 bytes).
// bios_font_8x14(): all 256 characters, 14 rows each (3584 bytes).
// Generated at build time from assets/fonts/.
#pragma once
#include <cstdint>

#include "platform/memory.h"

namespace pc {

constexpr int FONT_8X8_CHARS = 128;
constexpr int FONT_8X8_ROWS = 8;
constexpr int FONT_8X14_CHARS = 256;
constexpr int FONT_8X14_ROWS = 14;

const uint8_t* bios_font_8x8();
const uint8_t* bios_font_8x14();

// Where the font ROM (at FONT_ROM_SEG) keeps each table.
constexpr uint16_t FONT_8X14_OFF = 0x1000;
constexpr uint16_t FONT_8X8_OFF = 0x2000;

// Linear address in real memory of the ROM font with 8 or 14 rows per glyph.
inline uint32_t bios_font_linear(int rows) {
    return linear(FONT_ROM_SEG, rows == FONT_8X8_ROWS ? FONT_8X8_OFF : FONT_8X14_OFF);
}

}  // namespace pc
