// The PC speaker: its sound is computed from what was programmed, never from
// what a program meant.
//
// The cone is driven by (timer channel 2 output) AND (port 61h bit 1). With
// the gate (port 61h bit 0) and the data bit both set, that is the channel's
// square wave at PIT_CLOCK_HZ / reload; with the gate off the channel output
// stays high, so the cone follows the data bit directly - this is how
// pulse-width speech is played. Every change of the drive, and every edge of
// a running wave, is a step at its exact machine time; the steps are taken
// band-limited (band_limited_steps.h), so a pulse carrier above the output's
// band leaves no alias tone in it, and then smoothed by two one-pole
// low-passes that stand for the inertia of the cone and its small
// enclosure: the carrier of pulse-width speech (10-30 kHz) is damped to a
// faint hiss while the speech band and the tones pass. A wave too fast to
// leave anything below the band-limit drives the cone with its mean level.
//
// Invariants: changes arrive in clock order; every change not rendered yet
// waits, in that order, for the mixer to ask for the sample it falls in.
#pragma once
#include <cstdint>

namespace pc {

// Output sample value of a cone held fully in, as a fraction of full scale.
constexpr float SPEAKER_GAIN = 0.4f;
// Corner frequency of each of the two low-pass stages.
constexpr double SPEAKER_LOWPASS_HZ = 6000.0;

// Puts the speaker at rest (gate and data off, channel 2 in mode 3 with a
// full count) as of machine time now_ns and registers it with the mixer.
void speaker_install(int64_t now_ns);

// Port 61h was written at t_ns: bit 0 gates channel 2, bit 1 is the data line.
void speaker_port_b(int64_t t_ns, uint8_t value);

// Channel 2 was (re)loaded at t_ns with this reload value (1..65536) and
// counting mode; the wave restarts high at t_ns.
void speaker_timer2(int64_t t_ns, uint32_t reload, uint8_t mode);

// Level of channel 2's output at t_ns (used for the port 61h read-back bit).
bool speaker_timer2_output(int64_t t_ns);

}  // namespace pc
