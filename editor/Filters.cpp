// Filters: undo copy, grow and outline.
#include "Filters.h"

#include <algorithm>
#include <cstddef>

#include "TaviState.h"

namespace {

// Working height, limited so that w * h pixels fit a scratch buffer (a
// picture loaded 253 rows high at width 252 would not).
int area_height() {
    const int w = EdWidth();
    return w == 0 ? EdHeight() : std::min(EdHeight(), int(WORK_BYTES / size_t(w)));
}

// Offsets of the eight neighbours, and of the four (left, up, right, down).
constexpr int NEIGHBOURS_8[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                    {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
constexpr int NEIGHBOURS_4[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// Runs one neighbour filter. For each non-zero pixel of colour c (taken in
// column order) the pixel keeps c in WorkA; when spread(c) is true, each
// neighbour in the working area that is 0 gets paint(c).
template <size_t N, typename Spread, typename Paint>
void neighbour_filter(const int (&offsets)[N][2], Spread spread, Paint paint) {
    const int w = EdWidth(), h = area_height();
    std::fill_n(WorkA.begin(), size_t(w) * size_t(h), Byte(0));
    auto result = [&](int x, int y) -> Byte& { return WorkA[size_t(y) * size_t(w) + size_t(x)]; };
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const Byte c = EdPixel(x, y);
            if (c == 0) continue;
            result(x, y) = c;
            if (!spread(c)) continue;
            for (const auto& d : offsets) {
                const int nx = x + d[0], ny = y + d[1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                if (EdPixel(nx, ny) == 0) result(nx, ny) = paint(c);
            }
        }
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) EdPixel(x, y) = result(x, y);
}

bool always(Byte) { return true; }
Byte own_colour(Byte c) { return c; }
bool not_current(Byte c) { return c != CurColor; }
Byte current_colour(Byte) { return CurColor; }

}  // namespace

void TakeUndo() {
    const int w = EdWidth(), h = area_height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) WorkB[size_t(x) + size_t(y) * size_t(w)] = EdPixel(x, y);
}

void RestoreUndo() {
    const int w = EdWidth(), h = area_height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EdPixel(x, y) = WorkB[size_t(x) + size_t(y) * size_t(w)];
}

void Grow8() { neighbour_filter(NEIGHBOURS_8, always, own_colour); }
void Grow4() { neighbour_filter(NEIGHBOURS_4, always, own_colour); }
void Outline8() { neighbour_filter(NEIGHBOURS_8, not_current, current_colour); }
void Outline4() { neighbour_filter(NEIGHBOURS_4, not_current, current_colour); }
