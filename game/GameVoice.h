// The game's speech wrapper around SpkVoice.
//
// Invariants: with VoiceOn off no file is opened and the speaker is left
// alone; a phrase's bytes are freed before PlayVoice returns.
#pragma once
#include <string>

#include "SpkVoice.h"

// Speaks the RAW file `name` from the disk when VoiceOn (load, play, free);
// otherwise does nothing and opens no file. A file that cannot be read ends
// the program with the input/output error report.
void PlayVoice(const std::string& name);

// The phrase of every cheat: the cheat keys and the cheater notice.
constexpr const char* CHEAT_VOICE = "CHEAT.RAW";
