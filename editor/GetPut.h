// GetPut: the data side of the Get and Put tools: a rectangle of the zoom
// window copied into a BM, saved as a PBM and added to the clipboard, and a
// clipboard BM written back into EdBitmap.
//
// Invariants:
//  - corners are zoom-window cells, relative to (ScrollX, ScrollY), in
//    either order; the BM is built in WorkA, its width byte the true width
//    rounded up to a multiple of 4 with the extra columns 0;
//  - Put writes only inside the 253 x 253 store and leaves the working size
//    as it was.
#pragma once
#include <span>
#include <string>

#include "X_Const.h"

// A rectangle of cells, corners included.
struct CellRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// The rectangle with x1 <= x2 and y1 <= y2.
CellRect NormalCorners(CellRect r);
// Builds the BM of the cells in WorkA (cleared first); returns the true width.
Byte BuildGetBM(const CellRect& r);

enum class GetResult { saved_and_added, saved_not_added };
// BuildGetBM, the PBM in WorkB saved as name (which becomes upper case with
// the extension PBM), the BM added to the clipboard under that name. A file
// saved under a temporary name that did not exist before is remembered for
// deletion at the end of the run.
GetResult SaveGetArea(std::string& name, const CellRect& r);
// The message the Get tool shows for a result.
std::string GetMessage(GetResult result);

// Writes columns 0..width - 1 and every row of the BM at cell (cx, cy) of
// the window; colour 0 is copied too, pixels beyond the store are skipped.
void PutBM(int cx, int cy, std::span<const uint8_t> bm, int width);
