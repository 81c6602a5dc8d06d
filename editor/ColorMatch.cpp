// ColorMatch: nearest-colour searches.
#include "ColorMatch.h"

#include <cmath>

namespace {

constexpr double START_DISTANCE = 500.0;
constexpr double CLOSE_ENOUGH = 2.0;
constexpr int ENTRIES = 256;

double distance(const Palette768& pal, int i, int r, int g, int b) {
    // Each square fits 16 bits; their sum is kept whole so a far colour
    // never wraps into a near one.
    const int dr = pal[3 * i] - r, dg = pal[3 * i + 1] - g, db = pal[3 * i + 2] - b;
    return std::sqrt(double(dr * dr + dg * dg + db * db));
}

Byte search(const Palette768& pal, int r, int g, int b, double stop_at) {
    double best = START_DISTANCE;
    Byte found = 0;
    for (int i = 0; i < ENTRIES && best > stop_at; ++i) {
        const double d = distance(pal, i, r, g, b);
        if (d < best) {
            best = d;
            found = Byte(i);
        }
    }
    return found;
}

}  // namespace

uint8_t NearestColor(const Palette768& pal, int r, int g, int b) {
    return search(pal, r, g, b, CLOSE_ENOUGH);
}

uint8_t NearestColorFull(const Palette768& pal, int r, int g, int b) {
    return search(pal, r, g, b, -1.0);
}
