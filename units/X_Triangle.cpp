// Triangle filling by integer edge stepping.
//
// Every edge costs one division when it is set up; the row loop only adds.
// All rows' edge positions are computed before any row is drawn, then the
// rows are drawn bottom-up as clipped spans. Every routine leaves the
// sequencer index at the map mask; FillSpan writes only the data port.
#include "X_Triangle.h"

#include <algorithm>
#include <vector>

#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "platform/pc.h"

namespace X_Triangle {

namespace {
using planar::ALL_PLANES;

void set_map_mask(uint8_t mask) { pc::outb(pc::SC_DATA, mask); }

// Steps x along an edge one row at a time: x(k) = xs + ceil(k * dx / dy).
struct EdgeStepper {
    int x, q, r, dy, e = 0;
    EdgeStepper(int xs, int dx, int dy_) : x(xs), dy(dy_) {
        q = dx / dy;
        if (dx % dy != 0 && dx < 0) --q;  // floor, not truncation
        r = dx - q * dy;                  // 0 <= r < dy
    }
    int step() {
        e += r;
        if (e > 0) {
            e -= dy;
            ++x;
        }
        x += q;
        return x;
    }
};

// Per-row left and right x of the triangle being filled, rows T+1..B.
struct Rows {
    std::vector<int> left, right;
};
Rows& row_buffer() {
    static Rows rows;
    return rows;
}

// Fills rows[first..first+count) of one side from an edge.
void trace(std::vector<int>& side, int first, int count, EdgeStepper& edge) {
    for (int k = 0; k < count; ++k) side[first + k] = edge.step();
}

// Computes the edge buffer; false when the triangle is degenerate or
// entirely above or below the clip window. top_row is T's row.
bool set_up(Point p[3], int& top_row, int& height) {
    std::stable_sort(p, p + 3, [](const Point& a, const Point& b) { return a.y < b.y; });
    Point t = p[0], m = p[1], b = p[2];
    if (t.y == b.y) return false;  // all on one row
    if (t.y == m.y && t.x == m.x) return false;
    if (t.y == m.y && m.x < t.x) std::swap(t, m);  // flat top: T is the left one
    if (t.y > int(ClipBottom) || b.y < int(ClipTop)) return false;

    const int32_t cross = int32_t(m.x - t.x) * (b.y - t.y) - int32_t(b.x - t.x) * (m.y - t.y);
    if (cross == 0) return false;  // collinear

    top_row = t.y;
    height = b.y - t.y;
    Rows& rows = row_buffer();
    if (int(rows.left.size()) < height) {
        rows.left.resize(height);
        rows.right.resize(height);
    }
    EdgeStepper long_edge(t.x, b.x - t.x, b.y - t.y);
    if (t.y == m.y) {
        EdgeStepper right(m.x, b.x - m.x, b.y - m.y);
        trace(rows.left, 0, height, long_edge);
        trace(rows.right, 0, height, right);
        return true;
    }
    // The long edge T->B on one side, T->M then M->B on the other.
    std::vector<int>& long_side = cross > 0 ? rows.left : rows.right;
    std::vector<int>& short_side = cross > 0 ? rows.right : rows.left;
    trace(long_side, 0, height, long_edge);
    const int upper = m.y - t.y;
    EdgeStepper top_edge(t.x, m.x - t.x, upper);
    trace(short_side, 0, upper, top_edge);
    if (b.y > m.y) {
        EdgeStepper bottom_edge(m.x, b.x - m.x, b.y - m.y);
        trace(short_side, upper, height - upper, bottom_edge);
    }
    return true;
}

template <typename ColorOf>
void fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
          ColorOf color_of) {
    Point p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    int top_row = 0, height = 0;
    if (!set_up(p, top_row, height)) return;
    pc::outb(pc::SC_INDEX, pc::SC_MAP_MASK);
    const Rows& rows = row_buffer();
    for (int k = height - 1; k >= 0; --k) {
        const int row = top_row + 1 + k;
        if (rows.right[k] <= rows.left[k]) continue;
        if (row < int(ClipTop) || row > int(ClipBottom)) continue;
        FillSpan(int16_t(rows.left[k]), int16_t(rows.right[k] + 1), int16_t(row), color_of(row),
                 ScreenOfs);
    }
}
}  // namespace

void FillSpan(int16_t x1, int16_t x2, int16_t y, uint8_t Color, uint16_t Base) {
    const int clip_left = int(ClipLeft) * planar::PIXELS_PER_BYTE;
    const int clip_right = int(ClipRight) * planar::PIXELS_PER_BYTE;
    if (x2 < x1 || y < int(ClipTop) || y > int(ClipBottom) || x1 > clip_right || x2 < clip_left)
        return;
    const int right = std::min<int>(x2, clip_right);
    const int left = std::max<int>(x1, clip_left);
    if (right <= left) return;

    uint16_t offset = uint16_t(Base + y * BytesPerLine + (left >> planar::BYTE_OF_X_SHIFT));
    const uint8_t left_mask = LEFT_MASKS[left & planar::PLANE_OF_X];
    const uint8_t right_mask = RIGHT_MASKS[right & planar::PLANE_OF_X];
    const int n = ((right - 1) - (left & ~int(planar::PLANE_OF_X))) >> planar::BYTE_OF_X_SHIFT;
    if (n == 0) {
        set_map_mask(left_mask & right_mask);
        pc::vga_write(offset, Color);
        return;
    }
    set_map_mask(left_mask);
    pc::vga_write(offset, Color);
    ++offset;
    if (n > 1) {
        set_map_mask(ALL_PLANES);
        pc::vga_fill(offset, Color, uint32_t(n - 1));
        offset = uint16_t(offset + n - 1);
    }
    set_map_mask(right_mask);
    pc::vga_write(offset, Color);
}

void FillTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                  uint8_t Color) {
    fill(x1, y1, x2, y2, x3, y3, [Color](int) { return Color; });
}

void FillTriangleRows(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      const uint8_t* Colors) {
    fill(x1, y1, x2, y2, x3, y3, [Colors](int row) { return Colors[row]; });
}

void FillPolygon(const Point* Points, uint16_t n, uint8_t Color) {
    if (n < 2) return;
    for (uint16_t i = 1; i < n; ++i)
        FillTriangle(Points[0].x, Points[0].y, Points[i].x, Points[i].y, Points[i + 1].x,
                     Points[i + 1].y, Color);
}

}  // namespace X_Triangle
