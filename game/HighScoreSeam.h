// The end of a game: shows the final score until a key is pressed.
#pragma once

void HighScores();
