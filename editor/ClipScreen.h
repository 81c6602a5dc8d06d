// ClipScreen: the clipboard's full screen: buttons for Load, Save,
// Directory, Kill and Get, one button per entry, the current entry drawn
// below them, and a message line at the bottom.
//
// Invariants:
//  - the screen's buttons are 100 to 104 and 111 upwards (entry n is button
//    n + 110); all of them are gone when ClipScreen returns;
//  - entries are shown to the user as their number minus 1;
//  - the mouse cursor is hidden while the screen draws.
#pragma once
#include <span>
#include <string>

#include "X_Const.h"

// Makes entry n current and shows it (or says it has none).
void ClipShow(Word n);
// The screen's message line.
void ClipMessage(const std::string& s);
// Runs the screen; true when the user chose an entry, which is then in dest
// as a BM with its true width in width.
bool ClipScreen(std::span<uint8_t> dest, Byte& width);
