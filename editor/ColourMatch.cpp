// ColourMatch: the nearest-colour searches (see ColourMatch.h).
#include "ColourMatch.h"

#include <cmath>

namespace {

constexpr int COLOURS = 256;
constexpr double START_DISTANCE = 500.0;

// The distance in 16-bit arithmetic, as the searches have always measured it.
double Distance(const Palette768& Pal, int i, int r, int g, int b) {
    const int16_t dr = int16_t(Pal[3 * i] - r), dg = int16_t(Pal[3 * i + 1] - g), db = int16_t(Pal[3 * i + 2] - b);
    return std::sqrt(double(int16_t(dr * dr + dg * dg + db * db)));
}

uint8_t Nearest(const Palette768& Pal, int r, int g, int b, double good_enough) {
    double best = START_DISTANCE;
    int result = 0;
    for (int i = 0; i < COLOURS && best > good_enough; ++i) {
        const double d = Distance(Pal, i, r, g, b);
        if (d < best) best = d, result = i;
    }
    return uint8_t(result);
}

}  // namespace

uint8_t NearestColor(const Palette768& Pal, int r, int g, int b) { return Nearest(Pal, r, g, b, NEAREST_GOOD_ENOUGH); }

uint8_t NearestColorFull(const Palette768& Pal, int r, int g, int b) { return Nearest(Pal, r, g, b, -1.0); }
