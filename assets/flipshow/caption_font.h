// flipshow's own caption font: a complete user-font block in the column
// layout (4-byte header, a 16-bit entry per code 32..126, then the glyphs'
// 16-bit columns), bold and proportional, 8 rows. Generated at build time
// from assets/fonts/bios8x8.txt; the block lives as long as the program.
#pragma once
#include <cstddef>
#include <cstdint>

const uint8_t* caption_font_block();
size_t caption_font_block_size();
