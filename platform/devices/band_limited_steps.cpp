// The step response is tabulated once, for STEP_PHASES positions of a step
// within a sample period, as residuals: how far each of the STEP_SPAN_SAMPLES
// samples from the step's own on lies below the step's full height. A step
// then costs one pass of multiply-adds over that many samples, and a level
// that holds still costs nothing but the reading of its samples.
#include "platform/devices/band_limited_steps.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/host/host.h"

namespace pc {

namespace {
constexpr double PI = 3.14159265358979323846;
// Kaiser window shape: sidelobes some 70 dB down, the transition band
// between the pass and the stop band as narrow as the span allows.
constexpr double KAISER_BETA = 6.8;
constexpr double CUTOFF_HZ = (STEP_PASSBAND_HZ + STEP_STOPBAND_HZ) / 2;
// Integration steps of the impulse response per table phase.
constexpr int SUBSTEPS = 8;

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; term > 1e-12 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Impulse response at t sample periods into the span.
double impulse(double t) {
    const double half = STEP_SPAN_SAMPLES / 2.0;
    const double x = (t - half) / half;  // -1..1 over the span
    if (x <= -1 || x >= 1) return 0;
    const double fc = CUTOFF_HZ / AUDIO_RATE_HZ;  // cycles per sample
    const double arg = 2 * PI * fc * (t - half);
    const double sinc = arg == 0 ? 1 : std::sin(arg) / arg;
    return 2 * fc * sinc * bessel_i0(KAISER_BETA * std::sqrt(1 - x * x)) / bessel_i0(KAISER_BETA);
}

// residual[p][m]: step response at (m + p / STEP_PHASES) sample periods
// after the step, minus 1.
using Table = std::vector<std::array<float, STEP_SPAN_SAMPLES>>;

const Table& table() {
    static const Table t = [] {
        // The step response on a fine grid, by Simpson's rule, scaled to end at 1.
        const int points = STEP_SPAN_SAMPLES * STEP_PHASES;
        const double dt = 1.0 / STEP_PHASES;
        std::vector<double> s(size_t(points) + 1, 0.0);
        for (int i = 0; i < points; ++i) {
            const double a = i * dt, h = dt / SUBSTEPS;
            double area = 0;
            for (int k = 0; k < SUBSTEPS; ++k) {
                const double x0 = a + k * h;
                area += h / 6 * (impulse(x0) + 4 * impulse(x0 + h / 2) + impulse(x0 + h));
            }
            s[size_t(i) + 1] = s[size_t(i)] + area;
        }
        const double total = s.back();
        Table out(STEP_PHASES + 1);
        for (int p = 0; p <= STEP_PHASES; ++p)
            for (int m = 0; m < STEP_SPAN_SAMPLES; ++m) {
                const int i = std::min(m * STEP_PHASES + p, points);
                out[size_t(p)][size_t(m)] = float(s[size_t(i)] / total - 1.0);
            }
        return out;
    }();
    return t;
}
}  // namespace

BandLimitedSteps::BandLimitedSteps()
    : residual_(BUFFER_SAMPLES + STEP_SPAN_SAMPLES, 0.0f), table_(table().front().data()) {}

void BandLimitedSteps::rewind() {
    std::copy(residual_.begin() + BUFFER_SAMPLES, residual_.end(), residual_.begin());
    std::fill(residual_.begin() + STEP_SPAN_SAMPLES, residual_.end(), 0.0f);
    head_ = 0;
}

}  // namespace pc
