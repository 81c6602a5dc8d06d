// Filled boxes, raised panels and the latch copy of video areas.
//
// Invariants: every routine leaves the sequencer index at the map mask (02h);
// x_copy_box relies on it and writes only the sequencer data port. box and
// x_copy_box exclude their right and bottom bounds, Shadow_Box includes them.
// box and Shadow_Box draw on the active page (ScreenOfs); x_copy_box works on
// absolute offsets with rows VirtualWidth div 4 bytes apart. Nothing clips.
#pragma once
#include <array>

#include "X_Const.h"

// Planes from x mod 4 up to 3, for the first byte of a run.
constexpr std::array<Byte, 4> LEFT_MASKS = {0x0F, 0x0E, 0x0C, 0x08};
// Planes of the pixels before an exclusive right bound x, by x mod 4.
constexpr std::array<Byte, 4> RIGHT_MASKS = {0x0F, 0x01, 0x03, 0x07};

// Fills x1 <= x < x2, y1 <= y < y2 with Color; nothing unless x1 < x2 and
// y1 < y2 (signed).
void box(Word x1, Word y1, Word x2, Word y2, Word Color);
// A panel over x1..x2, y1..y2 inclusive: face C2, top and left edge C1,
// bottom and right edge C3.
void Shadow_Box(Word x1, Word y1, Word x2, Word y2, Word C1, Word C2, Word C3);
// Copies the area sx1 <= x < sx2, sy1 <= y < sy2 through the latches so that
// its top-left byte lands at byte column dx div 4 of row dy. Rows run top to
// bottom, bytes left to right.
void x_copy_box(Word sx1, Word sy1, Word sx2, Word sy2, Word dx, Word dy);
