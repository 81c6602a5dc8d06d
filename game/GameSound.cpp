// GameSound: the speaker tone and the explosion's steps.
#include "GameSound.h"

#include "GameState.h"
#include "platform/dos/runtime.h"

namespace {

// The explosion's steps by counter value.
constexpr uint8_t STEP_700 = 10, STEP_750 = 9, STEP_800 = 8, STEP_HOLD = 7, STEP_SILENCE = 1;
constexpr uint8_t HOLD_JUMP_TO = 2;  // 7 jumps here: 800 Hz for one more frame, then 1 silences
constexpr uint16_t TONE_700 = 700, TONE_750 = 750, TONE_800 = 800;

}  // namespace

void SpeakerTone(uint16_t hz) { pc::sound(hz); }

void SpeakerOff() { pc::no_sound(); }

void ExplosionStart() {
    SpeakerOff();
    Explosion.Active = 1;
    Explosion.Counter = EXPLOSION_START;
}

void ExplosionStep() {
    // From 10, successive calls see 10, 9, 8, 7, 1 and 0: 7 becomes 2, the decrement below makes
    // it 1, and 0 clears Active.
    if (Explosion.Active == 1 && SoundOn) {
        switch (Explosion.Counter) {
            case STEP_700: SpeakerTone(TONE_700); break;
            case STEP_750: SpeakerTone(TONE_750); break;
            case STEP_800: SpeakerTone(TONE_800); break;
            case STEP_HOLD: Explosion.Counter = HOLD_JUMP_TO; break;
            case STEP_SILENCE: SpeakerOff(); break;
            default: Explosion.Active = 0; break;
        }
    }
    // Runs with sound off too; the test keeps 0 from wrapping to 255.
    if (Explosion.Counter > 0) --Explosion.Counter;
}
