// TitleScreen: the two pictures, the timed texts and the title's key loop.
#include "TitleScreen.h"

#include <vector>

#include "GameFonts.h"
#include "GameState.h"
#include "Planor.h"
#include "TitleStars.h"
#include "X_Bitmap.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"

namespace {

constexpr const char* FIRST_PICTURE = "TITLE1.SCR";
constexpr const char* SECOND_PICTURE = "TITLE2.SCR";
constexpr int HOLD_RETRACES = 100;   // the first picture stands this long
constexpr Word SCROLL_ROWS = SCREEN_H;  // then scrolls up one row a retrace
constexpr Word TEXT_ROW = 190;
constexpr Word TEXT_ROW_END = 200;   // the cleared band: rows 190 to 200
constexpr Byte TEXT_COLOUR = 229;
constexpr uint8_t EXTENDED_KEY = 0;

struct TimedText {
    uint16_t counter;
    const char* text;  // nullptr: clear the row
};
// Each text stands for 499 counts and is cleared one count before the next. After 2499 the row
// stays empty until count 500 of the next round.
constexpr TimedText TEXTS[] = {
    {500, TITLE_CREDIT_1},    {999, nullptr},  {1000, TITLE_CREDIT_2}, {1499, nullptr},
    {1500, TITLE_PROMPT_PLAY}, {1999, nullptr}, {2000, TITLE_PROMPT_QUIT}, {2499, nullptr},
};

void show_text(uint16_t counter) {
    for (const TimedText& t : TEXTS) {
        if (t.counter != counter) continue;
        if (t.text) {
            OutText(0, TEXT_ROW, TEXT_COLOUR, CenterPad(t.text, SCREEN_W));
        } else {
            for (Word y = TEXT_ROW; y <= TEXT_ROW_END; ++y) Line(0, y, SCREEN_W - 1, y, 0);
        }
    }
}

void set_all(const std::vector<Byte>& pal) { SetPalette(pal.data(), PAL_ENTRIES, 0, false); }

}  // namespace

char TitleScreen() {
    std::vector<Byte> pal(PALETTE_BYTES);
    BlackPalette();
    LoadSCR(FIRST_PICTURE, pal);
    set_all(pal);
    for (int i = 0; i < HOLD_RETRACES; ++i) WaitRetrace();
    for (Word y = 0; y <= SCROLL_ROWS; ++y) x_set_visible_start_addr(0, y);

    BlackPalette();
    LoadSCR(SECOND_PICTURE, pal);
    x_set_visible_start_addr(0, 0);
    FadeIn(pal.data());

    char key = 0;
    TitleStarsInit();
    uint16_t counter = 0;
    SetFont(FONT_BIOS_8X8);
    while (key != TITLE_ENTER && key != TITLE_ESC) {
        if (KeysPressed()) {
            key = char(GetKey());
            if (uint8_t(key) == EXTENDED_KEY) GetKey();
        }
        WaitRetrace();
        TitleStarsStep();
        show_text(counter);
        counter = uint16_t((counter + 1) % TITLE_CYCLE);
    }
    FadeOut(pal.data());
    return key;
}
