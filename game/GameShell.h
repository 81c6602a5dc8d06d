// The game's frame: one game with its level loop and frame loop, the two
// flipped pages, the keyboard commands during play, the help screen and the
// cheat-mode variable display.
//
// Pages: page A starts at row 20 of video memory, page B at row 360; every
// frame is drawn into the page that is not shown. A frame lasts two vertical
// retraces (FlipPages waits for one, the end of the frame for the next), one
// in turbo mode: 35 or 70 frames per second at the 70 Hz of mode 0.
#pragma once
#include <cstdint>
#include <string>

// Shows the page drawn last, makes the other one active, clears it and sets
// the clip window to the whole page.
void FlipPages();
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
