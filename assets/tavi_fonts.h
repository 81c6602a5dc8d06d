// The editor's own user fonts, complete user-font blocks generated at build
// time from assets/fonts/tavi15.txt and tavi6.txt; the blocks live as long as
// the program.
//  - tavi_font15: header 0, 1, 15, 0: 15 rows, column layout, proportional;
//  - tavi_font6:  header 1, 0, 6, 0: 6 rows, row layout, proportional.
// The editor's middle font (11 rows) is the tutorial font of tutor_font.h.
#pragma once
#include <cstddef>
#include <cstdint>

const uint8_t* tavi_font15_block();
size_t tavi_font15_block_size();
const uint8_t* tavi_font6_block();
size_t tavi_font6_block_size();
