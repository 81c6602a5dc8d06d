// AreaTools: size entries, flips and Clear.
#include "AreaTools.h"

#include <algorithm>
#include <utility>

#include "TaviState.h"

namespace {
constexpr LongInt LARGEST_ENTRY = 251;
}  // namespace

bool SizeEntryFits(LongInt L) { return L >= 1 && L <= LARGEST_ENTRY; }

int WidthFromEntry(LongInt L, int w) { return SizeEntryFits(L) ? WorkingWidth(int(L)) : w; }

int HeightFromEntry(LongInt L, int h) { return SizeEntryFits(L) ? int(L) : h; }

void FlipVertical() {
    const int w = EdWidth(), h = std::min(EdHeight(), ED_SIDE);
    // Stopping at h / 2 swaps each pair once; running on to h would swap everything back.
    for (int i = 0; i < h / 2; ++i)
        for (int x = 0; x < w; ++x) std::swap(EdPixel(x, i), EdPixel(x, h - 1 - i));
}

void FlipHorizontal() {
    const int w = EdWidth(), h = std::min(EdHeight(), ED_SIDE);
    for (int x = 0; x < w / 2; ++x)
        for (int y = 0; y < h; ++y) std::swap(EdPixel(x, y), EdPixel(w - 1 - x, y));
}

void ClearArea(Byte c) {
    const int w = EdWidth(), h = std::min(EdHeight(), ED_SIDE);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) EdPixel(x, y) = c;
}
