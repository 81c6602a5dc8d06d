// Rendering: the speaker keeps the time it has integrated up to (cursor) and
// the output sample that period falls in. A change first integrates the old
// state up to its time stamp, then takes effect; the mixer asks for finished
// samples, which first integrates the unchanged state up to their end.
#include "platform/devices/speaker.h"

#include <cmath>
#include <deque>

#include "platform/host/audio_out.h"
#include "platform/host/host.h"
#include "platform/devices/timer.h"

namespace pc {

namespace {
constexpr double NS_PER_S = 1e9;
constexpr double TWO_PI = 6.283185307179586;

struct Speaker {
    bool gate = false;
    bool data = false;
    uint32_t reload = PIT_FULL_COUNT;
    uint8_t mode = PIT_MODE_SQUARE;
    int64_t wave_origin_ns = 0;  // the square wave starts its high half here

    int64_t cursor_ns = 0;    // integrated up to here
    int64_t sample = 0;       // output sample the cursor lies in
    double sample_acc = 0;    // integral of the level over [start of sample, cursor), in ns
    float stage1 = 0;         // the cone's position after the first low-pass stage
    float stage2 = 0;         // ... and after the second
    std::deque<float> ready;  // finished samples starting at index ready_first
    int64_t ready_first = 0;
};

// Never destroyed: the mixer may still render at exit.
Speaker& spk() {
    static Speaker* s = new Speaker;
    return *s;
}

bool square_running(const Speaker& s) {
    return s.gate && s.mode == PIT_MODE_SQUARE && s.reload >= 2;
}

double period_ns(const Speaker& s) { return double(s.reload) * NS_PER_S / double(PIT_CLOCK_HZ); }

// Integral of the wave's +-1 signal from its origin to phase x (in periods):
// it rises over the high half and falls back to 0 over the low half.
double square_area(double x) {
    const double f = x - std::floor(x);
    return f < 0.5 ? f : 1.0 - f;
}

// Integral over [a, b] of channel 2's output (1 high, 0 low) in ns.
double timer2_integral(const Speaker& s, int64_t a, int64_t b) {
    if (!square_running(s)) return double(b - a);  // a gated-off or non-square channel rests high
    const double p = period_ns(s);
    const double xa = double(a - s.wave_origin_ns) / p;
    const double xb = double(b - s.wave_origin_ns) / p;
    return 0.5 * double(b - a) + 0.5 * p * (square_area(xb) - square_area(xa));
}

// Integral of the cone level over [a, b] in ns under the current state.
double level_integral(const Speaker& s, int64_t a, int64_t b) {
    if (!s.data) return 0.0;
    return timer2_integral(s, a, b);
}

float lowpass_alpha() {
    static const float a = float(1.0 - std::exp(-TWO_PI * SPEAKER_LOWPASS_HZ / AUDIO_RATE_HZ));
    return a;
}

// Below this the cone counts as at rest: far under one step of 16-bit output.
constexpr float CONE_AT_REST = 1e-6f;

// Settled silence (data bit off, cone at rest, nothing integrated yet):
// every whole sample up to t_ns is 0, without integrating it.
void skip_silence(Speaker& s, int64_t t_ns) {
    if (s.data || s.stage1 != 0.0f || s.stage2 != 0.0f || s.sample_acc != 0 ||
        s.cursor_ns != audio_sample_ns(s.sample))
        return;
    const int64_t whole = audio_sample_at(t_ns) - s.sample;
    if (whole <= 0) return;
    if (s.ready.empty()) s.ready_first = s.sample;
    s.ready.insert(s.ready.end(), size_t(whole), 0.0f);
    s.sample += whole;
    s.cursor_ns = audio_sample_ns(s.sample);
}

// Integrates the current state from the cursor to t_ns.
void advance(int64_t t_ns) {
    Speaker& s = spk();
    while (s.cursor_ns < t_ns) {
        skip_silence(s, t_ns);
        if (s.cursor_ns >= t_ns) break;
        const int64_t start = audio_sample_ns(s.sample);
        const int64_t end = audio_sample_ns(s.sample + 1);
        const int64_t seg_end = std::min(t_ns, end);
        s.sample_acc += level_integral(s, s.cursor_ns, seg_end);
        s.cursor_ns = seg_end;
        if (seg_end < end) break;
        const float level = float(s.sample_acc / double(end - start));
        s.stage1 += lowpass_alpha() * (level - s.stage1);
        s.stage2 += lowpass_alpha() * (s.stage1 - s.stage2);
        if (!s.data && std::fabs(s.stage1) < CONE_AT_REST && std::fabs(s.stage2) < CONE_AT_REST)
            s.stage1 = s.stage2 = 0;  // at rest: what follows is settled silence
        if (s.ready.empty()) s.ready_first = s.sample;
        s.ready.push_back(s.stage2);
        s.sample_acc = 0;
        ++s.sample;
    }
}

void render(int64_t first, float* mix, size_t n) {
    Speaker& s = spk();
    advance(audio_sample_ns(first + int64_t(n)));
    // Drop what the mixer no longer wants (it never asks twice), then add.
    while (!s.ready.empty() && s.ready_first < first) {
        s.ready.pop_front();
        ++s.ready_first;
    }
    for (size_t i = 0; i < n && !s.ready.empty() && s.ready_first == first + int64_t(i); ++i) {
        mix[i] += s.ready.front() * SPEAKER_GAIN;
        s.ready.pop_front();
        ++s.ready_first;
    }
}

// Time stamps never run backwards (a host clock is monotonic, but be safe).
int64_t stamp(int64_t t_ns) {
    Speaker& s = spk();
    if (t_ns < s.cursor_ns) t_ns = s.cursor_ns;
    advance(t_ns);
    return t_ns;
}
}  // namespace

void speaker_install(int64_t now_ns) {
    Speaker& s = spk();
    s = Speaker{};
    s.cursor_ns = now_ns;
    s.wave_origin_ns = now_ns;
    s.sample = audio_sample_at(now_ns);
    s.sample_acc = 0;
    audio_add_source(render);
}

void speaker_port_b(int64_t t_ns, uint8_t value) {
    Speaker& s = spk();
    const bool gate = value & PORT_B_TIMER2_GATE;
    const bool data = value & PORT_B_SPEAKER_DATA;
    if (gate == s.gate && data == s.data) return;
    t_ns = stamp(t_ns);
    // A rising gate reloads the counter: the wave starts again with its high half.
    if (gate && !s.gate) s.wave_origin_ns = t_ns;
    s.gate = gate;
    s.data = data;
    audio_wake();
}

void speaker_timer2(int64_t t_ns, uint32_t reload, uint8_t mode) {
    Speaker& s = spk();
    t_ns = stamp(t_ns);
    s.reload = reload;
    s.mode = mode;
    s.wave_origin_ns = t_ns;
    audio_wake();
}

bool speaker_timer2_output(int64_t t_ns) {
    const Speaker& s = spk();
    if (!square_running(s)) return true;
    const double x = double(t_ns - s.wave_origin_ns) / period_ns(s);
    return x - std::floor(x) < 0.5;
}


}  // namespace pc
