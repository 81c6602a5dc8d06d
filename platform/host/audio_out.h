// The machine's sound output: one mixer that every sound device (the
// speaker, the CD drive) renders into, and the only caller of
// host().queue_audio().
//
// Sample k of the output covers machine time [audio_sample_ns(k),
// audio_sample_ns(k + 1)). A machine task mixes every AUDIO_MIX_PERIOD_NS
// (AUDIO_QUIET_MIX_PERIOD_NS in silence) all samples that have fully passed, so sound follows the machine clock: in real
// time in the window, in virtual time headless. With PLANOR_AUDIO_OUT set (or
// after audio_record_to()) the same samples are also written to a WAV file,
// which is closed with correct sizes at exit.
//
// Invariant: samples before mixed_until are final and have been handed to
// the host (and the file); a source is asked for each sample exactly once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

// Mixing at this pace, a sound that starts after silence fills the window
// host's prime level (host_sdl_audio.h) at the third mix, 12 ms after it
// began.
constexpr int64_t AUDIO_MIX_PERIOD_NS = 4000000;
// While everything is silent the mixer looks in once a second: a source that
// starts to sound calls audio_wake() to be mixed at the usual pace again, so
// the quiet pace only bounds how much silence one mix catches up on (the
// window host's buffer drops it) and how often a waiting program wakes.
constexpr int64_t AUDIO_QUIET_MIX_PERIOD_NS = 1000000000;

// Adds the source's samples first .. first + n - 1 into mix (full scale 1.0).
using AudioSource = std::function<void(int64_t first, float* mix, size_t n)>;
int audio_add_source(AudioSource source);
void audio_remove_source(int id);

// First machine nanosecond of output sample k, and the sample covering t_ns.
int64_t audio_sample_ns(int64_t k);
int64_t audio_sample_at(int64_t t_ns);

// A source's output is about to change: mix at the usual pace from now on.
void audio_wake();

// Mixes and hands out every sample that ends at or before t_ns.
void audio_mix_until(int64_t t_ns);
// Index of the first sample not mixed yet.
int64_t audio_mixed_until();

// Starts writing the output to a WAV file (replacing an open one); false if
// the file cannot be created. audio_stop_recording() mixes up to now and
// closes it with its final sizes.
bool audio_record_to(const std::string& path);
void audio_stop_recording();

// Called by reset_machine() through timer_install(): mixes what the old
// devices played, drops the sources and starts the mixing task.
void audio_install();

}  // namespace pc
