// Host time of one second of speaker sound, from the speaker's state changes
// to finished output samples in the mixer: pulse-width speech on a 26 kHz
// carrier (52,000 changes) and a 440 Hz tone from channel 2, mixed every
// AUDIO_MIX_PERIOD_NS of machine time as the machine does. One iteration
// is one second of sound, so the time column is the host time a second of
// sound costs; x_baseline compares it with a plain loop that puts a second
// of samples through the cone's two low-pass stages in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_ratio.h"
#include "platform/devices/speaker.h"
#include "platform/devices/timer.h"
#include "platform/host/audio_out.h"
#include "platform/host/host.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {
constexpr int64_t SECOND_NS = 1000000000;
constexpr int CARRIER_HZ = 26000;
constexpr uint16_t TONE_RELOAD = 2712;  // 440 Hz

// Machine time of the next second to render; it only moves on.
int64_t g_t = 0;

void fresh_machine() {
    pc::inspect::reset_machine();
    g_t = pc::now_ns();
}

// A second of 8-bit samples of a 1 kHz sine.
const std::vector<int>& sine_samples() {
    static const std::vector<int> v = [] {
        std::vector<int> out(CARRIER_HZ);
        for (int i = 0; i < CARRIER_HZ; ++i) out[size_t(i)] = int(128 + 100 * std::sin(2 * M_PI * 1000.0 * i / CARRIER_HZ));
        return out;
    }();
    return v;
}

// One second of a 1 kHz sine played by pulse width, mixed at the machine's
// pace.
void pulse_speech_second() {
    const double step_ns = 1e9 / CARRIER_HZ / 255.0;
    double t = double(g_t);
    int64_t next_mix = g_t + pc::AUDIO_MIX_PERIOD_NS;
    for (int s : sine_samples()) {
        pc::speaker_port_b(int64_t(t), 0);
        t += s * step_ns;
        pc::speaker_port_b(int64_t(t), pc::PORT_B_SPEAKER_DATA);
        t += (255 - s) * step_ns;
        if (int64_t(t) >= next_mix) {
            pc::audio_mix_until(next_mix);
            next_mix += pc::AUDIO_MIX_PERIOD_NS;
        }
    }
    g_t += SECOND_NS;
    pc::speaker_port_b(g_t, 0);
    pc::audio_mix_until(g_t);
}

// One second of a channel 2 tone, mixed at the machine's pace.
void tone_second() {
    pc::speaker_timer2(g_t, TONE_RELOAD, pc::PIT_MODE_SQUARE);
    pc::speaker_port_b(g_t, pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA);
    const int64_t end = g_t + SECOND_NS;
    for (int64_t t = g_t + pc::AUDIO_MIX_PERIOD_NS; t < end; t += pc::AUDIO_MIX_PERIOD_NS) pc::audio_mix_until(t);
    g_t = end;
    pc::speaker_port_b(g_t, 0);
    pc::audio_mix_until(g_t);
}

// The plain baseline: a second of a square through two one-pole stages.
void plain_second() {
    static std::vector<float> out(pc::AUDIO_RATE_HZ);
    float a = 0, b = 0;
    constexpr float ALPHA = 0.575f;
    for (int i = 0; i < pc::AUDIO_RATE_HZ; ++i) {
        const float level = (i / 50) % 2 ? 1.0f : 0.0f;
        a += ALPHA * (level - a);
        b += ALPHA * (a - b);
        out[size_t(i)] = b;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

void BM_SpeakerSecondOfPulseSpeech(benchmark::State& state) {
    fresh_machine();
    (void)sine_samples();
    bench::run_against(state, pulse_speech_second, plain_second);
}
BENCHMARK(BM_SpeakerSecondOfPulseSpeech)->Unit(benchmark::kMicrosecond);

void BM_SpeakerSecondOfTone(benchmark::State& state) {
    fresh_machine();
    bench::run_against(state, tone_second, plain_second);
}
BENCHMARK(BM_SpeakerSecondOfTone)->Unit(benchmark::kMicrosecond);

}  // namespace
