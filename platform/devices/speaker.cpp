// Rendering: a change of the state is a step of the drive at its time
// stamp, kept with the edges of a running wave until the mixer asks for the
// samples they fall in; then one loop over those samples takes the steps in
// order, filters and adds. A port write thus costs next to nothing, and the
// loop runs on data that is at hand.
#include "platform/devices/speaker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/devices/band_limited_steps.h"
#include "platform/devices/pit.h"
#include "platform/host/audio_out.h"
#include "platform/host/host.h"

namespace pc {

namespace {
constexpr int64_t NS_PER_S = 1000000000;
constexpr double TWO_PI = 6.283185307179586;

// Output sample k and the machine time it covers, [start_ns, end_ns): moved
// on sample by sample without a division (the end is k * 1e9 / rate rounded
// down, carried as whole nanoseconds and a remainder).
struct SampleSpan {
    int64_t k = 0;
    int64_t start_ns = 0, end_ns = 0;
    int64_t end_rest = 0;  // (k + 1) * 1e9 mod AUDIO_RATE_HZ

    void set(int64_t sample) {
        k = sample;
        start_ns = audio_sample_ns(k);
        end_ns = audio_sample_ns(k + 1);
        end_rest = (k + 1) % AUDIO_RATE_HZ * (NS_PER_S % AUDIO_RATE_HZ) % AUDIO_RATE_HZ;
    }
    void next() {
        ++k;
        start_ns = end_ns;
        end_ns += NS_PER_S / AUDIO_RATE_HZ;
        end_rest += NS_PER_S % AUDIO_RATE_HZ;
        if (end_rest >= AUDIO_RATE_HZ) {
            end_rest -= AUDIO_RATE_HZ;
            ++end_ns;
        }
    }
};

// The drive stepped by delta at t_ns.
struct Step {
    int64_t t_ns;
    float delta;
};

struct Speaker {
    bool gate = false;
    bool data = false;
    uint32_t reload = PIT_FULL_COUNT;
    uint8_t mode = PIT_MODE_SQUARE;
    double half_period_ns = 0;   // of the square wave at this reload
    bool fast = false;           // the wave has nothing below the band-limit's stop band
    int64_t wave_origin_ns = 0;  // the square wave starts its high half here
    int64_t edge = 1;            // the wave's next edge to take: odd ones fall, even ones rise

    int64_t cursor_ns = 0;      // every step before this is in `pending`
    std::vector<Step> pending;  // steps of the drive not rendered yet, in time order
    SampleSpan sample;          // the next output sample to render
    BandLimitedSteps steps;     // the cone's drive, band-limited
    float stage1 = 0;           // the cone's position after the first low-pass stage
    float stage2 = 0;           // ... and after the second
};

// Never destroyed: the mixer may still render at exit.
Speaker& spk() {
    static Speaker* s = new Speaker;
    return *s;
}

bool square_running(const Speaker& s) {
    return s.gate && s.mode == PIT_MODE_SQUARE && s.reload >= 2;
}

double period_ns(const Speaker& s) { return double(s.reload) * double(NS_PER_S) / double(PIT_CLOCK_HZ); }

void set_reload(Speaker& s, uint32_t reload) {
    s.reload = reload;
    s.half_period_ns = period_ns(s) / 2;
    // A wave this fast has nothing below the band-limit's stop band: it
    // drives the cone with its mean level, and its edges are not taken one
    // by one.
    s.fast = double(PIT_CLOCK_HZ) / double(reload) >= STEP_STOPBAND_HZ;
}

int64_t edge_ns(const Speaker& s, int64_t n) { return s.wave_origin_ns + std::llround(double(n) * s.half_period_ns); }

// Whether the wave's edges reach the cone one by one now.
bool edges_sound(const Speaker& s) { return s.data && square_running(s) && !s.fast; }

// Makes the next edge the first one after t_ns.
void next_edge_after(Speaker& s, int64_t t_ns) {
    s.edge = std::max<int64_t>(1, int64_t(double(t_ns - s.wave_origin_ns) / s.half_period_ns) + 1);
    while (edge_ns(s, s.edge) <= t_ns) ++s.edge;
    while (s.edge > 1 && edge_ns(s, s.edge - 1) > t_ns) --s.edge;
}

// The cone's drive (0 = at rest, 1 = pulled in) under the current state: a
// gated-off or non-square channel rests high, so the data bit alone counts.
float drive(const Speaker& s) {
    if (!s.data) return 0.0f;
    if (!square_running(s)) return 1.0f;
    if (s.fast) return 0.5f;
    return (s.edge - 1) % 2 == 0 ? 1.0f : 0.0f;  // high until the first edge, then by turns
}

const float LOWPASS_ALPHA = float(1.0 - std::exp(-TWO_PI * SPEAKER_LOWPASS_HZ / AUDIO_RATE_HZ));
const float LOWPASS_KEEP = 1.0f - LOWPASS_ALPHA;

// Below this the cone counts as at rest: far under one step of 16-bit output.
constexpr float CONE_AT_REST = 1e-6f;

// Takes the wave's edges up to t_ns as steps.
void take_edges(Speaker& s, int64_t t_ns) {
    for (int64_t e; edges_sound(s) && (e = edge_ns(s, s.edge)) <= t_ns; ++s.edge)
        s.pending.push_back(Step{e, s.edge % 2 == 1 ? -1.0f : 1.0f});
}

// Renders the output samples up to (not including) sample `end` from the
// pending steps, adding those from `first` on into mix. The cone's state
// is kept in locals: mix could alias it, which would keep it in memory.
void render_samples(Speaker& s, int64_t end, int64_t first, float* mix) {
    // Sample periods differ by a nanosecond at most: the mean one will do.
    constexpr double SAMPLES_PER_NS = double(AUDIO_RATE_HZ) / double(NS_PER_S);
    const Step* step = s.pending.data();
    const Step* const steps_end = step + s.pending.size();
    SampleSpan sample = s.sample;
    float stage1 = s.stage1, stage2 = s.stage2;
    while (sample.k < end) {
        if (stage1 == 0.0f && stage2 == 0.0f && s.steps.settled() && s.steps.level() == 0.0f) {
            // Settled silence up to the next step: nothing to add.
            const int64_t quiet_to = step < steps_end ? std::min(end, audio_sample_at(step->t_ns)) : end;
            if (quiet_to > sample.k) {
                sample.set(quiet_to);
                continue;
            }
        }
        for (; step < steps_end && step->t_ns < sample.end_ns; ++step)
            s.steps.step(double(sample.end_ns - step->t_ns) * SAMPLES_PER_NS, step->delta);
        const float level = s.steps.take();
        stage1 = LOWPASS_KEEP * stage1 + LOWPASS_ALPHA * level;  // the input's share is off the chain
        stage2 = LOWPASS_KEEP * stage2 + LOWPASS_ALPHA * stage1;
        if (std::fabs(stage2) < CONE_AT_REST && std::fabs(stage1) < CONE_AT_REST && s.steps.settled() &&
            s.steps.level() == 0.0f)
            stage1 = stage2 = 0;  // at rest: what follows is settled silence
        if (sample.k >= first) mix[sample.k - first] += stage2 * SPEAKER_GAIN;
        sample.next();
    }
    s.sample = sample;
    s.stage1 = stage1;
    s.stage2 = stage2;
    // Drop the steps taken; what is left is what the next samples will take.
    s.pending.erase(s.pending.begin(), s.pending.begin() + (step - s.pending.data()));
}

// The mixer asks for samples first .. first + n - 1 (never twice, in order).
void render(int64_t first, float* mix, size_t n) {
    Speaker& s = spk();
    const int64_t end = first + int64_t(n);
    take_edges(s, audio_sample_ns(end));
    render_samples(s, end, first, mix);
}

// Time stamps never run backwards (a host clock is monotonic, but be safe);
// the wave's edges before a change are taken first.
int64_t stamp(int64_t t_ns) {
    Speaker& s = spk();
    t_ns = std::max(t_ns, s.cursor_ns);
    take_edges(s, t_ns);
    s.cursor_ns = t_ns;
    return t_ns;
}

// A state change at t_ns has been made: the drive steps to its new value.
void drive_changed(Speaker& s, int64_t t_ns, float before) {
    if (edges_sound(s) && s.wave_origin_ns != t_ns) next_edge_after(s, t_ns);
    const float after = drive(s);
    if (after != before) s.pending.push_back(Step{t_ns, after - before});
}
}  // namespace

void speaker_install(int64_t now_ns) {
    Speaker& s = spk();
    s = Speaker{};
    s.cursor_ns = now_ns;
    s.wave_origin_ns = now_ns;
    s.sample.set(audio_sample_at(now_ns));
    set_reload(s, PIT_FULL_COUNT);
    audio_add_source(render);
}

void speaker_port_b(int64_t t_ns, uint8_t value) {
    Speaker& s = spk();
    const bool gate = value & PORT_B_TIMER2_GATE;
    const bool data = value & PORT_B_SPEAKER_DATA;
    if (gate == s.gate && data == s.data) return;
    if (!gate && !s.gate) {  // the data bit alone, as pulse-width speech toggles it
        t_ns = std::max(t_ns, s.cursor_ns);
        s.cursor_ns = t_ns;
        s.data = data;
        s.pending.push_back(Step{t_ns, data ? 1.0f : -1.0f});
        audio_wake();
        return;
    }
    t_ns = stamp(t_ns);
    const float before = drive(s);
    // A rising gate reloads the counter: the wave starts again with its high half.
    if (gate && !s.gate) {
        s.wave_origin_ns = t_ns;
        s.edge = 1;
    }
    s.gate = gate;
    s.data = data;
    drive_changed(s, t_ns, before);
    audio_wake();
}

void speaker_timer2(int64_t t_ns, uint32_t reload, uint8_t mode) {
    Speaker& s = spk();
    t_ns = stamp(t_ns);
    const float before = drive(s);
    set_reload(s, reload);
    s.mode = mode;
    s.wave_origin_ns = t_ns;
    s.edge = 1;
    drive_changed(s, t_ns, before);
    audio_wake();
}

bool speaker_timer2_output(int64_t t_ns) {
    const Speaker& s = spk();
    if (!square_running(s)) return true;
    const double x = double(t_ns - s.wave_origin_ns) / period_ns(s);
    return x - std::floor(x) < 0.5;
}


}  // namespace pc
