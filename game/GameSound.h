// The game's speaker tones and the explosion sequence.
//
// SpeakerTone programs timer channel 2 as a square wave and gates it onto
// the speaker through port 61h; SpeakerOff takes both gate and data bit
// away. Every tone call checks nothing itself: SoundOn is tested by the
// callers, SpeakerOff always runs.
//
// The explosion after a kill goes 700, 750, 800, 800 Hz for one frame each,
// then silence, driven by ExplosionStep once a frame; a new shot ends it by
// setting Explosion.Counter to 0.
//
// Invariants: Explosion.Active is 0 or 1 and Explosion.Counter never rises
// above EXPLOSION_START; of port 61h the tone calls change only the gate and
// data bits.
#pragma once
#include <cstdint>

// Starts a continuous square wave of hz hertz (replaces a running tone);
// hz 0 is taken as the lowest tone the timer makes.
void SpeakerTone(uint16_t hz);
void SpeakerOff();

struct ExplosionState {
    uint8_t Active = 0;
    uint8_t Counter = 0;
};
inline ExplosionState Explosion;

constexpr uint8_t EXPLOSION_START = 10;

// An enemy was destroyed by the shot: silence, then the sequence from 700 Hz.
void ExplosionStart();
// One frame of the sequence (gated by SoundOn); counts Counter down to 0.
void ExplosionStep();
