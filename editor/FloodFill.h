// FloodFill: a 4-connected, depth-first flood fill over a window of pixels
// reached through two procedure variables. The unit knows nothing of the
// editor: the caller sets the window and the pixel procedures.
//
// Invariants:
//  - the point stack exists only during one FloodFill call and FillCount
//    never exceeds FillCap;
//  - the stack starts with FILL_STACK_ENTRIES entries and doubles whenever
//    a push finds it full, so a fill always reaches the whole 4-connected
//    region, whatever its shape (a blank 252 x 251 area needs 62,750
//    entries at its deepest); it is host memory, not the machine's heap;
//  - FillGet and FillSet are only called for points inside the window.
#pragma once
#include <cstdint>
#include <vector>

#include "X_Const.h"

// Reads pixel (x, y).
using FillGetProc = Byte (*)(Integer x, Integer y);
// Writes pixel (x, y).
using FillSetProc = void (*)(Integer x, Integer y, Byte colour);

struct FillPoint {
    Integer x = 0, y = 0;
};

// The stack's first size, in entries of two 16-bit values: enough for most
// areas without growing.
constexpr uint32_t FILL_STACK_ENTRIES = 15000;

inline Integer FillX1 = 0, FillY1 = 0, FillX2 = 0, FillY2 = 0;  // bounds inclusive
inline FillGetProc FillGet = nullptr;
inline FillSetProc FillSet = nullptr;
inline Byte FillColor = 0, SeedColor = 0;
inline std::vector<FillPoint> FillStack;  // FillCap entries while a fill runs
inline uint32_t FillCount = 0, FillCap = 0;

// Sets the fill window; the bounds are included.
void SetFillWindow(Integer x1, Integer y1, Integer x2, Integer y2);
// Whether (x, y) lies in the fill window.
inline bool InFillWindow(Integer x, Integer y) {
    return x >= FillX1 && x <= FillX2 && y >= FillY1 && y <= FillY2;
}
// Pushes a point; a full stack grows first.
void FillPush(Integer x, Integer y);
// Takes the top point; an empty stack gives entry 1 again and stays empty.
FillPoint FillPop();
// Fills the 4-connected region of (x, y)'s colour with colour, depth first.
// A seed outside the window does nothing.
void FloodFill(Integer x, Integer y, Byte colour);
