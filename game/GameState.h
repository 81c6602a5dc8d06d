// The game's state: module-level variables, one instance for the run. Names
// follow the labels of the debug display. Options (SoundOn .. CDTrack) keep
// their values from one game to the next; the per-game values are set by
// PlayGame and PlayerInit, the per-level ones by the level loop. Beside each
// variable: the files that may change it (tests set any of them).
//
// Invariants:
//  - 0 <= PlyEnergy <= ENERGY_FULL and 0 <= EnergyTick <= ENERGY_TICK_FRAMES;
//  - 1 <= MaxEnmShot <= MAX_ENEMY_SHOTS, and MOUSE_SPEED_MIN <= MouseSpeed
//    <= MOUSE_SPEED_MAX;
//  - FrameCount and EnmFrame are below ENEMY_FRAMES; PauseState is one of
//    PAUSE_NONE, PAUSE_REQUESTED, PAUSE_HOLD;
//  - Cheated stays set from the first F10 of a game to its end.
#pragma once
#include <array>
#include <cstdint>

#include "X_Const.h"

// --- screen layout of the play pages ---
constexpr Word SCREEN_W = 320;
constexpr Word SCREEN_H = 200;
constexpr Byte GAME_MODE = 0;  // Mode X 320 x 200

// --- the game's rules ---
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
constexpr Integer MOUSE_SPEED_START = 5;
constexpr Integer MOUSE_RATIO_V = 10;
constexpr Byte CD_START_TRACK = 2;  // what a run's first comma or full stop plays

// --- per game and per level ---
inline Byte Level = 0;         // GameShell; wave type is Level mod 10
inline Byte NumEnemy = 0;      // Waves, GameShell (level warp); enemies not yet destroyed
inline Byte MaxEnmShot = 1;    // GameShell; Level div 3 + 1, at most MAX_ENEMY_SHOTS
inline Byte PlyLives = 0;      // Player, GameShell
inline LongInt PlyScore = 0;   // Player, Waves
inline Integer PlyEnergy = 0;  // Player, GameShell; 0..ENERGY_FULL
inline bool PlyHit = false;    // Player, Waves, GameShell; any collision with the ship this frame
inline Integer PlyXCoord = START_X;  // Player
inline Integer PlyYCoord = 0;        // Player
inline Integer PlyWidth = 0;         // Player
inline Integer PlyHeight = 0;        // Player

struct Shot {
    bool Active = false;
    Integer X = 0;
    Integer Y = 0;  // top of the 6-pixel line and the collision point
};
// A shot is drawn from Y to Y + SHOT_LENGTH, and only while Y >
// SHOT_VISIBLE_FROM (higher up the whole line is above the page).
constexpr Integer SHOT_LENGTH = 5;
constexpr Integer SHOT_VISIBLE_FROM = -5;
inline Shot PlyShot;  // Player, Waves (a hit ends it)

inline Byte EnergyTick = 0;  // GameShell; frames since the last energy decrement
inline Byte FrameCount = 0;  // GameShell
inline Byte EnmFrame = 0;    // GameShell; which of the three enemy frames is drawn
inline Byte PauseState = PAUSE_NONE;  // GameShell, Player (a hit drops it)

// --- options and cheats: start values from blixor97, changes by the keys in GameShell ---
inline bool SoundOn = true;     // blixor97, GameShell
inline bool VoiceOn = true;     // blixor97, GameShell
inline bool StarsOn = true;     // blixor97, GameShell
inline bool TurboOn = false;    // blixor97, GameShell
inline bool UseKeyboard = false;  // blixor97, GameShell
inline Integer MouseSpeed = MOUSE_SPEED_START;  // blixor97, GameShell
inline bool CheatMode = false;  // blixor97, GameShell
inline bool Cheated = false;    // GameShell
inline bool FollowMode = false; // blixor97, GameShell
inline bool CDPlaying = false;  // blixor97, GameShell
inline Byte CDTrack = CD_START_TRACK;  // blixor97, GameShell

// The palette of all play screens (PALETTE.SCR), loaded at program start.
inline std::array<Byte, 768> GamePalette{};  // blixor97

// Points for one enemy destroyed at the current level.
inline LongInt EnemyPoints() { return 2 * LongInt(Level) + 10; }
