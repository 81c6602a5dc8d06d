// AreaTools: the tools menu's operations on the working area of EdBitmap
// that need no screen: the size entries, both flips and Clear.
//
// Invariants: only pixels of the working area are read and written; an
// area narrower (or lower) than 2 pixels is left as it is by the flips.
#pragma once
#include "X_Const.h"

// Whether a typed width or height is taken: 1 to 251.
bool SizeEntryFits(LongInt L);
// The working width an X entry gives: (L + 3) and FCh (WorkingWidth) for
// 1 <= L <= 251, otherwise w unchanged.
int WidthFromEntry(LongInt L, int w);
// The working height a Y entry gives: L for 1 <= L <= 251, otherwise h.
int HeightFromEntry(LongInt L, int h);
// Swaps rows i and h - 1 - i.
void FlipVertical();
// Swaps columns x and w - 1 - x.
void FlipHorizontal();
// Every pixel of the working area becomes c.
void ClearArea(Byte c);
