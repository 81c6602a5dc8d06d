// SoftFilter: weights, normaliser, kernel, parameter steps and application.
#include "SoftFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "ColourMatch.h"
#include "TaviState.h"

namespace {

// Kernel values are weights relative to the normaliser times this factor.
constexpr double KERNEL_FACTOR = 65.0;
// SoftNorm is the truncated weight sum divided by this.
constexpr double NORM_DIVISOR = 256.0;
// Low bits each kernel term drops, and bits the sums drop at the end.
constexpr int TERM_SHIFT = 6;
constexpr int SUM_SHIFT = 8;
// Parameter steps: above STEP_SWITCH the big step, otherwise the small one.
constexpr double STEP_SWITCH = 1.2;
constexpr double BIG_STEP = 0.4;
constexpr double SMALL_STEP = 0.02;
constexpr double BASE_TOP = 6.0;
constexpr double BASE_BOTTOM = 0.03;
constexpr double SCALE_SWITCH = 2.0;
constexpr double LARGE_BASE_SCALE = 0.1;
constexpr double SMALL_BASE_SCALE = 100.0;

double distance_from_centre(int dx, int dy) { return std::sqrt(double(dx * dx + dy * dy)); }

}  // namespace

double SoftWeight(double r) { return std::exp(r * std::log(SoftBase)) * SoftScale; }

LongInt SoftTrunc(double v) {
    constexpr double top = double(std::numeric_limits<LongInt>::max());
    constexpr double bottom = double(std::numeric_limits<LongInt>::min());
    if (!(v < top)) return std::numeric_limits<LongInt>::max();  // NaN saturates too
    if (v <= bottom) return std::numeric_limits<LongInt>::min();
    return LongInt(std::trunc(v));
}

void ComputeSoftNorm() {
    double sum = 0;
    for (int x = 0; x < SOFT_SIDE; ++x)
        for (int y = 0; y < SOFT_SIDE; ++y)
            sum += SoftTrunc(SoftWeight(distance_from_centre(SOFT_MAX_RADIUS - x, SOFT_MAX_RADIUS - y)));
    SoftNorm = sum / NORM_DIVISOR;
}

int ComputeSoftRadius() {
    int radius = SOFT_MAX_RADIUS;
    for (int d = 0; d <= SOFT_MAX_RADIUS; ++d)
        if (SoftTrunc(SoftWeight(d) / SoftNorm * KERNEL_FACTOR) > 0) radius = d;
    return radius;
}

void ComputeSoftKernel() {
    for (int dy = -SOFT_MAX_RADIUS; dy <= SOFT_MAX_RADIUS; ++dy)
        for (int dx = -SOFT_MAX_RADIUS; dx <= SOFT_MAX_RADIUS; ++dx)
            SoftKernel[size_t((dy + SOFT_MAX_RADIUS) * SOFT_SIDE + dx + SOFT_MAX_RADIUS)] =
                SoftTrunc(SoftWeight(distance_from_centre(dx, dy)) / SoftNorm * KERNEL_FACTOR);
}

double SoftStepUp(double base) {
    if (!(base < BASE_TOP)) return base;
    return base + (base > STEP_SWITCH ? BIG_STEP : SMALL_STEP);
}

double SoftStepDown(double base) {
    if (!(base > BASE_BOTTOM)) return base;
    return base - (base > STEP_SWITCH ? BIG_STEP : SMALL_STEP);
}

double SoftScaleFor(double base) { return base > SCALE_SWITCH ? LARGE_BASE_SCALE : SMALL_BASE_SCALE; }

namespace {

// Remembers recent nearest-colour answers: neighbouring pixels of a picture
// often sum to the same colour, and the search is most of the filter's time.
// Direct-mapped by a hash of the 24-bit colour; a miss asks NearestColor.
class NearestCache {
public:
    Byte find(Byte r, Byte g, Byte b) {
        const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        const size_t slot = size_t((key * HASH_FACTOR) >> (32 - SLOT_BITS));
        if (keys_[slot] != key) {
            keys_[slot] = key;
            values_[slot] = NearestColor(EdPalette, r, g, b);
        }
        return values_[slot];
    }

private:
    static constexpr int SLOT_BITS = 12;
    static constexpr uint32_t HASH_FACTOR = 2654435761u;
    static constexpr uint32_t NO_KEY = 0xFFFFFFFF;  // no 24-bit colour has it
    std::vector<uint32_t> keys_ = std::vector<uint32_t>(size_t(1) << SLOT_BITS, NO_KEY);
    std::vector<Byte> values_ = std::vector<Byte>(size_t(1) << SLOT_BITS, 0);
};

// Adds one neighbour of colour c with kernel weight k to the sums.
inline void add_term(uint16_t (&sum)[3], Byte c, uint32_t k) {
    const uint8_t* rgb = &EdPalette[3 * size_t(c)];
    for (int j = 0; j < 3; ++j) sum[j] = uint16_t(sum[j] + ((uint32_t(rgb[j]) * k) >> TERM_SHIFT));
}

}  // namespace

void SoftApply(const std::function<void(int x)>& progress) {
    const int w = EdWidth();
    const int h = w == 0 ? 0 : std::min(EdHeight(), int(WORK_BYTES / size_t(w)));
    const int r = SoftRadius;
    NearestCache nearest;
    for (int x = 0; x < w; ++x) {
        if (progress) progress(x);
        for (int y = 0; y < h; ++y) {
            const Byte centre = EdPixel(x, y);
            uint16_t sum[3] = {0, 0, 0};
            const bool inside = x >= r && x + r < w && y >= r && y + r < h;
            for (int dx = -r; dx <= r; ++dx) {
                const int nx = x + dx;
                const bool column_inside = nx >= 0 && nx < w;
                const LongInt* k = &SoftKernel[size_t(SOFT_MAX_RADIUS + dx)];
                if (inside) {
                    // The whole window lies in the area: one column, top down.
                    const uint8_t* column = &EdPixel(nx, y - r);
                    for (int dy = -r; dy <= r; ++dy)
                        add_term(sum, column[dy + r], uint32_t(k[size_t(dy + SOFT_MAX_RADIUS) * SOFT_SIDE]));
                    continue;
                }
                for (int dy = -r; dy <= r; ++dy) {
                    const int ny = y + dy;
                    const Byte c = column_inside && ny >= 0 && ny < h ? EdPixel(nx, ny) : centre;
                    add_term(sum, c, uint32_t(k[size_t(dy + SOFT_MAX_RADIUS) * SOFT_SIDE]));
                }
            }
            WorkA[size_t(w) * size_t(y) + size_t(x)] =
                nearest.find(Byte(sum[0] >> SUM_SHIFT), Byte(sum[1] >> SUM_SHIFT), Byte(sum[2] >> SUM_SHIFT));
        }
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) EdPixel(x, y) = WorkA[size_t(w) * size_t(y) + size_t(x)];
}
