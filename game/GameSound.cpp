// GameSound: the speaker tone and the explosion's steps.
#include "GameSound.h"

#include "GameState.h"
#include "platform/devices/timer.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t LOW_BYTE = 0xFF;
constexpr int BYTE_BITS = 8;
constexpr uint8_t SPEAKER_ON = pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA;

// The explosion's steps by counter value.
constexpr uint8_t STEP_700 = 10, STEP_750 = 9, STEP_800 = 8, STEP_HOLD = 7, STEP_SILENCE = 1;
constexpr uint8_t HOLD_JUMP_TO = 2;  // 7 jumps here: 800 Hz for one more frame, then 1 silences
constexpr uint16_t TONE_700 = 700, TONE_750 = 750, TONE_800 = 800;

}  // namespace

void SpeakerTone(uint16_t hz) {
    const uint32_t divisor = hz == 0 ? pc::PIT_FULL_COUNT : uint32_t(pc::PIT_CLOCK_HZ / hz);
    const uint16_t reload = divisor >= pc::PIT_FULL_COUNT ? 0 : uint16_t(divisor);
    pc::outb(pc::PIT_CONTROL, pc::PIT_CTRL_CH2_SQUARE_LOHI);
    pc::outb(pc::PIT_CHANNEL2, uint8_t(reload & LOW_BYTE));
    pc::outb(pc::PIT_CHANNEL2, uint8_t(reload >> BYTE_BITS));
    pc::outb(pc::SYSTEM_PORT_B, uint8_t((pc::inb(pc::SYSTEM_PORT_B) & pc::PORT_B_WRITABLE) | SPEAKER_ON));
}

void SpeakerOff() {
    pc::outb(pc::SYSTEM_PORT_B, uint8_t(pc::inb(pc::SYSTEM_PORT_B) & ~SPEAKER_ON & pc::PORT_B_WRITABLE));
}

void ExplosionStart() {
    SpeakerOff();
    Explosion.Active = 1;
    Explosion.Counter = EXPLOSION_START;
}

void ExplosionStep() {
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
    if (Explosion.Counter > 0) --Explosion.Counter;
}
