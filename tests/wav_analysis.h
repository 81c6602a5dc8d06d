// Recorded sound for tests: a recording of everything the machine plays, and
// measurements of it (frequency from the crossings of the mean, the amplitude
// of one frequency, the mean level, the spectrum). Ranges are sample indexes
// [from, to) of 16-bit mono samples.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/audio_out.h"
#include "platform/host/host.h"
#include "platform/host/wav_writer.h"

namespace wav_analysis {

// Everything the speaker and the CD play from start() to finish(), as a WAV file.
struct Recording {
    std::string path;
    int64_t first_sample = 0;  // output sample index of the file's first sample

    // Starts recording into the file at to; false if it cannot be made.
    bool start(const std::string& to) {
        path = to;
        if (!pc::audio_record_to(path)) return false;
        first_sample = pc::audio_mixed_until();
        return true;
    }
    // Index in the file of the sample playing at machine time t_ns.
    size_t at(int64_t t_ns) const { return size_t(pc::audio_sample_at(t_ns) - first_sample); }
    // Stops recording and reads the file back.
    std::vector<int16_t> finish() const {
        pc::audio_stop_recording();
        pc::WavData w;
        EXPECT_TRUE(pc::read_wav(path, w));
        return w.samples;
    }
};

constexpr double FULL_SCALE = 32767.0;

// Frequency from the rising crossings of the mean, interpolated between samples.
inline double measured_hz(const std::vector<int16_t>& s, size_t from, size_t to) {
    double mean = 0;
    for (size_t i = from; i < to; ++i) mean += s[i];
    mean /= double(to - from);
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < mean && s[i] >= mean) {
            const double t = double(i - 1) + (mean - s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * double(pc::AUDIO_RATE_HZ) / (last - first);
}

// Amplitude of the component at hz as a fraction of full scale: one DFT bin.
inline double amplitude_at(const std::vector<int16_t>& s, size_t from, size_t to, double hz) {
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        const double phase = 2 * M_PI * hz * double(i) / pc::AUDIO_RATE_HZ;
        re += s[i] * std::cos(phase);
        im -= s[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(to - from) / FULL_SCALE;
}

// Mean level as a fraction of full scale.
inline double mean_level(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += s[i];
    return sum / double(to - from) / FULL_SCALE;
}

// The strongest frequency among candidates lo..hi in steps of step_hz.
inline double dominant_hz(const std::vector<int16_t>& s, size_t from, size_t to, double lo, double hi,
                          double step_hz) {
    double best = lo, best_amp = -1;
    for (double hz = lo; hz <= hi; hz += step_hz) {
        const double a = amplitude_at(s, from, to, hz);
        if (a > best_amp) {
            best_amp = a;
            best = hz;
        }
    }
    return best;
}

// Amplitude spectrum of the n samples from `from` (n a power of two), as a
// fraction of full scale per bin of AUDIO_RATE_HZ / n: a sine of amplitude a
// shows a at its bin. A four-term window keeps any line's leakage more than
// 90 dB down a few bins away, so weak components beside strong ones show.
inline std::vector<double> spectrum(const std::vector<int16_t>& s, size_t from, size_t n) {
    std::vector<std::complex<double>> x(n);
    double window_sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double p = 2 * M_PI * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        window_sum += w;
        x[i] = w * s[from + i] / FULL_SCALE;
    }
    for (size_t i = 1, j = 0; i < n; ++i) {  // bit-reversed order
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
    std::vector<double> out(n / 2);
    for (size_t k = 0; k < n / 2; ++k) out[k] = 2 * std::abs(x[k]) / window_sum;
    return out;
}

// Frequency of spectrum bin k.
inline double bin_hz(size_t k, size_t n) { return double(k) * pc::AUDIO_RATE_HZ / double(n); }

}  // namespace wav_analysis
