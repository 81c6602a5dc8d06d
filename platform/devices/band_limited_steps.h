// A level that changes in steps at any moment, taken as output samples
// without aliasing: each step is drawn through the step response of a
// low-pass filter (a Kaiser-windowed sinc STEP_SPAN_SAMPLES output samples
// long), so the samples are those of the filtered level, not of the raw one.
// Whatever the raw level holds above STEP_STOPBAND_HZ (a pulse carrier, its
// harmonics, a square wave's upper harmonics) is gone instead of folding
// down into the audible band; below STEP_PASSBAND_HZ it passes unchanged.
//
// Sample k is the filtered level at the end of its period: it holds every
// step made before then, delayed by half the span (about 0.18 ms).
//
// Invariant: the residual buffer holds, for the next STEP_SPAN_SAMPLES
// samples, how far each still lies from the level (steps not settled yet);
// everything beyond is exactly the level.
#pragma once
#include <cstddef>
#include <vector>

namespace pc {

constexpr int STEP_SPAN_SAMPLES = 16;
// Positions of a step within a sample period that the step response is
// tabulated for (a step lands on the nearest, some 90 ns off at most).
constexpr int STEP_PHASES = 256;
constexpr double STEP_PASSBAND_HZ = 12000.0;
constexpr double STEP_STOPBAND_HZ = 24000.0;

class BandLimitedSteps {
public:
    BandLimitedSteps();

    // The level steps by delta at `before_end` sample periods (0..1) before
    // the end of the next sample to be taken.
    void step(double before_end, float delta) {
        const double at = before_end < 0 ? 0 : before_end > 1 ? 1 : before_end;
        add_scaled(residual_.data() + head_, table_ + size_t(at * STEP_PHASES + 0.5) * STEP_SPAN_SAMPLES, delta);
        level_ += delta;
        busy_ = STEP_SPAN_SAMPLES;
    }
    // The next sample; moves on to the one after it.
    float take() {
        if (busy_ == 0) return level_;
        const float v = level_ + residual_[size_t(head_)];
        residual_[size_t(head_)] = 0;
        --busy_;
        if (++head_ == BUFFER_SAMPLES) rewind();
        return v;
    }
    float level() const { return level_; }
    // No step is still settling: every sample to come is exactly the level.
    bool settled() const { return busy_ == 0; }

private:
    static constexpr int BUFFER_SAMPLES = 1024;
    // out[m] += delta * r[m] over a span; the two never overlap, so the
    // compiler may do it a vector at a time.
    static void add_scaled(float* __restrict out, const float* __restrict r, float delta) {
        for (int m = 0; m < STEP_SPAN_SAMPLES; ++m) out[m] += delta * r[m];
    }
    void rewind();  // moves the samples still to come back to the start
    std::vector<float> residual_;  // BUFFER_SAMPLES + STEP_SPAN_SAMPLES, head_ the next sample
    const float* table_;  // STEP_PHASES + 1 rows of residuals, one row after another
    int head_ = 0;
    int busy_ = 0;  // samples from head_ on that a step may still touch
    float level_ = 0;
};

}  // namespace pc
