/*
 * Shows the final score over moving stars until a key is waiting, then reads that key. FlipPages
 * clears the page it makes active, so both texts are drawn again on each pass.
 */
#include "HighScoreSeam.h"

#include "GameShell.h"
#include "GameState.h"
#include "Stars.h"
#include "X_Keys.h"
#include "X_Text.h"

namespace {
constexpr Integer GAME_OVER_ROW = 72;
constexpr Integer SCORE_ROW = 112;
constexpr Byte GAME_OVER_COLOUR = 40;
constexpr Byte SCORE_COLOUR = 255;
}  // namespace

void HighScores() {
    ParkStars();
    FlipPages();
    while (!KeysPressed()) {
        MoveStars();
        OutText(0, GAME_OVER_ROW, GAME_OVER_COLOUR, CenterPad("GAME OVER", SCREEN_W));
        OutText(0, SCORE_ROW, SCORE_COLOUR, CenterPad("YOUR SCORE: " + IntStr(PlyScore), SCREEN_W));
        FlipPages();
    }
    GetKey();
}
