// The two flipped pages of play: every frame is drawn into the page that is
// not shown, then FlipPages shows it and turns to the other one.
//
// Page A starts at row 20 of video memory, page B at row 360; the 20 rows
// above page A catch shots drawn above the screen, the rows after each page
// those drawn below it. A frame lasts two vertical retraces (FlipPages waits
// for one, the end of the frame for the next), one in turbo mode: 35 or 70
// frames per second at the 70 Hz of mode 0.
//
// Invariants:
//  - PageFlag is written only by FlipPages (and tests): true while page A is
//    being drawn and page B shown, false the other way round;
//  - after FlipPages the page being drawn is all colour 0 with the
//    PAGE_CLEAR_ROWS rows from its start, and the clip window is the whole
//    320 x 200 page.
#pragma once
#include "X_Const.h"

constexpr Word PAGE_A_ROW = 20;
constexpr Word PAGE_B_ROW = 360;
// Rows a page's clear wipes from its start: the page and the rows after it.
constexpr Word PAGE_CLEAR_ROWS = 320;

inline bool PageFlag = false;

// Shows the page drawn last, makes the other one active, clears it and sets
// the clip window to the whole page.
void FlipPages();
