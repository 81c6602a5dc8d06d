// The game's frame: one game with its level loop and frame loop, the
// keyboard commands during play, the help screen and the cheat-mode variable
// display (the pages it flips are Pages.h).
//
// Invariants:
//  - a key read during play acts once, in the frame that reads it;
//  - a pause or a hold asked for in a frame is served at the start of the
//    next one and cleared there (a hit in between drops it);
//  - a screen that waits for a key (help, debug display, pause) silences the
//    speaker first;
//  - PlayGame leaves play (before the scores) with the key handler removed,
//    the mouse let go and the speaker off.
#pragma once
#include <cstdint>
#include <string>

// Draws `text` centred at row 92 in colour 255 on the page being drawn.
void GameMessage(const std::string& text);
// F1: the help screen until a key is waiting (the key is left waiting); a
// missing HELP.SCR is said on a page in the game palette.
void GameHelp();
// D in cheat mode: six variables until a key is waiting (left waiting).
void ShowDebug();

// Acts on one key read during play: ch is the upper-cased character, or 0
// for an extended key with its scan code in `scan`.
void GameCommand(uint8_t ch, uint8_t scan);

// One frame of play, in the order of the frame loop.
void GameFrame();

// Opens BLIXOR97.DAT unless a master is open; when it cannot, text mode and
// the two lines saying so (the game goes on with files from the disk).
void CheckMasterFile();

// One level: wave start, refill, frames until the wave is cleared or the
// lives are gone, bonus, wave released. False when the wave could not start
// (a frame is missing; the message was shown).
bool PlayLevel();

// One game from the master-file check to the end screen; without
// PLAYER.PBM it says so and returns before the end screen.
void PlayGame();

// The messages of the commands.
constexpr const char* MSG_PAUSED = "PAUSED!!";
constexpr int HOLD_RETRACES = 31;  // a held message stays this long
