// RotateArea: forward mapping onto the double-resolution grid and the
// reduction back to the picture.
#include "RotateArea.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "TaviState.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr int DEGREES_PER_TURN = 360;

// Side of the rotated part: the side itself up to 127, otherwise 125.
int rotated_side(int side) { return side <= ROT_MAX_SIDE ? side : ROT_LIMITED_SIDE; }

// Angle of (x - cx, cy - y), the screen's y axis pointing down.
double source_angle(int x, int y, int cx, int cy) {
    if (x == cx) return cy > y ? PI / 2 : -PI / 2;
    if (x > cx) {
        if (cy > y) return std::atan(double(cy - y) / double(x - cx));
        return 2 * PI - std::atan(double(y - cy) / double(x - cx));
    }
    if (cy > y) return PI - std::atan(double(cy - y) / double(cx - x));
    return PI + std::atan(double(y - cy) / double(cx - x));
}

}  // namespace

LongInt RotAngle(LongInt typed) {
    // Repeated additions of 360 for negative values, done in one step (in 64
    // bits, so the most negative 32-bit number reduces too).
    int64_t a = typed;
    if (a < 0) a += (-(a + 1) / DEGREES_PER_TURN + 1) * DEGREES_PER_TURN;
    return LongInt(a % DEGREES_PER_TURN);
}

void RotateArea(Word angle) {
    const int wr = rotated_side(EdWidth());
    const int hr = rotated_side(EdHeight());
    const int cx = wr / 2 + 1;
    const int cy = hr / 2 + 1;
    const int grid_w = 2 * wr + 2;
    const int grid_h = 2 * hr + 2;
    std::vector<Byte> grid(size_t(grid_w) * size_t(grid_h), 0);
    auto at = [&](int gx, int gy) -> Byte& { return grid[size_t(gy) * size_t(grid_w) + size_t(gx)]; };

    const double turn = double(angle) / DEGREES_PER_TURN * 2 * PI;
    for (int x = 0; x <= wr; ++x) {
        for (int y = 0; y <= hr; ++y) {
            const double theta = source_angle(x, y, cx, cy) + turn;
            const double r = std::sqrt(double((cy - y) * (cy - y) + (cx - x) * (cx - x)));
            const int gx = int(std::trunc(std::cos(theta) * r * 2 + 2 * cx));
            const int gy = int(std::trunc(-std::sin(theta) * r * 2 + 2 * cy));
            if (gx >= 0 && gx < 2 * wr && gy >= 0 && gy < 2 * hr) at(gx, gy) = EdPixel(x, y);
        }
    }
    for (int x = 0; x <= wr; ++x) {
        for (int y = 0; y <= hr; ++y) {
            Byte c = at(2 * x, 2 * y);
            for (Byte s : {at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)})
                if (s != 0) c = s;
            EdPixel(x, y) = c;
        }
    }
}
