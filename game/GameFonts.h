// The game's two fonts, user-font blocks in the program's initialised data
// (generated at build time by assets/blixor97/gamefontgen from the BIOS glyph
// sources). Both live as long as the program, so RegisterFont may keep them.
//   GameFont   proportional, column layout, 16 rows, codes 1..134; its "#"
//              glyph is the life marker of the status bar.
//   TableFont  fixed 6 x 8, row layout, codes 30..127 (the high-score table).
//
// Invariants: both blocks are read-only and live as long as the program;
// every code a game text draws lies in its font's range.
#pragma once
#include <cstdint>
#include <span>

std::span<const uint8_t> GameFont();
std::span<const uint8_t> TableFont();

// The numbers SetFont selects: the BIOS fonts, and the user font registered
// last (GameFont, or TableFont while the high-score table is shown).
constexpr uint8_t FONT_BIOS_8X8 = 0;
constexpr uint8_t FONT_BIOS_8X14 = 1;
constexpr uint8_t FONT_USER = 2;
