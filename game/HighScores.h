// High scores at the end of a game: the name entry after a game that makes
// the table, the cheater notice, and the table display with the moving
// stars (the table itself is HiScoreTable.h).
//
// Invariants: a game in which the cheats were used never enters its score;
// HighScores returns with the game font registered again (the table's font
// lasts only for the display).
#pragma once
#include "HiScoreTable.h"

// The end of every game: ranks PlyScore, takes the name (or shows the
// cheater notice when Cheated), writes the table and shows it with the
// player's score until a key is pressed (the key is read).
void HighScores();
