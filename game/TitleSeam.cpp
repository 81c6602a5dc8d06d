/*
 * Shows a still title with the game palette and reads keys until Enter or Esc, which it returns.
 */
#include "TitleSeam.h"

#include "GameState.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"

namespace {
constexpr char ENTER = 13, ESC = 27;
constexpr uint8_t EXTENDED_KEY = 0;
constexpr Integer NAME_ROW = 70, LINE_GAP = 24;
constexpr Byte NAME_COLOUR = 40, TEXT_COLOUR = 255;
}  // namespace

// A plain title on the shown page (offset 0, as the mode set leaves it).
char TitleScreen() {
    SetPalette(GamePalette.data(), PAL_ENTRIES, 0, false);
    OutText(0, NAME_ROW, NAME_COLOUR, CenterPad("B L I X O R   9 7", SCREEN_W));
    // The two prompts land on rows 70 + 48 = 118 and 70 + 72 = 142.
    OutText(0, Integer(NAME_ROW + 2 * LINE_GAP), TEXT_COLOUR, CenterPad("Press ENTER to start", SCREEN_W));
    OutText(0, Integer(NAME_ROW + 3 * LINE_GAP), TEXT_COLOUR, CenterPad("Press ESC to exit to DOS", SCREEN_W));
    char key = 0;
    while (key != ENTER && key != ESC) {
        key = char(GetKey());
        // Takes the second half of an extended key, which could otherwise match 13 or 27.
        if (uint8_t(key) == EXTENDED_KEY) GetKey();
    }
    return key;
}
