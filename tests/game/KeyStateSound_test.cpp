// The keyboard state handler on int 09h and the speaker tones with the
// explosion sequence, checked against the emulated keyboard queue, the timer
// and port 61h.
#include "game_fixture.h"

#include "platform/devices/timer.h"

using namespace game_test;

namespace {

// Feeds key events to the emulated machine and reads back the KeyDown table, the BIOS queue and
// the interrupt vector, then steps the explosion sequence and reads back port 61h and timer
// channel 2. A key event reaches KeyDown while the game's handler is installed, so the order of
// installing, pressing and removing matters. ExplosionStart arms the sequence and each
// ExplosionStep advances it by one frame. KeyDiscard, SoundOn and Explosion are shared game state
// that the tests set or read directly.
class KeyState : public GameTest {};

TEST_F(KeyState, HeldArrowAndCtrlShareEntriesWithTheirGreyTwins) {
    InstallKeyHandler();
    key(pc::scan::LEFT, true, true);  // grey cursor left: E0h 4Bh
    EXPECT_EQ(KeyDown[KEY_LEFT], 1);
    key(pc::scan::CTRL, true);
    EXPECT_EQ(KeyDown[KEY_CTRL], 1);
    EXPECT_EQ(KeyDown[KEY_LEFT], 1);
    key(pc::scan::CTRL, false);
    EXPECT_EQ(KeyDown[KEY_CTRL], 0);
    EXPECT_EQ(KeyDown[KEY_LEFT], 1);
    key(pc::scan::LEFT, false);  // the keypad key releases the same entry
    EXPECT_EQ(KeyDown[KEY_LEFT], 0);
}

// The press comes before the handler is in place, so the table has no record of it. The key counts
// as held after a release and a fresh press.
TEST_F(KeyState, KeyHeldWhileInstallingReadsAsNotHeld) {
    key(pc::scan::RIGHT, true, true);
    InstallKeyHandler();
    EXPECT_EQ(KeyDown[KEY_RIGHT], 0);
    key(pc::scan::RIGHT, false, true);
    key(pc::scan::RIGHT, true, true);
    EXPECT_EQ(KeyDown[KEY_RIGHT], 1);
}

TEST_F(KeyState, KeysStillReachTheBiosQueueAndAreDroppedWhileDiscarding) {
    InstallKeyHandler();
    tap(0x19, 'p');
    EXPECT_EQ(pc::key_queue_count(), 1);
    KeyDiscard = true;
    // Every interrupt (make and break) removes one waiting key: the make of
    // S queues S and removes P, its break removes S; F1 goes the same way.
    key(0x1F, true, false, 's');
    EXPECT_EQ(pc::key_queue_count(), 1);
    key(0x1F, false, false, 's');
    EXPECT_EQ(pc::key_queue_count(), 0);
    tap(pc::scan::F1);
    EXPECT_EQ(pc::key_queue_count(), 0);
    KeyDiscard = false;
    tap(0x1F, 's');
    EXPECT_EQ(pc::key_queue_count(), 1);
}

TEST_F(KeyState, RemovePutsTheBiosHandlerBack) {
    const pc::FarPtr bios = pc::get_vector(pc::INT_KEYBOARD_IRQ);
    InstallKeyHandler();
    EXPECT_FALSE(pc::get_vector(pc::INT_KEYBOARD_IRQ) == bios);
    RemoveKeyHandler();
    EXPECT_TRUE(pc::get_vector(pc::INT_KEYBOARD_IRQ) == bios);
    // Clears entries left from earlier, so the zero checked below shows that the press no longer
    // reaches the table.
    KeyDown.fill(0);
    key(pc::scan::CTRL, true);
    EXPECT_EQ(KeyDown[KEY_CTRL], 0);
}

class Tones : public GameTest {
protected:
    static bool speaker_on() {
        return (pc::inb(pc::SYSTEM_PORT_B) & 3) == (pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA);
    }
    static uint32_t reload() { return pc::pit_reload(2); }
};

TEST_F(Tones, SpeakerToneProgramsTimerTwoAndGatesItOnUntilSpeakerOff) {
    SpeakerTone(700);
    // The division truncates: about 1193182 / 700 gives a reload of 1704, and 164 Hz gives 7275.
    EXPECT_EQ(reload(), uint32_t(pc::PIT_CLOCK_HZ / 700));
    EXPECT_TRUE(speaker_on());
    SpeakerTone(164);
    EXPECT_EQ(reload(), uint32_t(pc::PIT_CLOCK_HZ / 164));
    SpeakerOff();
    EXPECT_FALSE(speaker_on());
}

TEST_F(Tones, ExplosionPlays700_750_800_800ThenSilenceThenEnds) {
    ExplosionStart();
    const struct {
        bool on;
        uint32_t hz;
        uint8_t active;
    } frames[] = {{true, 700, 1}, {true, 750, 1}, {true, 800, 1}, {true, 800, 1}, {false, 0, 1}, {false, 0, 0}};
    for (const auto& f : frames) {
        ExplosionStep();
        EXPECT_EQ(speaker_on(), f.on);
        // Silent frames carry hz 0, which would divide by zero here.
        if (f.on) {
            EXPECT_EQ(reload(), uint32_t(pc::PIT_CLOCK_HZ / f.hz));
        }
        EXPECT_EQ(Explosion.Active, f.active);
    }
}

TEST_F(Tones, WithSoundOffTheCounterRunsDownAndTheSequenceEndsSilentlyLater) {
    SoundOn = false;
    ExplosionStart();
    // Twelve steps are twice the audible sequence. The counter stops at 0 instead of going below
    // it, but Active stays 1 until a step runs with the sound on.
    for (int i = 0; i < 12; ++i) ExplosionStep();
    EXPECT_EQ(Explosion.Active, 1);
    EXPECT_EQ(Explosion.Counter, 0);
    EXPECT_FALSE(speaker_on());
    SoundOn = true;
    ExplosionStep();
    EXPECT_EQ(Explosion.Active, 0);
    EXPECT_FALSE(speaker_on());
}

TEST_F(Tones, TwoKillsInSuccessiveFramesRestartAt700) {
    ExplosionStart();
    ExplosionStep();
    ExplosionStep();
    EXPECT_EQ(reload(), uint32_t(pc::PIT_CLOCK_HZ / 750));
    ExplosionStart();
    // Restarting silences the 750 Hz tone at once; the next step sounds 700 again.
    EXPECT_FALSE(speaker_on());
    ExplosionStep();
    EXPECT_EQ(reload(), uint32_t(pc::PIT_CLOCK_HZ / 700));
}

}  // namespace
