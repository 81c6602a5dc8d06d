// Enemy waves: ten types of formation, chosen by Level mod 10, that share
// one drawing and collision routine (EnemyHit) and one pool of enemy shots.
//
// A formation's enemies are placed from GroupPos every frame (per enemy only
// an alive byte is kept); enemies crossing the right edge are drawn a second
// time 320 pixels to the left. ALIEN (type 6) is twenty independent aliens
// with their own positions.
//
// Invariants: EnmShotCount is the number of active slots among 1..7; only
// slots 1..MaxEnmShot are used. Between WaveInit and WaveFree the alive table
// has the size of the type's table and all three frames are loaded.
// GroupDir and GroupStep belong to no wave: a type that does not set them
// starts with what the previous wave left.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "GameRes.h"
#include "GameState.h"

enum WaveType : Byte {
    WAVE_CPU = 0,
    WAVE_SAUCER = 1,
    WAVE_YELLOW = 2,
    WAVE_DONUT = 3,
    WAVE_WHAT = 4,
    WAVE_TIE = 5,
    WAVE_ALIEN = 6,
    WAVE_TRI = 7,
    WAVE_GHOST = 8,
    WAVE_PINAPPL = 9,
};

// The bitmap name stem of each type (frames are NAME1.PBM .. NAME3.PBM).
extern const std::array<const char*, WAVE_TYPES> WAVE_NAMES;

struct GroupPosition {
    Integer X = 0;
    Integer Y = 0;
};
inline GroupPosition GroupPos;
inline bool GroupDir = false;  // right for horizontal movers, down when bobbing
inline Byte GroupStep = 0;

inline std::vector<Byte> EnmAlive;  // the alive table of a formation

struct Alien {
    Integer x = 0;
    Integer y = 0;
    Byte alive = 0;
};
constexpr int ALIEN_COUNT = 20;
inline std::array<Alien, ALIEN_COUNT> Aliens{};

inline std::array<Sprite, ENEMY_FRAMES> EnmBitmaps;
inline Integer EnmWidth = 0;
inline Integer EnmHeight = 0;

inline std::array<Shot, MAX_ENEMY_SHOTS + 1> EnmShots{};  // slots 1..7; 0 unused
inline Byte EnmShotCount = 0;

constexpr Byte ENEMY_SHOT_COLOUR = 190;

// Whether left <= px <= right and top <= py <= bottom.
inline bool InRect(Integer px, Integer py, Integer left, Integer top, Integer right, Integer bottom) {
    return left <= px && px <= right && top <= py && py <= bottom;
}

// Loads the type's frames and starts its formation; false when a frame is
// missing (then `missing` names it and nothing is left allocated).
bool WaveInit(Byte type, std::string* missing = nullptr);
// One frame: draws, tests and moves the wave and the enemy shots.
void WaveMove(Byte type);
// After a lost life: formation back to its start, enemy shots cleared.
void WaveReset(Byte type);
// Releases the alive table and the frames.
void WaveFree(Byte type);

// Draws one enemy at (x, y) and tests it against the shot and the ship;
// returns whether it still lives.
bool EnemyHit(Integer x, Integer y);
void SpawnEnmShot(Integer x, Integer y);
void MoveEnmShots();
void ClearEnmShots();

// Loads NAME1..3.PBM; false (frames freed) when one is missing.
bool LoadEnmBitmaps(const std::string& name, std::string* missing = nullptr);
void FreeEnmBitmaps();

// Position of formation enemy (c, r) of a type (not ALIEN) at GroupPos.
void EnemyPlace(Byte type, int c, int r, Integer& x, Integer& y);
