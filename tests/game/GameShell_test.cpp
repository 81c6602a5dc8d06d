// The game's frame: the page flip, the frame pacing in retraces, the energy
// tick, the commands during play with their messages and holds, pause,
// help, debug display, Esc and level warp at the level loop, and the master
// file check.
#include "game_fixture.h"

#include <sstream>

#include "CDAudio.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "platform/dos/console.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_timing.h"

using namespace game_test;

namespace {

// Checks the game's frame and level loop by what they leave behind: globals such as PauseState and
// PlyLives, the retrace count, and the pixels of the two video pages. Commands go straight to
// GameCommand or arrive as keys in the BIOS queue. Such keys are queued before the call that reads
// them, because GameFrame, PlayLevel and GameHelp can wait for a key inside the call. A message is
// recognised by its white pixels, colour 255, in rows 92 to 107 of a page.
constexpr uint8_t EXT = 0;
// An extended key comes as character 0 followed by its scan code. The 50h of cursor down is also
// the code of the letter P, which matters in the pause test.
constexpr uint8_t SCAN_F1 = 0x3B, SCAN_F10 = 0x44, SCAN_DOWN = 0x50;

class Shell : public GameTest {
protected:
    // Queues a key in the BIOS queue as the BIOS handler would.
    static void queue(uint8_t ch, uint8_t scan = 0) { ASSERT_TRUE(pc::key_queue_push(ch, scan)); }
    // Whether the page being drawn carries a message at row 92.
    static bool message_shown() { return count_colour(255, 0, 92, 320, 108, Word(ScreenOfs / 80)) > 0; }
    // A game at level 1 with the real art, as PlayGame starts it.
    void start_game() {
        ASSERT_TRUE(PlayerInit());
        // PlayLevel raises Level before play, so 0 leads to level 1. Tests that call GameFrame
        // directly set Level to 1 themselves.
        Level = 0;
        PauseState = PAUSE_NONE;
    }
    static uint16_t crtc_start() {
        return uint16_t(pc::inspect::crtc(pc::CRTC_START_HIGH) << 8 | pc::inspect::crtc(pc::CRTC_START_LOW));
    }
};

TEST_F(Shell, FlipPagesShowsOnePageAndClearsTheOtherWithTheRowsAroundIt) {
    x_fill_lines(0, 700, 33);
    PageFlag = false;
    FlipPages();
    // With PageFlag false the flip shows page B at row 360 and draws next on page A at row 20. A
    // row is 80 bytes, so the addresses are 28800 and 1600. The new drawing page is cleared for
    // 320 rows, 20 to 339, and row 340 must keep its colour 33.
    EXPECT_EQ(crtc_start(), 360 * 80);
    EXPECT_EQ(ScreenOfs, 20 * 80);
    EXPECT_TRUE(PageFlag);
    EXPECT_EQ(count_colour(0, 0, 0, 320, 320, 20), 320 * 320);
    EXPECT_EQ(count_colour(33, 0, 0, 320, 20, 0), 320 * 20) << "rows above page A untouched";
    EXPECT_EQ(count_colour(33, 0, 340, 320, 341, 0), 320);
    EXPECT_EQ(ClipLeft, 0);
    EXPECT_EQ(ClipBottom, 199);
    FlipPages();
    EXPECT_EQ(crtc_start(), 20 * 80);
    EXPECT_EQ(ScreenOfs, 360 * 80);
    EXPECT_EQ(count_colour(0, 0, 360, 320, 680, 0), 320 * 320);
    EXPECT_EQ(count_colour(33, 0, 680, 320, 681, 0), 320);
}

TEST_F(Shell, AFrameTakesTwoRetracesAndOneInTurboMode) {
    InFolder in(art_dir());
    start_game();
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    Level = 1;
    for (bool turbo : {false, true}) {
        TurboOn = turbo;
        GameFrame();  // in step with the retraces from here on
        const int64_t before = pc::vga_retrace_count();
        for (int i = 0; i < 10; ++i) GameFrame();
        EXPECT_EQ(pc::vga_retrace_count() - before, turbo ? 10 : 20) << "turbo " << turbo;
    }
}

TEST_F(Shell, EnergyDropsOneUnitEvery21FramesAndAnEmptyBarCostsALife) {
    InFolder in(art_dir());
    start_game();
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    Level = 1;
    PlyEnergy = 2;
    EnergyTick = 0;
    // EnergyTick counts frames: after 20 the energy is still 2, and the 21st takes one unit and
    // sets the tick back to 0. Another 21 frames empty the bar, which costs a life.
    for (int i = 0; i < 20; ++i) GameFrame();
    EXPECT_EQ(PlyEnergy, 2);
    EXPECT_EQ(EnergyTick, 20);
    GameFrame();
    EXPECT_EQ(PlyEnergy, 1);
    EXPECT_EQ(EnergyTick, 0);
    const Byte lives = PlyLives;
    for (int i = 0; i < 21; ++i) GameFrame();
    EXPECT_EQ(PlyLives, lives - 1);
    EXPECT_EQ(PlyEnergy, ENERGY_FULL) << "the refill after the lost life";
}

struct Toggle {
    char key;
    bool* option;
    const char* on;
    const char* off;
};

// The white pixels a message leaves at row 92 on a cleared page.
int message_pixels(const std::string& text) {
    x_fill_lines(0, 700, 0);
    GameMessage(text);
    return count_colour(255, 0, 92, 320, 108);
}

TEST_F(Shell, OptionKeysToggleShowTheMessageOfTheNewValueAndHoldIt) {
    const Toggle toggles[] = {
        {'S', &SoundOn, "SOUND ON", "SOUND OFF"},
        {'V', &VoiceOn, "VOICE ON", "VOICE OFF"},
        {'B', &StarsOn, "STARS ON", "STARS OFF"},
        {'T', &TurboOn, "TURBO MODE!!", "NORMAL MODE"},
        {'K', &UseKeyboard, "USING KEYBOARD", "USING MOUSE"},
    };
    for (const Toggle& t : toggles)
        for (bool from : {false, true}) {
            const int expected = message_pixels(from ? t.off : t.on);
            // A message is told by its number of white pixels, which proves nothing if both texts
            // have the same number. Measuring leaves text on the page, hence the clearing before
            // the command.
            ASSERT_NE(expected, message_pixels(from ? t.on : t.off));
            x_fill_lines(0, 700, 0);
            *t.option = from;
            PauseState = PAUSE_NONE;
            GameCommand(uint8_t(t.key), 0);
            EXPECT_EQ(*t.option, !from) << t.key;
            EXPECT_EQ(PauseState, PAUSE_HOLD) << t.key;
            EXPECT_EQ(count_colour(255, 0, 92, 320, 108), expected) << t.key << " from " << from;
        }
}

// From next to each end, two presses outwards: the first reaches the end,
// the second stays there.
TEST_F(Shell, MouseSpeedReachesBothEndsAndStopsThere) {
    const struct {
        Integer from;
        uint8_t key;
        Integer first, second;
    } cases[] = {{29, '+', 30, 30}, {2, '-', 1, 1}};
    for (const auto& c : cases) {
        MouseSpeed = c.from;
        GameCommand(c.key, 0);
        EXPECT_EQ(MouseSpeed, c.first) << c.from << c.key;
        GameCommand(c.key, 0);
        EXPECT_EQ(MouseSpeed, c.second) << c.from << c.key << c.key;
    }
}

TEST_F(Shell, MouseSpeedStaysWithin1And30) {
    MouseSpeed = 30;
    GameCommand('+', 0);
    EXPECT_EQ(MouseSpeed, 30);
    EXPECT_NE(PauseState, PAUSE_HOLD) << "the speed message is not held";
    GameCommand('-', 0);
    EXPECT_EQ(MouseSpeed, 29);
    MouseSpeed = 1;
    GameCommand('-', 0);
    EXPECT_EQ(MouseSpeed, 1);
    EXPECT_TRUE(message_shown());
}

TEST_F(Shell, CdKeysWithoutADrivePlayNothingButStillSayTheTrack) {
    // Without a drive the track count is 0, so stepping back goes 2, 1, 0. CDPlaying follows the
    // keys, not what the drive does.
    ASSERT_EQ(CD_Init(), -1);
    ASSERT_EQ(CD_TrackCount, 0);
    CDPlaying = false;
    CDTrack = 2;
    GameCommand(',', 0);  // the first press plays CDTrack as it is
    EXPECT_TRUE(CDPlaying);
    EXPECT_EQ(CDTrack, 2);
    EXPECT_TRUE(message_shown());
    EXPECT_EQ(PauseState, PAUSE_HOLD);
    GameCommand(',', 0);
    EXPECT_EQ(CDTrack, 1);
    GameCommand(',', 0);  // 0 wraps to the track count, which is 0
    EXPECT_EQ(CDTrack, 0);
    GameCommand('.', 0);  // beyond the count: track 1
    EXPECT_EQ(CDTrack, 1);
    GameCommand('C', 0);
    EXPECT_FALSE(CDPlaying);
}

TEST_F(Shell, CheatKeysDoNothingUntilF10) {
    NumEnemy = 30;
    PlyLives = 3;
    GameCommand('J', 0);
    GameCommand('L', 0);
    GameCommand('F', 0);
    EXPECT_EQ(NumEnemy, 30);
    EXPECT_EQ(PlyLives, 3);
    EXPECT_FALSE(FollowMode);
    EXPECT_FALSE(message_shown());
    // F10 toggles CheatMode, but Cheated stays set once it is on; HighScores keeps such a game out
    // of the table.
    GameCommand(EXT, SCAN_F10);
    EXPECT_TRUE(CheatMode);
    EXPECT_TRUE(Cheated);
    GameCommand('L', 0);
    EXPECT_EQ(PlyLives, 10);
    GameCommand('F', 0);
    EXPECT_TRUE(FollowMode);
    PauseState = PAUSE_NONE;
    GameCommand('J', 0);
    EXPECT_EQ(NumEnemy, 0);
    EXPECT_EQ(PauseState, PAUSE_NONE) << "the warp message is not held";
    GameCommand(EXT, SCAN_F10);
    EXPECT_FALSE(CheatMode);
    EXPECT_TRUE(Cheated) << "once cheated, always cheated";
}

TEST_F(Shell, PauseIsLeftByPOrByCursorDownAndOtherKeysAreSwallowed) {
    InFolder in(art_dir());
    start_game();
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    Level = 1;
    queue('p', 0x19);
    GameFrame();
    EXPECT_EQ(PauseState, PAUSE_REQUESTED);
    EXPECT_TRUE(message_shown());
    // The frame that read P returned with PAUSE_REQUESTED; the waiting happens inside the next
    // one, so its keys are queued beforehand. The x is dropped, cursor down ends the pause, and s
    // is then read as a command.
    queue('x', 0x2D);
    queue(EXT, SCAN_DOWN);  // arrives as 0 and 50h, the code of "P"
    queue('s', 0x1F);
    GameFrame();
    EXPECT_EQ(PauseState, PAUSE_HOLD) << "S, read after the pause, toggled the sound";
    EXPECT_FALSE(SoundOn);
    EXPECT_FALSE(KeysPressed());
}

// P or S read in the frame in which the ship is hit: the death wipes the
// screen and refills the bar, so the next frame must not pause or hold over
// a page without its message.
TEST_F(Shell, APauseOrHoldAskedForInTheFrameOfAHitNeverStaysUpWithoutItsMessage) {
    InFolder in(art_dir());
    start_game();
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    Level = 1;
    for (uint8_t key : {uint8_t('p'), uint8_t('s')}) {
        queue(key);
        PlyHit = true;
        GameFrame();
        ASSERT_FALSE(KeysPressed());
        EXPECT_TRUE(PauseState == PAUSE_NONE || message_shown())
            << key << ": the next frame would wait over a page without the message";
        const int64_t before = pc::vga_retrace_count();
        GameFrame();  // returns without waiting for a key
        EXPECT_LE(pc::vga_retrace_count() - before, 2) << key << ": no hold either";
    }
}

// Between the keyboard handler and the frame nothing is lost during play:
// keys typed in a burst, faster than the frames read them, each act once in
// a frame of their own.
TEST_F(Shell, KeysTypedInABurstDuringPlayEachActOnce) {
    InFolder in(art_dir());
    start_game();
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    Level = 1;
    InstallKeyHandler();
    const struct {
        uint8_t scan, ch;
    } burst[] = {{0x1F, 's'}, {0x14, 't'}, {0x30, 'b'}, {0x25, 'k'}, {SCAN_F10, 0}, {0x26, 'l'}};
    for (const auto& k : burst) tap(k.scan, k.ch);
    ASSERT_EQ(pc::key_queue_count(), 6);
    PlyLives = 2;
    for (int frame = 0; frame < 6; ++frame) {
        GameFrame();
        PauseState = PAUSE_NONE;  // no holds: the test needs only the commands
    }
    EXPECT_FALSE(SoundOn);
    EXPECT_TRUE(TurboOn);
    EXPECT_TRUE(StarsOn);
    EXPECT_TRUE(UseKeyboard);
    EXPECT_TRUE(CheatMode);
    EXPECT_EQ(PlyLives, 10);
    EXPECT_FALSE(KeysPressed());
}

TEST_F(Shell, EscLeavingTheHelpScreenAlsoEndsTheGame) {
    InFolder in(art_dir());
    // A marker palette: black but for the red of colour 255, at 3 * 255. Finding 63 there and 0 in
    // colour 40 later shows that the help screen's own palette is gone.
    GamePalette.fill(0);
    GamePalette[3 * 255] = 63;
    start_game();
    ASSERT_TRUE(WaveInit(WAVE_SAUCER));
    Level = 1;
    queue(EXT, SCAN_F1);
    // Esc ends the help screen but stays in the queue. The first frame therefore returns with the
    // lives intact, and the second reads the same key and ends the game.
    queue(27, 1);
    GameFrame();
    EXPECT_EQ(PlyLives, START_LIVES) << "Esc stays waiting behind the help screen";
    EXPECT_EQ(pc::inspect::dac(255)[0], 63) << "the game palette is back";
    EXPECT_EQ(pc::inspect::dac(40)[0], 0);
    GameFrame();
    EXPECT_EQ(PlyLives, 0);
}

TEST_F(Shell, HelpScreenIsShownInItsOwnPaletteOrSaysItIsMissing) {
    GamePalette.fill(0);
    GamePalette[3 * 255] = 63;
    {
        InFolder in(art_dir());
        queue(' ', 0x39);
        GameHelp();
        // PageFlag true means that page B is on show, false page A; ScreenOfs points at the other
        // page.
        const Word shown = PageFlag ? PAGE_B_ROW : PAGE_A_ROW;
        EXPECT_GT(count_colour(40, 0, 0, 320, 20, shown), 0) << "the title of HELP.SCR";
        EXPECT_TRUE(KeysPressed()) << "the key is left waiting";
        GetKey();
    }
    ScratchDir empty;
    InFolder in(empty.path());
    queue(' ', 0x39);
    GameHelp();
    const Word shown = PageFlag ? PAGE_B_ROW : PAGE_A_ROW;
    EXPECT_GT(count_colour(255, 0, 92, 320, 108, shown), 0) << "HELP.SCR NOT FOUND";
    EXPECT_EQ(pc::inspect::dac(255)[0], 63) << "in the game palette";
}

TEST_F(Shell, DebugDisplayShowsSixLinesInTheLineHeightOfGameFont) {
    queue(' ', 0x39);  // ends the display at once
    CheatMode = true;
    GameCommand('D', 0);
    ASSERT_EQ(LineHeight(), 16);
    // The page just shown (page A or B) holds white text in rows 0..95 only.
    const Word shown = PageFlag ? PAGE_B_ROW : PAGE_A_ROW;
    for (int line = 0; line < 6; ++line)
        EXPECT_GT(count_colour(255, 0, line * 16, 160, line * 16 + 16, shown), 0) << line;
    EXPECT_EQ(count_colour(255, 0, 96, 320, 200, shown), 0);
}

TEST_F(Shell, EscDuringPlayEndsTheGameWithNoBonus) {
    InFolder in(art_dir());
    start_game();
    queue(27, 1);
    // PlayLevel answers true even when Esc ends the game; false is its answer when an enemy
    // picture is missing. That the game is over shows in PlyLives being 0.
    ASSERT_TRUE(PlayLevel());
    EXPECT_EQ(PlyLives, 0);
    EXPECT_EQ(PlyScore, 0);
    EXPECT_EQ(Level, 1);
}

TEST_F(Shell, LevelWarpGivesTheBonusForTheRemainingEnergy) {
    InFolder in(art_dir());
    start_game();
    // F10 and J typed just after the refill (131 retraces, 1.87 s), before
    // the bar loses its first unit.
    constexpr int64_t MS = 1'000'000;
    const struct {
        uint8_t scan, ch;
        int64_t at_ms;
    } keys[] = {{SCAN_F10, 0, 2000}, {0x24, 'j', 2100}};
    for (const auto& k : keys)
        for (bool down : {true, false}) {
            pc::HostEvent ev;
            ev.type = pc::HostEvent::Type::Key;
            ev.scancode = k.scan;
            ev.ch = k.ch;
            ev.pressed = down;
            host_->push_event(ev, pc::now_ns() + (k.at_ms + (down ? 0 : 50)) * MS);
        }
    ASSERT_TRUE(PlayLevel());
    EXPECT_EQ(Level, 1);
    EXPECT_EQ(PlyLives, START_LIVES);
    EXPECT_EQ(PlyScore, (ENERGY_FULL / 3 + 1) * (1 / 2 + 1));
}

TEST_F(Shell, EveryThirdLevelGivesALifeAndMoreEnemyShots) {
    InFolder in(art_dir());
    start_game();
    // Set one below the level to be played, as PlayLevel counts up first. The second round goes
    // from 29 to 30, with the lives set again because Esc left 0.
    Level = 2;
    queue(27, 1);
    ASSERT_TRUE(PlayLevel());
    EXPECT_EQ(Level, 3);
    EXPECT_EQ(MaxEnmShot, 2);
    EXPECT_EQ(PlyLives, 0) << "Esc";
    Level = 29;
    PlyLives = 1;
    queue(27, 1);
    ASSERT_TRUE(PlayLevel());
    EXPECT_EQ(MaxEnmShot, 7);
}

TEST_F(Shell, MissingEnemyFrameEndsTheGameWithAMessageInsteadOfDrawing) {
    ScratchDir dir;
    // With PLAYER.PBM in the folder start_game succeeds, so the missing pictures are first met
    // inside PlayLevel.
    fs::copy_file(art_dir() / "PLAYER.PBM", dir.path() / "PLAYER.PBM");
    InFolder in(dir.path());
    start_game();
    queue(' ', 0x39);  // the key that dismisses the message
    EXPECT_FALSE(PlayLevel());
    const Word shown = PageFlag ? PAGE_B_ROW : PAGE_A_ROW;
    EXPECT_GT(count_colour(255, 0, 92, 320, 108, shown), 0);
}

TEST_F(Shell, SecondGameDoesNotOpenTheMasterAgainNorSayAnything) {
    ScratchDir dir;
    fs::copy_file(fs::path(PLANOR_BIN_DIR) / "BLIXOR97.DAT", dir.path() / "BLIXOR97.DAT");
    InFolder in(dir.path());
    std::istringstream none;
    std::ostringstream said;
    pc::console_set_streams(&none, &said);
    CheckMasterFile();
    EXPECT_TRUE(GameMasterOpen());
    // Deleting the file between the calls proves that the second does not open it again. Once the
    // master is closed, the third call has to look for the file and reports the error.
    fs::remove(dir.path() / "BLIXOR97.DAT");
    CheckMasterFile();
    EXPECT_TRUE(GameMasterOpen());
    EXPECT_EQ(said.str(), "");
    EXPECT_GT(GetFileSize("SAUCER1.PBM"), 0) << "read from the master, not the disk";
    CloseGameMaster();
    CheckMasterFile();
    // The streams are locals, so the console lets go of them before they are destroyed.
    pc::console_set_streams(nullptr, nullptr);
    EXPECT_FALSE(GameMasterOpen());
    EXPECT_NE(said.str().find("Error: BLIXOR97.DAT data file damaged or not found."), std::string::npos);
}

// A headless host that keeps every switch of the mouse capture.
class CaptureHost : public pc::HeadlessHost {
public:
    explicit CaptureHost(std::vector<bool>& calls) : calls_(calls) {}
    bool set_mouse_captured(bool on) override {
        calls_.push_back(on);
        return true;
    }

private:
    std::vector<bool>& calls_;
};

TEST_F(Shell, AGameCapturesTheMouseAndLetsItGoAtItsEnd) {
    std::vector<bool> calls;
    pc::set_host(std::make_unique<CaptureHost>(calls));
    ScratchDir empty;  // no ship: the game says so and ends before the scores
    InFolder in(empty.path());
    std::istringstream none;
    std::ostringstream said;
    pc::console_set_streams(&none, &said);
    queue(' ', 0x39);  // the key that dismisses the message
    PlayGame();
    pc::console_set_streams(nullptr, nullptr);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

}  // namespace
