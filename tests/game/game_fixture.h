// Shared set-up of the game's tests: a fresh headless machine in the game's
// mode, the game state at its start values, solid test sprites, host key
// input, and reading the page being drawn back from video memory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "GameRes.h"
#include "GameShell.h"
#include "GameSound.h"
#include "GameState.h"
#include "Pages.h"
#include "Planor.h"
#include "Player.h"
#include "Stars.h"
#include "Waves.h"
#include "X_FileIO.h"
#include "e2e/program_runner.h"
#include "X_KeyState.h"
#include "X_Text.h"
#include "GameFonts.h"
#include "platform/devices/keyboard.h"
#include "platform/host/host_headless.h"
#include "platform/input_fixture.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/dos/runtime.h"

namespace game_test {

namespace fs = std::filesystem;

// The art the build made (sprites, HELP.SCR, PALETTE.SCR).
inline fs::path art_dir() { return fs::path(PLANOR_BIN_DIR) / "../assets/blixor97/art"; }

// A PBM of w x h pixels (w a multiple of 4), every pixel `colour`.
inline Sprite solid_pbm(int w, int h, uint8_t colour) {
    Sprite s = {uint8_t(w / 4), uint8_t(h)};
    s.resize(2 + size_t(w) * size_t(h), colour);
    return s;
}

// Pixel (x, y) of the page that starts at row `page_row` of video memory.
inline uint8_t page_pixel(int x, int y, Word page_row = PAGE_A_ROW) {
    return pc::inspect::plane_byte(x & 3, uint16_t(page_row * 80 + y * 80 + (x >> 2)));
}

// Pixels of the page in [x0, x1) x [y0, y1) that have colour c.
inline int count_colour(uint8_t c, int x0, int y0, int x1, int y1, Word page_row = PAGE_A_ROW) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += page_pixel(x, y, page_row) == c;
    return n;
}

class GameTest : public InputMachine {
protected:
    void SetUp() override {
        InputMachine::SetUp();
        pc::set_random_seed(1);
        x_set_mode(GAME_MODE, SCREEN_W);
        InitFonts();
        RegisterFont(GameFont().data(), GameFont().size());
        SetFont(2);
        reset_state();
        // Drawing goes to page A, as after an odd number of flips.
        PageFlag = true;
        x_set_activ_start_addr(0, PAGE_A_ROW);
        x_set_clip_rect(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    }
    void TearDown() override {
        RemoveKeyHandler();
        WaveFree(0);
        PlayerDone();
        InputMachine::TearDown();
    }

    static void reset_state() {
        Level = 1;
        NumEnemy = 0;
        MaxEnmShot = 1;
        PlyLives = START_LIVES;
        PlyScore = 0;
        PlyEnergy = ENERGY_FULL;
        PlyHit = false;
        PlyShot = {};
        EnergyTick = 0;
        FrameCount = EnmFrame = 0;
        PauseState = PAUSE_NONE;
        SoundOn = StarsOn = true;
        VoiceOn = false;  // speech is real: it would need the RAW files beside the test
        TurboOn = UseKeyboard = CheatMode = Cheated = FollowMode = CDPlaying = false;
        MouseSpeed = 5;
        CDTrack = 2;
        GroupPos = {};
        GroupDir = false;
        GroupStep = 0;
        EnmShots = {};
        EnmShotCount = 0;
        Explosion = {};
        KeyDown.fill(0);
        KeyDiscard = false;
        ParkStars();
        StarsOn = false;  // tests look at the sprites, not at random stars
    }

    // The ship of the tests: 28 x 16, colour 77, on the row above the bar.
    void give_ship(Integer x = 160) {
        PlayerBitmap = solid_pbm(SHIP_W, SHIP_H, SHIP_COLOUR);
        PlyWidth = SHIP_W;
        PlyHeight = SHIP_H;
        PlyXCoord = x;
        PlyYCoord = Integer(SHIP_BOTTOM_LIMIT - SHIP_H);
    }
    // Enemies of w x h in colour 99, all three frames alike.
    void give_enemies(int w = 24, int h = 16) {
        for (Sprite& s : EnmBitmaps) s = solid_pbm(w, h, ENEMY_COLOUR);
        EnmWidth = Integer(w);
        EnmHeight = Integer(h);
    }

    // A key pressed and let go at once; the character comes before the
    // extended flag here, as the game's tests mostly type characters.
    void tap(uint8_t scan, uint8_t ch = 0, bool extended = false) {
        key(scan, true, extended, ch);
        key(scan, false, extended, ch);
    }

    static constexpr int SHIP_W = 28, SHIP_H = 16;
    static constexpr uint8_t SHIP_COLOUR = 77, ENEMY_COLOUR = 99;
};

using ScratchDir = e2e::ScratchDir;

// Runs the test body with the current folder set to dir.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

}  // namespace game_test
