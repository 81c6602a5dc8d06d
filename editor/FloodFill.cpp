// FloodFill: the point stack and the 4-connected depth-first fill.
#include "FloodFill.h"

namespace {

// Whether a neighbour is to be filled: inside the window, of the seed colour
// and not already of the fill colour.
inline bool wants_fill(Integer x, Integer y) {
    if (!InFillWindow(x, y)) return false;
    const Byte c = FillGet(x, y);
    return c == SeedColor && c != FillColor;
}

}  // namespace

void SetFillWindow(Integer x1, Integer y1, Integer x2, Integer y2) {
    FillX1 = x1;
    FillY1 = y1;
    FillX2 = x2;
    FillY2 = y2;
}

void FillPush(Integer x, Integer y) {
    if (FillCount >= FillCap) {
        FillCap = FillCap == 0 ? FILL_STACK_ENTRIES : 2 * FillCap;
        FillStack.resize(FillCap);
    }
    FillStack[FillCount] = {x, y};
    ++FillCount;
}

FillPoint FillPop() {
    if (FillCount == 0) return FillStack.empty() ? FillPoint{} : FillStack[0];
    --FillCount;
    return FillStack[FillCount];
}

void FloodFill(Integer x, Integer y, Byte colour) {
    if (!InFillWindow(x, y)) return;
    FillColor = colour;
    SeedColor = FillGet(x, y);
    FillCap = FILL_STACK_ENTRIES;
    FillStack.assign(FillCap, FillPoint{});
    FillCount = 0;
    FillPush(x, y);
    while (FillCount > 0) {
        const FillPoint p = FillPop();
        const Byte c = FillGet(p.x, p.y);
        if (c != SeedColor || c == FillColor) continue;
        FillSet(p.x, p.y, FillColor);
        // Right, up, left, down: the point below is popped next.
        const FillPoint next[4] = {{Integer(p.x + 1), p.y},
                                   {p.x, Integer(p.y - 1)},
                                   {Integer(p.x - 1), p.y},
                                   {p.x, Integer(p.y + 1)}};
        for (const FillPoint& n : next)
            if (wants_fill(n.x, n.y)) FillPush(n.x, n.y);
    }
    FillStack.clear();
    FillStack.shrink_to_fit();
    FillCount = 0;
    FillCap = 0;
}
