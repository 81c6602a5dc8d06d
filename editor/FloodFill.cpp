// FloodFill: the point stack and the 4-connected depth-first fill.
#include "FloodFill.h"

#include "platform/dos/runtime.h"

namespace {

// Free heap above which the stack gets its full size.
constexpr int32_t FULL_STACK_HEAP = int32_t(FILL_STACK_ENTRIES) * FILL_ENTRY_BYTES;

// Stack capacity for the free heap: the full stack when it fits with room to
// spare, otherwise what a quarter of the free bytes hold.
Word stack_capacity() {
    const int32_t free_bytes = pc::free_memory_total();
    if (free_bytes > FULL_STACK_HEAP) return FILL_STACK_ENTRIES;
    return Word(free_bytes > 0 ? free_bytes / FILL_ENTRY_BYTES : 0);
}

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

bool FillPush(Integer x, Integer y) {
    if (FillCount >= FillCap) return false;
    FillStack[FillCount] = {x, y};
    ++FillCount;
    return true;
}

FillPoint FillPop() {
    if (FillCount == 0) return FillStack.empty() ? FillPoint{} : FillStack[0];
    --FillCount;
    return FillStack[FillCount];
}

FillResult FloodFill(Integer x, Integer y, Byte colour) {
    if (!InFillWindow(x, y)) return FillResult::done;
    FillColor = colour;
    SeedColor = FillGet(x, y);
    FillCap = stack_capacity();
    const int32_t stack_bytes = int32_t(FillCap) * FILL_ENTRY_BYTES;
    if (FillCap == 0 || !pc::heap_take(stack_bytes)) return FillResult::no_memory;
    FillStack.assign(FillCap, FillPoint{});
    FillCount = 0;
    FillResult result = FillResult::done;
    FillPush(x, y);
    while (FillCount > 0 && result == FillResult::done) {
        const FillPoint p = FillPop();
        const Byte c = FillGet(p.x, p.y);
        if (c != SeedColor || c == FillColor) continue;
        FillSet(p.x, p.y, FillColor);
        // Right, up, left, down: the point below is popped next.
        const FillPoint next[4] = {{Integer(p.x + 1), p.y},
                                   {p.x, Integer(p.y - 1)},
                                   {Integer(p.x - 1), p.y},
                                   {p.x, Integer(p.y + 1)}};
        for (const FillPoint& n : next) {
            if (!wants_fill(n.x, n.y)) continue;
            if (!FillPush(n.x, n.y)) {
                result = FillResult::stack_full;
                break;
            }
        }
    }
    FillStack.clear();
    FillStack.shrink_to_fit();
    FillCount = 0;
    pc::heap_give(stack_bytes);
    return result;
}
