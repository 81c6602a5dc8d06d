// Player: the mouse calls, the ship and its shot, the status bar and the animations.
#include "Player.h"

#include <cmath>
#include <string>

#include "GameSound.h"
#include "GameState.h"
#include "Pages.h"
#include "Planor.h"
#include "Stars.h"
#include "Waves.h"
#include "X_Bitmap.h"
#include "X_KeyState.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/cpu.h"
#include "platform/devices/mouse_driver.h"

namespace {

constexpr Integer KEY_STEP = 5;
constexpr Integer SHOT_SPEED = 9;
constexpr Integer SHOT_TONE_FROM = 50;  // rows above this sound
constexpr uint16_t SHOT_TONE_OFFSET = 60;
constexpr Integer PARKED_BELOW_NOSE = 2;

// Status bar rows and colours.
constexpr Word BAR_LINES[6] = {173, 174, 175, 197, 198, 199};
constexpr Byte BAR_COLOURS[6] = {12, 14, 12, 12, 14, 12};
constexpr Integer TEXT_ROW = 177;
constexpr Byte LIVES_COLOUR = 40;
constexpr Byte SCORE_COLOUR = 255;
constexpr int MAX_LIFE_MARKS = 11;
constexpr const char* LIFE_MARK = "#";
constexpr Word ENERGY_ROWS[3] = {184, 185, 186};
constexpr Byte ENERGY_COLOURS[3] = {22, 24, 22};

// Animations.
constexpr int REFILL_STEPS = 64;  // j = 0..64, energy 5j
constexpr Integer REFILL_UNIT = 5;
constexpr uint16_t REFILL_TONE = 100;
constexpr int BONUS_UNIT = 3;
constexpr double BONUS_SWING_HZ = 30, BONUS_PERIOD = 3;
constexpr uint16_t BONUS_TONE = 100;
constexpr uint16_t DEATH_TONE = 700;

// AX selects the driver function and comes back as the signed result; callers that need the other
// registers get them all through `out`.
int16_t mouse_call(uint16_t fn, uint16_t cx = 0, uint16_t dx = 0, pc::Regs* out = nullptr) {
    pc::Regs r;
    r.ax = fn;
    r.cx = cx;
    r.dx = dx;
    pc::intr(pc::INT_MOUSE, r);
    if (out) *out = r;
    return int16_t(r.ax);
}

Integer half_width() { return Integer(PlyWidth / 2); }

// The end of a refill or a bonus count: the handler drops keys typed
// meanwhile one per keyboard interrupt, but a key typed while the ship faded
// out (before the refill began) and a character that came without an
// interrupt would still be waiting and act as commands. None of them may.
void drop_typed_keys() {
    FlushKeys();
    KeyDiscard = false;
}

void draw_shot() {
    Line(Word(PlyShot.X), Word(PlyShot.Y), Word(PlyShot.X), Word(PlyShot.Y + SHOT_LENGTH), PLAYER_SHOT_COLOUR);
}

}  // namespace

bool MouseReset() { return mouse_call(pc::mouse_fn::RESET) != 0; }

MouseReading MouseState() {
    pc::Regs r;
    mouse_call(pc::mouse_fn::GET_STATE, 0, 0, &r);
    return {r.bx, int16_t(r.cx), int16_t(r.dx)};
}

void MouseXRange(int16_t a, int16_t b) {
    mouse_call(pc::mouse_fn::X_RANGE, uint16_t(std::min(a, b)), uint16_t(std::max(a, b)));
}

void MouseRatio(int16_t h, int16_t v) { mouse_call(pc::mouse_fn::RATIO, uint16_t(h), uint16_t(v)); }

bool PlayerInit() {
    // The sprite comes first because the start row and the mouse range are worked out from its
    // size: a ship 24 wide gets x from 0 to 296. A missing file returns before lives, score and
    // shot are touched.
    PlayerBitmap = LoadSprite(PLAYER_FILE);
    if (PlayerBitmap.empty()) return false;
    SpriteDim(PlayerBitmap, PlyWidth, PlyHeight);
    PlyXCoord = START_X;
    PlyYCoord = Integer(SHIP_BOTTOM_LIMIT - PlyHeight);
    PlyLives = START_LIVES;
    PlyHit = false;
    PlyShot.Active = false;
    PlyScore = 0;
    MouseXRange(0, Integer(SCREEN_W - PlyWidth));
    return true;
}

void PlayerDone() { Sprite().swap(PlayerBitmap); }

void PlayerUpdate() {
    // Read in keyboard mode too, because a mouse button fires there as well.
    const MouseReading m = MouseState();
    if (UseKeyboard) {
        // The limit is tested before the step, so x can pass it by up to 4 pixels: from 3, a step
        // left ends at -2. The clipping draw below copes with that.
        if (KeyDown[KEY_LEFT] && PlyXCoord > 0) PlyXCoord = Integer(PlyXCoord - KEY_STEP);
        if (KeyDown[KEY_RIGHT] && PlyXCoord < Integer(SCREEN_W) - PlyWidth)
            PlyXCoord = Integer(PlyXCoord + KEY_STEP);
    } else {
        PlyXCoord = m.x;
    }
    PutPBMMaskedClip(PlyXCoord, PlyYCoord, PlayerBitmap);
    if (PlyShot.Active) {
        if (FollowMode) PlyShot.X = Integer(PlyXCoord + half_width());
        PlyShot.Y = Integer(PlyShot.Y - SHOT_SPEED);
        if (PlyShot.Y > SHOT_VISIBLE_FROM) draw_shot();
        // The tone falls as the shot climbs, from 210 at row 150 to 111 at row 51; higher up the
        // shot is silent.
        if (PlyShot.Y > SHOT_TONE_FROM && SoundOn)
            SpeakerTone(uint16_t(PlyShot.Y + SHOT_TONE_OFFSET));
        else
            SpeakerOff();
        // At exactly -5 the shot is neither drawn nor ended; the next step takes it to -14 and
        // ends it.
        if (PlyShot.Y < SHOT_VISIBLE_FROM) {
            PlyShot.Active = false;
            SpeakerOff();
        }
    } else if (m.buttons != 0 || KeyDown[KEY_CTRL]) {
        PlyShot = {true, Integer(PlyXCoord + half_width()), PlyYCoord};
        draw_shot();
        Explosion.Counter = 0;
    } else {
        PlyShot.X = Integer(PlyXCoord + half_width());
        PlyShot.Y = Integer(PlyYCoord + PARKED_BELOW_NOSE);
    }
}

void StatusBar() {
    const std::string marks(size_t(std::min<int>(PlyLives, MAX_LIFE_MARKS)), LIFE_MARK[0]);
    for (size_t i = 0; i < std::size(BAR_LINES); ++i)
        Line(0, BAR_LINES[i], SCREEN_W - 1, BAR_LINES[i], BAR_COLOURS[i]);
    OutText(0, TEXT_ROW, LIVES_COLOUR, CenterPad(marks, SCREEN_W));
    for (size_t i = 0; i < std::size(ENERGY_ROWS); ++i)
        Line(0, ENERGY_ROWS[i], Word(PlyEnergy), ENERGY_ROWS[i], ENERGY_COLOURS[i]);
    OutText(0, TEXT_ROW, SCORE_COLOUR, CenterPad(IntStr(PlyScore), SCREEN_W));
}

void LevelStart() {
    KeyDiscard = true;
    ParkStars();
    FlipPages();
    for (int j = 0; j <= REFILL_STEPS; ++j) {
        PlyEnergy = Integer(REFILL_UNIT * j);
        MoveStars();
        PlayerUpdate();
        StatusBar();
        if (SoundOn) SpeakerTone(uint16_t(j + REFILL_TONE));
        FlipPages();
        WaitRetrace();
    }
    SpeakerOff();
    drop_typed_keys();
}

void LevelBonus() {
    KeyDiscard = true;
    for (int i = PlyEnergy / BONUS_UNIT; i >= 0; --i) {
        MoveStars();
        PlayerUpdate();
        StatusBar();
        if (SoundOn)
            SpeakerTone(uint16_t(int(std::trunc(std::cos(i / BONUS_PERIOD) * BONUS_SWING_HZ)) + BONUS_TONE));
        PlyScore += Level / 2 + 1;
        PlyEnergy = Integer(BONUS_UNIT * i);
        FlipPages();
        WaitRetrace();
    }
    SpeakerOff();
    drop_typed_keys();
}

void PlayerDeath() {
    if (SoundOn) SpeakerTone(DEATH_TONE);
    WaitRetrace();
    FadeOut(GamePalette.data());
    x_clear_vram();
    SetPalette(GamePalette.data(), PAL_ENTRIES, 0, false);
    SpeakerOff();
    // The screen is wiped: a pause or a hold asked for in this frame would
    // wait over a page without its message, so it goes the way of the keys
    // typed during the refill.
    PauseState = PAUSE_NONE;
    if (PlyLives > 0) --PlyLives;
    WaveReset(Byte(Level % WAVE_TYPES));
    if (PlyLives > 0) LevelStart();
    PlyHit = false;
}
