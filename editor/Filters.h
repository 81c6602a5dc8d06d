// Filters: the colour menu's one-step undo and the grow and outline filters
// over the working area of EdBitmap. Colour 0 is the background.
//
// Invariants:
//  - the undo copy in WorkB holds pixel (x, y) at x + y * w, w the working
//    width when it was taken; RestoreUndo reads it with the current width;
//  - the neighbour filters read only the picture as it was before the
//    filter, build the result in WorkA (pixel (x, y) at y * w + x, cleared
//    first), scan column by column so the pixel scanned last wins, and then
//    copy WorkA over the whole working area;
//  - no filter touches more rows than w * h pixels of a scratch buffer hold.
#pragma once
#include "X_Const.h"

// Copies the working area into WorkB.
void TakeUndo();
// Copies WorkB back over the current working area.
void RestoreUndo();
// Every non-zero pixel spreads its colour to its 0-coloured neighbours: all
// eight (Grow8) or the four beside, above and below (Grow4).
void Grow8();
void Grow4();
// Every non-zero pixel whose colour differs from CurColor gets an outline of
// CurColor on its 0-coloured neighbours: all eight or the four.
void Outline8();
void Outline4();
