#include "platform/host/audio_out.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/settings.h"
#include "platform/host/wav_writer.h"
#include "platform/machine.h"

namespace pc {

namespace {
constexpr int64_t NS_PER_S = 1000000000;
constexpr float FULL_SCALE = 32767.0f;
// Largest block handed to the host at once (keeps the scratch buffer small).
constexpr size_t MIX_BLOCK_SAMPLES = 4096;

struct Mixer {
    std::map<int, AudioSource> sources;
    int next_id = 1;
    int64_t mixed_until = 0;  // first sample not mixed yet
    bool started = false;
    bool quiet = true;  // the last block mixed was all silence
    int task_id = 0;
    WavWriter wav;
    std::string wav_path;
    bool env_checked = false;
    std::vector<float> mix;
    std::vector<int16_t> out;
};

// Never destroyed: the exit handler below still mixes into it.
Mixer& mixer() {
    static Mixer* m = new Mixer;
    return *m;
}

// Closes the WAV with its real sizes when the program ends by any exit().
void close_at_exit() { audio_stop_recording(); }

// PLANOR_AUDIO_OUT is opened when the machine starts, so a file that cannot
// be made stops the run before the program does anything.
void open_env_recording() {
    Mixer& m = mixer();
    if (m.env_checked) return;
    m.env_checked = true;
    const std::string path = text_setting("PLANOR_AUDIO_OUT");
    if (path.empty() || audio_record_to(path)) return;
    host_say("PLANOR_AUDIO_OUT=" + path + ": cannot create the sound file: " + m.wav.error());
    std::exit(EXIT_SETTING_ERROR);
}

void say_wav_failed() {
    Mixer& m = mixer();
    host_say("PLANOR_AUDIO_OUT=" + m.wav_path + ": cannot write the sound file (" + m.wav.error() +
             "): it ends after " + std::to_string(m.wav.samples_written()) + " samples");
}

void write_wav(const int16_t* samples, size_t n) {
    if (!mixer().wav.write(samples, n)) say_wav_failed();
}

void mix_block(int64_t first, size_t n) {
    Mixer& m = mixer();
    m.mix.assign(n, 0.0f);
    for (auto& [id, src] : m.sources) src(first, m.mix.data(), n);  // sources do not add or remove sources
    m.out.resize(n);
    bool silent = true;
    if (std::all_of(m.mix.begin(), m.mix.end(), [](float v) { return v == 0.0f; })) {
        std::fill(m.out.begin(), m.out.end(), int16_t(0));  // the usual block: no rounding needed
    } else {
        for (size_t i = 0; i < n; ++i) {
            const float v = std::clamp(m.mix[i], -1.0f, 1.0f) * FULL_SCALE;
            m.out[i] = int16_t(v < 0 ? double(v) - 0.5 : double(v) + 0.5);  // as lround, inline
            silent = silent && m.out[i] == 0;
        }
    }
    m.quiet = silent;
    host().queue_audio(m.out.data(), n);
    if (m.wav.is_open()) write_wav(m.out.data(), n);
}
}  // namespace

int audio_add_source(AudioSource source) {
    const int id = mixer().next_id++;
    mixer().sources[id] = std::move(source);
    return id;
}

void audio_remove_source(int id) { mixer().sources.erase(id); }

int64_t audio_sample_ns(int64_t k) {
    // Split to stay exact without overflowing for days of machine time.
    return k / AUDIO_RATE_HZ * NS_PER_S + (k % AUDIO_RATE_HZ) * NS_PER_S / AUDIO_RATE_HZ;
}

int64_t audio_sample_at(int64_t t_ns) {
    int64_t k = t_ns / NS_PER_S * AUDIO_RATE_HZ + (t_ns % NS_PER_S) * AUDIO_RATE_HZ / NS_PER_S;
    // The formula may be one off at a boundary; settle it on audio_sample_ns.
    while (audio_sample_ns(k + 1) <= t_ns) ++k;
    while (k > 0 && audio_sample_ns(k) > t_ns) --k;
    return k;
}

void audio_mix_until(int64_t t_ns) {
    Mixer& m = mixer();
    open_env_recording();
    const int64_t end = audio_sample_at(t_ns);  // sample `end` is still running
    while (m.mixed_until < end) {
        const size_t n = size_t(std::min<int64_t>(end - m.mixed_until, MIX_BLOCK_SAMPLES));
        mix_block(m.mixed_until, n);
        m.mixed_until += int64_t(n);
    }
}

int64_t audio_mixed_until() { return mixer().mixed_until; }

bool audio_record_to(const std::string& path) {
    Mixer& m = mixer();
    m.env_checked = true;
    static bool hooked = false;
    if (!hooked) {
        std::atexit(close_at_exit);
        hooked = true;
    }
    if (m.started) audio_mix_until(now_ns());  // what came before is not part of the file
    m.wav_path = path;
    return m.wav.open(path, AUDIO_RATE_HZ, 1);
}

void audio_stop_recording() {
    Mixer& m = mixer();
    if (!m.wav.is_open()) return;
    if (m.started) audio_mix_until(now_ns());
    if (m.wav.is_open() && !m.wav.close()) say_wav_failed();
}

int64_t mix_task(int64_t t) {
    audio_mix_until(t);
    return t + (mixer().quiet ? AUDIO_QUIET_MIX_PERIOD_NS : AUDIO_MIX_PERIOD_NS);
}

void audio_wake() {
    Mixer& m = mixer();
    if (!m.started || !m.quiet) return;
    m.quiet = false;
    if (m.task_id) remove_task(m.task_id);
    m.task_id = add_task(now_ns() + AUDIO_MIX_PERIOD_NS, mix_task);
}

void audio_install() {
    Mixer& m = mixer();
    const int64_t now = now_ns();
    if (m.started) audio_mix_until(now);
    m.sources.clear();
    // A new host starts its clock again: follow it back.
    m.mixed_until = audio_sample_at(now);
    m.started = true;
    m.quiet = true;
    m.task_id = add_task(now + AUDIO_MIX_PERIOD_NS, mix_task);
    open_env_recording();
}

}  // namespace pc
