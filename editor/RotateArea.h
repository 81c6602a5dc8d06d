// RotateArea: the Rot tool's rotation of the working area of EdBitmap.
//
// The rotation maps every source pixel forward onto a grid of twice the
// picture's resolution, then reduces the grid back by taking, for each
// pixel, the last non-zero of its four grid samples. Colour 0 counts as
// empty; pixels whose sample falls outside the grid are lost.
//
// Invariants: only columns 0..W' and rows 0..H' of EdBitmap are read and
// written (W', H' at most ROT_MAX_SIDE), all inside the 253 x 253 store.
#pragma once
#include "X_Const.h"

// Sides above this are rotated only in their first ROT_LIMITED_SIDE + 1
// columns or rows.
constexpr int ROT_MAX_SIDE = 127;
constexpr int ROT_LIMITED_SIDE = 125;

// Turns the working area by angle degrees (1..359), counter-clockwise on
// the screen for positive angles.
void RotateArea(Word angle);

// The angle the Rot prompt's number stands for: brought into 0..359.
LongInt RotAngle(LongInt typed);
