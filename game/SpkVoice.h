// SpkVoice: sampled speech on the PC speaker.
//
// A sample plays by pulse-width modulation of the speaker's data line (bit 1
// of the system control port) with the tone timer gated off: for each byte s
// the line is held low for s and high for 255 - s delay units, each unit
// SoundDelay / 1400 turns of a counting loop. SpkVoice_Init measures
// SoundDelay as the number of reference iterations (one PWM period of full
// length) that fit into one 18.2 Hz timer tick, so a sample lasts about
// 1 / (1400 * 18.2 Hz) on any processor; on this machine that makes the
// playing rate about 26 kHz (see assets/speech/README.md for the exact
// figure the phrases are made for).
//
// Invariants: SoundDelay >= 1 after SpkVoice_Init; the port value saved by
// SpkVoice_Init is written back after every voice; a Sample's Length equals
// the size of its Data and is at most SampleMaxLength.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The most bytes of a RAW file that are played; the rest is ignored.
constexpr uint16_t SampleMaxLength = 65001;
// Delay units of one reference iteration are SoundDelay / SoundDelayDivisor.
constexpr int32_t SoundDelayDivisor = 1400;

struct Sample {
    uint16_t Length = 0;
    std::vector<uint8_t> Data;
};

// Reference iterations per timer tick, measured by SpkVoice_Init (at least 1).
extern int32_t SoundDelay;

// Measures SoundDelay against the timer tick and writes the two lines
// "SpkVoice_Init: Testing speed" and "  SoundDelay = n" to the console.
void SpkVoice_Init();

// Reads the disk file name (never the master file) whole, at most
// SampleMaxLength bytes; a file that cannot be opened or read throws
// pc::IoError.
void SpkVoice_Load(const std::string& name, Sample& sample);

// Plays the sample synchronously on the speaker data line.
void SpkVoice_Play(const Sample& sample);

// Releases the sample's bytes.
void SpkVoice_Free(Sample& sample);
