// The player: the ship, its single shot, the status bar, the refill and
// bonus animations, the loss of a life, and the game's own mouse access
// (each one int 33h call).
//
// The ship sits on the row above the status bar (its lowest row is 173) and
// moves only sideways: with the mouse (the driver keeps x within 0 ..
// 320 - PlyWidth) or, with UseKeyboard, by 5 pixels a frame while an arrow
// key is held. The shot flies 9 pixels a frame; while no shot flies it is
// parked at the ship's nose, where the enemies' shot test still sees it.
//
// Invariants:
//  - from PlayerInit on, PlyYCoord + PlyHeight is SHIP_BOTTOM_LIMIT;
//  - PlyShot.Active only while a shot flies;
//  - when a refill or a bonus count ends, the speaker is off, KeyDiscard is
//    false and no key typed meanwhile is left waiting; after a lost life
//    the speaker is off too.
#pragma once
#include <cstdint>

#include "GameRes.h"

inline Sprite PlayerBitmap;

constexpr const char* PLAYER_FILE = "PLAYER.PBM";

// Mouse driver calls.
struct MouseReading {
    uint16_t buttons = 0;
    int16_t x = 0;
    int16_t y = 0;
};
// Function 00h: whether a driver answers.
bool MouseReset();
// Function 03h.
MouseReading MouseState();
// Function 07h with the smaller bound as minimum.
void MouseXRange(int16_t a, int16_t b);
// Function 0Fh: h and v mickeys per 8 pixels.
void MouseRatio(int16_t h, int16_t v);

// Loads the ship and starts the player of a new game; false (nothing
// loaded) when PLAYER.PBM is missing.
bool PlayerInit();
// Releases the ship.
void PlayerDone();
// One frame: steer, draw the ship, move or fire the shot.
void PlayerUpdate();
// The status bar: frame lines, life marks, energy bar, score.
void StatusBar();
// The energy refill at a level start and after a lost life.
void LevelStart();
// The bonus count after a cleared wave.
void LevelBonus();
// The end of a frame in which the ship was hit.
void PlayerDeath();
// Colour of the player's shot.
constexpr uint8_t PLAYER_SHOT_COLOUR = 10;
