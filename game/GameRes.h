// The game's resources: screens (SCR), sprites (PBM) and the master file
// BLIXOR97.DAT. Every loader opens names through X_FileIO, so once the
// master is open a name found in its directory is read from it and every
// other name from the disk; PALETTE.SCR is read before the master is opened.
//
// A sprite is kept with the size of the file it came from, so a damaged one
// (a header promising more bytes than the file holds) draws nothing and is
// never read past its end.
//
// Invariants:
//  - GameMasterOpen() holds from an OpenGameMaster that succeeded to
//    CloseGameMaster; an open that fails leaves nothing open;
//  - a Sprite is the whole file it was read from, or empty;
//  - LoadScreen's palette is always PALETTE_BYTES long.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "X_Bitmap.h"
#include "X_Const.h"

constexpr const char* MASTER_FILE = "BLIXOR97.DAT";

using Sprite = std::vector<uint8_t>;  // a PBM block, empty when not loaded

// Opens BLIXOR97.DAT unless a master is already open; false when it cannot
// be opened or its directory is damaged (then nothing is open).
bool OpenGameMaster();
// Closes the master file (tests; the game keeps it open for the run).
void CloseGameMaster();
// Whether a master file is open.
bool GameMasterOpen();

// Draws the SCR screen `name` into the active page and returns its palette
// (768 bytes). A missing or unusable screen leaves the page as it was and
// the palette all zero; `found` tells which.
std::vector<uint8_t> LoadScreen(const std::string& name, bool* found = nullptr);

// Reads a sprite file whole; empty when the file does not exist.
Sprite LoadSprite(const std::string& name);
// Width and height of a sprite (0, 0 for one too short for its header).
void SpriteDim(const Sprite& s, Integer& width, Integer& height);
