// The title sequence: TITLE1.SCR scrolls up out of view, TITLE2.SCR fades
// in, and the title star field flies over it while two credit lines and two
// prompts take turns at the bottom, until Enter (play) or Esc (quit).
//
// Invariants: TitleScreen answers only TITLE_ENTER or TITLE_ESC and returns
// with the palette faded to black; the texts change only rows 190 to 200.
#pragma once
#include <cstdint>

constexpr char TITLE_ENTER = 13;
constexpr char TITLE_ESC = 27;

// The texts of the bottom row and the loop counts at which they appear.
constexpr const char* TITLE_CREDIT_1 = "BLIXOR 97 - A PLANOR MODE X GAME";
constexpr const char* TITLE_CREDIT_2 = "CODE, PICTURES, VOICES: THE PLANOR TEAM";
constexpr const char* TITLE_PROMPT_PLAY = "Press ENTER to start";
constexpr const char* TITLE_PROMPT_QUIT = "Press ESC to exit to DOS";
constexpr uint16_t TITLE_CYCLE = 3000;  // retraces of one round of texts

// Runs the sequence (the mode was just set: both pages at offset 0) and
// returns TITLE_ENTER or TITLE_ESC.
char TitleScreen();
