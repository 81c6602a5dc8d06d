// The tutorial demo's own user font: a complete user-font block (4-byte
// header, then per glyph 11 row bytes with bit 0 the leftmost pixel and one
// advance byte), proportional, codes 1 to 134. Generated at build time from
// assets/fonts/tutor11.txt; the block lives as long as the program.
#pragma once
#include <cstddef>
#include <cstdint>

const uint8_t* tutor_font_block();
size_t tutor_font_block_size();
