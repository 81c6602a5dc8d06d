// GameVoice: one phrase from the disk, spoken when the voice is on.
#include "GameVoice.h"

#include "GameState.h"

void PlayVoice(const std::string& name) {
    if (!VoiceOn) return;
    Sample s;
    SpkVoice_Load(name, s);
    SpkVoice_Play(s);
    SpkVoice_Free(s);
}
