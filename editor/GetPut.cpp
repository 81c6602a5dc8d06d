// GetPut: building, saving and putting back the Get tool's rectangles.
#include "GetPut.h"

#include <algorithm>
#include <utility>

#include "Clipboard.h"
#include "TaviState.h"
#include "TempFiles.h"
#include "X_Bitmap.h"
#include "X_FileIO.h"

namespace {

// A BM starts with its width and height bytes; the pixels follow row by row.
constexpr int BM_HEADER = 2;
constexpr int WIDTH_STEP = 4;

}  // namespace

CellRect NormalCorners(CellRect r) {
    if (r.x2 < r.x1) std::swap(r.x1, r.x2);
    if (r.y2 < r.y1) std::swap(r.y1, r.y2);
    return r;
}

Byte BuildGetBM(const CellRect& cells) {
    const CellRect r = NormalCorners(cells);
    const int true_w = r.x2 - r.x1 + 1;
    // A true width of 5 becomes (5 + 3) / 4 * 4 = 8, while 8 stays 8.
    const int bm_w = (true_w + WIDTH_STEP - 1) / WIDTH_STEP * WIDTH_STEP;
    const int h = r.y2 - r.y1 + 1;
    // Padding columns and cells beyond the store are skipped below, so they keep this 0 and not
    // pixels of an earlier BM.
    std::fill(WorkA.begin(), WorkA.end(), Byte(0));
    WorkA[0] = Byte(bm_w);
    WorkA[1] = Byte(h);
    for (int row = 0; row < h; ++row)
        for (int i = 0; i < true_w; ++i) {
            const int x = ScrollX + r.x1 + i, y = ScrollY + r.y1 + row;
            if (x < ED_SIDE && y < ED_SIDE)
                WorkA[size_t(BM_HEADER + row * bm_w + i)] = EdPixel(x, y);
        }
    // WorkA[0] holds only the rounded width, so the caller needs this value to tell picture
    // columns from padding.
    return Byte(true_w);
}

GetResult SaveGetArea(std::string& name, const CellRect& r) {
    const Byte width = BuildGetBM(r);
    BMtoPBM(WorkA, WorkB);
    // Asked before SavePBM writes the file; afterwards a new file could not be told from an old
    // one.
    const bool existed = TempFileExists(ForceExt(name, "PBM"));
    SavePBM(name, WorkB);
    RememberTempFile(name, existed);
    return ClipAddBM(name, WorkA, width) ? GetResult::saved_and_added : GetResult::saved_not_added;
}

std::string GetMessage(GetResult result) {
    return result == GetResult::saved_and_added ? "Saved and add to Clipboard"
                                                : "Saved, but no memory for Clipboard.";
}

void PutBM(int cx, int cy, std::span<const uint8_t> bm, int width) {
    if (bm.size() < size_t(BM_HEADER)) return;
    const int bm_w = bm[0], h = bm[1];
    // A larger width would run on into the pixels of the next row.
    width = std::min(width, bm_w);
    for (int r = 0; r < width; ++r)
        for (int i = 0; i < h; ++i) {
            const int x = ScrollX + cx + r, y = ScrollY + cy + i;
            // With bm_w 8, column 3 of row 2 is at 2 + 16 + 3 = 21.
            const size_t at = size_t(BM_HEADER + i * bm_w + r);
            if (x < ED_SIDE && y < ED_SIDE && at < bm.size()) EdPixel(x, y) = bm[at];
        }
}
