// The game's state: module-level variables, one instance for the run, read
// and written by the shell, the waves and the player. Names follow the labels
// of the debug display. Options (SoundOn .. CDTrack) keep their values from
// one game to the next; the per-game values are set by PlayGame and
// PlayerInit, the per-level ones by the level loop.
#pragma once
#include <array>
#include <cstdint>

#include "X_Const.h"

// --- screen layout of the play pages ---
constexpr Word SCREEN_W = 320;
constexpr Word SCREEN_H = 200;
constexpr Word PAGE_A_ROW = 20;   // rows 0..19 above it catch shots drawn above the screen
constexpr Word PAGE_B_ROW = 360;  // and the rows between the pages those below
constexpr Byte GAME_MODE = 0;     // Mode X 320 x 200

// --- per game and per level ---
inline Byte Level = 0;       // wave type is Level mod 10
inline Byte NumEnemy = 0;    // enemies of the wave not yet destroyed
inline Byte MaxEnmShot = 1;  // Level div 3 + 1, at most MAX_ENEMY_SHOTS
inline Byte PlyLives = 0;
inline LongInt PlyScore = 0;
inline Integer PlyEnergy = 0;  // 0..ENERGY_FULL
inline bool PlyHit = false;    // any collision with the ship this frame
inline Integer PlyXCoord = 160;
inline Integer PlyYCoord = 0;
inline Integer PlyWidth = 0;
inline Integer PlyHeight = 0;

struct Shot {
    bool Active = false;
    Integer X = 0;
    Integer Y = 0;  // top of the 6-pixel line and the collision point
};
inline Shot PlyShot;

inline Byte EnergyTick = 0;  // frames since the last energy decrement, 0..ENERGY_TICK_FRAMES
inline Byte FrameCount = 0;  // 0..2
inline Byte EnmFrame = 0;    // which of the three enemy frames is drawn
inline bool PageFlag = false;
inline Byte PauseState = 0;  // PAUSE_NONE, PAUSE_REQUESTED, PAUSE_HOLD

// --- options and cheats ---
inline bool SoundOn = true;
inline bool VoiceOn = true;
inline bool StarsOn = true;
inline bool TurboOn = false;
inline bool UseKeyboard = false;
inline Integer MouseSpeed = 5;
inline bool CheatMode = false;
inline bool Cheated = false;
inline bool FollowMode = false;
inline bool CDPlaying = false;
inline Byte CDTrack = 2;

// The palette of all play screens (PALETTE.SCR), loaded at program start.
inline std::array<Byte, 768> GamePalette{};

constexpr Byte START_LIVES = 5;
constexpr Integer START_X = 160;
constexpr Integer ENERGY_FULL = 320;
constexpr Byte ENERGY_TICK_FRAMES = 20;  // one unit lost every 21 frames
constexpr Byte MAX_ENEMY_SHOTS = 7;
constexpr Byte WAVE_TYPES = 10;
constexpr Byte ENEMY_FRAMES = 3;
constexpr Integer SHIP_BOTTOM_LIMIT = 174;  // the ship's lowest row is 173

constexpr Byte PAUSE_NONE = 0;
constexpr Byte PAUSE_REQUESTED = 1;
constexpr Byte PAUSE_HOLD = 2;

constexpr Integer MOUSE_SPEED_MIN = 1;
constexpr Integer MOUSE_SPEED_MAX = 30;
constexpr Integer MOUSE_RATIO_V = 10;

// Points for one enemy destroyed at the current level.
inline LongInt EnemyPoints() { return 2 * LongInt(Level) + 10; }
