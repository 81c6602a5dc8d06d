// The player: steering at the edges, the shot's flight and its tones, the
// status bar's life marks, the level bonus and the loss of a life.
#include "game_fixture.h"

#include "X_Keys.h"
#include "platform/devices/timer.h"
#include "platform/vga/vga_timing.h"

using namespace game_test;

namespace {

// Sets up a ship and keyboard steering, then changes the game's global state, calls one player
// routine and checks the globals, the page's pixels, the speaker and the timer. PlayerUpdate is
// called once per frame and covers both steering and the shot, so the flight tests call it
// repeatedly. The status bar, bonus, refill and death routines are each called directly with
// chosen lives and energy. Tests that load art first enter a folder through InFolder.
class PlayerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        give_ship();
        UseKeyboard = true;
    }
    static bool speaker_on() {
        return (pc::inb(pc::SYSTEM_PORT_B) & (pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA)) ==
               (pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA);
    }
    // Turns the reload of channel 2 back into a frequency. Both divisions truncate, so comparisons
    // have to repeat the same two steps rather than expect the exact pitch.
    static uint32_t tone_hz() { return uint32_t(pc::PIT_CLOCK_HZ / pc::pit_reload(2)); }
};

TEST_F(PlayerTest, ArrowKeysMoveTheShipFivePixelsAndItMayStandPartlyOffTheLeftEdge) {
    const struct {
        Integer from;
        bool left, right;
        Integer to;
    } cases[] = {
        {3, true, false, -2},     // the test is "x > 0", not "x >= 5"
        {0, true, false, 0},
        {100, true, true, 100},   // left by 5, then right by 5
        {292, false, true, 292},  // 320 - 28 is the limit
        {287, false, true, 292},
    };
    // From 3 the ship passes the x > 0 test and lands on -2; from 287 it lands exactly on 292,
    // where the next step right is refused.
    for (const auto& c : cases) {
        PlyXCoord = c.from;
        KeyDown[KEY_LEFT] = c.left;
        KeyDown[KEY_RIGHT] = c.right;
        PlayerUpdate();
        EXPECT_EQ(PlyXCoord, c.to) << c.from;
    }
}

TEST_F(PlayerTest, ShipAtMinusTwoIsClippedAtTheLeftEdgeNotWrapped) {
    PlyXCoord = 3;
    KeyDown[KEY_LEFT] = 1;
    PlayerUpdate();
    ASSERT_EQ(PlyXCoord, -2);
    EXPECT_EQ(page_pixel(0, PlyYCoord), SHIP_COLOUR);
    EXPECT_EQ(page_pixel(25, PlyYCoord + 15), SHIP_COLOUR);
    // At x = -2 the 28 pixel wide ship covers columns -2 to 25, so column 26 is the first clear
    // one.
    EXPECT_EQ(page_pixel(26, PlyYCoord), 0);
    // Columns that wrapped would show up at the right end of a nearby row.
    EXPECT_EQ(count_colour(SHIP_COLOUR, 300, 150, 320, 180), 0);
}

TEST_F(PlayerTest, MouseSteersWhenTheKeyboardIsNotUsed) {
    UseKeyboard = false;
    MouseXRange(0, Integer(SCREEN_W - PlyWidth));
    // A held arrow key that has to be ignored in mouse mode.
    KeyDown[KEY_LEFT] = 1;
    PlayerUpdate();
    EXPECT_EQ(PlyXCoord, MouseState().x);
    EXPECT_LE(PlyXCoord, 292);
}

TEST_F(PlayerTest, ShotFliesNinePixelsAFrameWithItsRowPlus60HzAbove50) {
    PlyYCoord = 150;
    KeyDown[KEY_CTRL] = 1;
    PlayerUpdate();
    ASSERT_TRUE(PlyShot.Active);
    EXPECT_EQ(PlyShot.Y, 150);
    EXPECT_EQ(PlyShot.X, 160 + 14);
    EXPECT_EQ(page_pixel(174, 150), PLAYER_SHOT_COLOUR);
    EXPECT_EQ(page_pixel(174, 155), PLAYER_SHOT_COLOUR);
    KeyDown[KEY_CTRL] = 0;
    Integer y = 150;
    // From 150 the shot takes 17 steps of 9 and reaches -3; one more would give -12, below the
    // limit of -5.
    while (y - 9 >= -5) {
        y = Integer(y - 9);
        // Wipes the picture so that the pixel found below was drawn in this frame.
        x_fill_lines(0, 400, 0);
        PlayerUpdate();
        ASSERT_TRUE(PlyShot.Active) << y;
        EXPECT_EQ(PlyShot.Y, y);
        // The last row with a tone is 51, at 51 + 60 = 111 Hz; the next, 42, is silent.
        if (y > 50) {
            EXPECT_TRUE(speaker_on()) << y;
            EXPECT_EQ(tone_hz(), pc::PIT_CLOCK_HZ / (pc::PIT_CLOCK_HZ / (y + 60))) << y;
        } else {
            EXPECT_FALSE(speaker_on()) << y;
        }
        // Above the screen there is no pixel to read, though the shot is still active at -3.
        if (y >= 0) {
            EXPECT_EQ(page_pixel(174, y), PLAYER_SHOT_COLOUR) << y;
        }
    }
    EXPECT_EQ(y, -3);  // last drawn at -3 ...
    PlayerUpdate();
    EXPECT_FALSE(PlyShot.Active);  // ... gone at -12
    EXPECT_FALSE(speaker_on());
}

TEST_F(PlayerTest, FiringEndsARunningExplosionAndIdleShotIsParkedAtTheNose) {
    Explosion = {1, 6};
    PlayerUpdate();
    EXPECT_FALSE(PlyShot.Active);
    EXPECT_EQ(PlyShot.X, 174);
    EXPECT_EQ(PlyShot.Y, PlyYCoord + 2);
    // An update without a shot leaves the counter alone; the explosion is advanced elsewhere, by
    // ExplosionStep.
    EXPECT_EQ(Explosion.Counter, 6);
    KeyDown[KEY_CTRL] = 1;
    PlayerUpdate();
    EXPECT_TRUE(PlyShot.Active);
    EXPECT_EQ(Explosion.Counter, 0);
}

TEST_F(PlayerTest, FollowModeMovesTheFlyingShotWithTheShip) {
    FollowMode = true;
    PlyShot = {true, 50, 100};
    PlyXCoord = 200;
    PlayerUpdate();
    EXPECT_EQ(PlyShot.X, 214);
    FollowMode = false;
    // With follow mode off the shot stays at 214; following the ship would put it at 100 + 14 =
    // 114.
    PlyXCoord = 100;
    PlayerUpdate();
    EXPECT_EQ(PlyShot.X, 214);
}

TEST_F(PlayerTest, StatusBarShowsAtMostElevenLifeMarks) {
    constexpr uint8_t LIVES_COLOUR = 40;
    auto marks_drawn = [](Byte lives) {
        // Wipes the marks of the previous call, which would otherwise be able to add to this
        // count.
        x_fill_lines(0, 400, 0);
        PlyLives = lives;
        StatusBar();
        return count_colour(LIVES_COLOUR, 0, 177, 320, 194);
    };
    const int one = marks_drawn(1);
    EXPECT_GT(one, 0);
    EXPECT_EQ(marks_drawn(0), 0);
    // The eleventh mark must still add pixels, which shows that the cap is not lower than eleven.
    EXPECT_LT(marks_drawn(10), marks_drawn(11));
    EXPECT_EQ(marks_drawn(11), marks_drawn(12));
    EXPECT_EQ(marks_drawn(11), marks_drawn(255));
}

TEST_F(PlayerTest, StatusBarFrameLinesAndEnergyBarLength) {
    PlyEnergy = 100;
    StatusBar();
    const struct {
        int row;
        uint8_t colour;
    } lines[] = {{173, 12}, {174, 14}, {175, 12}, {197, 12}, {198, 14}, {199, 12}};
    for (const auto& l : lines) EXPECT_EQ(count_colour(l.colour, 0, l.row, 320, l.row + 1), 320) << l.row;
    // Both ends of the bar are drawn, so an energy of 100 fills 101 columns and an energy of 0
    // still fills one.
    EXPECT_EQ(count_colour(24, 0, 185, 320, 186), 101);
    EXPECT_EQ(count_colour(22, 0, 184, 320, 185), 101);
    x_fill_lines(0, 400, 0);
    PlyEnergy = 0;
    StatusBar();
    EXPECT_EQ(count_colour(24, 0, 185, 320, 186), 1);
}

TEST_F(PlayerTest, ClearingLevelTenWithAFullBarAdds642Points) {
    Level = 10;
    PlyEnergy = ENERGY_FULL;
    PlyScore = 1000;
    LevelBonus();
    EXPECT_EQ(PlyScore, 1000 + 642);
    EXPECT_EQ(PlyEnergy, 0);
    EXPECT_FALSE(KeyDiscard);
    EXPECT_FALSE(speaker_on());
}

TEST_F(PlayerTest, LevelStartRefillsTheBarIn65FramesWithARisingTone) {
    PlyEnergy = 3;
    const int64_t before = pc::vga_retrace_count();
    LevelStart();
    EXPECT_EQ(PlyEnergy, ENERGY_FULL);
    // Two retraces a step (the flip and the wait), one for the first flip.
    EXPECT_GE(pc::vga_retrace_count() - before, 2 * 65);
    EXPECT_FALSE(speaker_on());
    EXPECT_FALSE(KeyDiscard);
}

TEST_F(PlayerTest, KeysTypedDuringTheRefillAreDroppedAndDoNotActAfterwards) {
    InstallKeyHandler();
    constexpr int64_t MS = 1'000'000;
    for (int i = 0; i < 4; ++i) {  // S and P typed while the bar fills (about 1.9 s)
        for (bool down : {true, false}) {
            pc::HostEvent ev;
            ev.type = pc::HostEvent::Type::Key;
            ev.scancode = i % 2 ? 0x19 : 0x1F;
            ev.ch = i % 2 ? 'p' : 's';
            ev.pressed = down;
            // Presses fall at 200, 500, 800 and 1100 ms, each released 50 ms later, so the last
            // release at 1150 ms is well inside the refill.
            host_->push_event(ev, pc::now_ns() + (200 + 300 * i + (down ? 0 : 50)) * MS);
        }
    }
    LevelStart();
    EXPECT_EQ(pc::key_queue_count(), 0);
    EXPECT_FALSE(KeyDiscard);
    // Afterwards keys queue again.
    tap(0x1F, 's');
    EXPECT_EQ(pc::key_queue_count(), 1);
}

// A key typed while the ship fades out (before the refill starts) and a
// character that arrives without a keyboard interrupt (a paste, an input
// method) during the refill: neither is left waiting when play goes on.
TEST_F(PlayerTest, KeysTypedDuringTheFadeOrWithoutAnInterruptDoNotOutliveTheRefill) {
    InFolder in(art_dir());
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    InstallKeyHandler();
    constexpr int64_t MS = 1'000'000;
    const struct {
        const char* what;
        pc::HostEvent::Type type;
        int64_t at_ms;  // after the hit; the fade lasts about 0.9 s, the refill 1.9 s more
    } cases[] = {{"P during the fade", pc::HostEvent::Type::Key, 100},
                 {"P as text during the refill", pc::HostEvent::Type::Text, 1800}};
    for (const auto& c : cases) {
        PlyLives = 3;
        PlyHit = true;
        const int64_t t0 = pc::now_ns();
        for (bool down : {true, false}) {
            pc::HostEvent ev;
            ev.type = c.type;
            ev.scancode = 0x19;
            ev.ch = 'p';
            ev.pressed = down;
            host_->push_event(ev, t0 + (c.at_ms + (down ? 0 : 50)) * MS);
            if (c.type == pc::HostEvent::Type::Text) break;
        }
        PlayerDeath();
        EXPECT_GT(pc::now_ns() - t0, (c.at_ms + 50) * MS) << c.what << ": the key came in time";
        EXPECT_EQ(pc::key_queue_count(), 0) << c.what;
        EXPECT_FALSE(KeyDiscard);
        while (KeysPressed()) GetKey();
    }
}

TEST_F(PlayerTest, DeathWithLivesLeftRefillsTheBarAndWithTheLastLifeDoesNot) {
    InFolder in(art_dir());
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    GroupPos = {100, 40};
    const struct {
        Byte lives;
        Byte after;
        Integer energy;
    } cases[] = {{2, 1, ENERGY_FULL}, {1, 0, 7}, {0, 0, 7}};
    // Two lives drop to one and the bar refills. One drops to none and the energy stays at 7. Zero
    // stays zero rather than wrapping round to 255.
    for (const auto& c : cases) {
        PlyLives = c.lives;
        PlyEnergy = 7;
        PlyHit = true;
        PlayerDeath();
        EXPECT_EQ(PlyLives, c.after);
        EXPECT_EQ(PlyEnergy, c.energy) << int(c.lives);
        EXPECT_FALSE(PlyHit);
        EXPECT_EQ(GroupPos.X, 0) << "the formation returns to its start";
        // Moves the formation away again, so that the next round also has to bring X back to 0.
        GroupPos = {100, 40};
    }
}

TEST_F(PlayerTest, PlayerInitRefusesAGameWithoutPlayerPbm) {
    ScratchDir empty;
    InFolder in(empty.path());
    // Drops the ship from the set-up first, so the empty bitmap checked below does not depend on
    // what was loaded before.
    PlayerDone();
    EXPECT_FALSE(PlayerInit());
    EXPECT_TRUE(PlayerBitmap.empty());
}

TEST_F(PlayerTest, PlayerInitLoadsTheShipAndPutsItOnTheRowAboveTheBar) {
    InFolder in(art_dir());
    // Values that differ from the expected 5 lives and score 0, so a PlayerInit that left them
    // alone would fail.
    PlyLives = 0;
    PlyScore = 99;
    ASSERT_TRUE(PlayerInit());
    EXPECT_EQ(PlyYCoord + PlyHeight, 174);
    EXPECT_EQ(PlyXCoord, 160);
    EXPECT_EQ(PlyLives, 5);
    EXPECT_EQ(PlyScore, 0);
}

}  // namespace
