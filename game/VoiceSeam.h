// Speech: the start-up calibration of the speech delay and the game's
// PlayVoice wrapper. The calibration counts reference iterations of the
// speaker loop over one 18.2 Hz timer tick; until the speech player is part
// of the game, PlayVoice says nothing (and opens no file).
#pragma once
#include <cstdint>
#include <string>

inline int32_t SoundDelay = 1;  // reference iterations per timer tick, at least 1

// Writes "SpkVoice_Init: Testing speed", measures SoundDelay against the
// timer tick on int 1Ch and writes "  SoundDelay = " and the value.
void SpkVoice_Init();
// Speaks the RAW sample `name` when VoiceOn.
void PlayVoice(const std::string& name);
