// HighScores: the name entry, the cheater notice and the table display.
//
// The screens draw on the page the game leaves active; all texts are
// centred on 320 pixels with CenterPad and drawn at x 0.
#include "HighScores.h"

#include <vector>

#include "GameFonts.h"
#include "GameRes.h"
#include "GameState.h"
#include "Pages.h"
#include "GameVoice.h"
#include "Planor.h"
#include "Stars.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"

namespace {

constexpr const char* ENTRY_SCREEN = "TITLE3.SCR";
constexpr const char* HIGH_SCORE_VOICE = "IAAAHOOO.RAW";

constexpr Integer FIELD_X1 = 120, FIELD_X2 = 224;
constexpr Byte PROMPT_COLOUR = 254, TEXT_COLOUR = 255, FIELD_BACK = 0;
constexpr int CHEATER_RETRACES = 100;
constexpr Integer TABLE_TOP = 32;
constexpr Byte TABLE_TITLE_COLOUR = 25, TABLE_COLOUR = 255;
constexpr int TABLE_ENTRY_LINE = 3;     // entry i at line i + 3
constexpr int TABLE_SCORE_LINE = 15;
constexpr int TABLE_NOTICE_LINE = 17;

void centred(Integer y, Byte colour, const std::string& text) {
    OutText(0, y, colour, CenterPad(text, SCREEN_W));
}

// The entry screens: the cleared video memory shown and drawn at page A,
// TITLE3.SCR on it; answers its palette (the game palette when it is missing).
std::vector<uint8_t> prepare_entry_screen() {
    x_clear_vram();
    x_set_visible_start_addr(0, PAGE_A_ROW);
    x_set_activ_start_addr(0, PAGE_A_ROW);
    x_set_clip_rect(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    bool found = false;
    std::vector<uint8_t> pal = LoadScreen(ENTRY_SCREEN, &found);
    if (!found) pal.assign(GamePalette.begin(), GamePalette.end());
    SetPalette(pal.data(), PAL_ENTRIES, 0, false);
    return pal;
}

Integer entry_top() { return Integer((SCREEN_H - 3 * LineHeight()) / 2); }

// Takes the name for rank p and enters the score there.
void name_entry(HiScoreTable& table, int p) {
    prepare_entry_screen();
    const Integer y0 = entry_top(), h = LineHeight();
    centred(y0, PROMPT_COLOUR, "YOU'VE MADE A HIGH SCORE!!");
    centred(Integer(y0 + h), PROMPT_COLOUR, "PLEASE TYPE IN YOUR NAME:");
    PlayVoice(HIGH_SCORE_VOICE);
    std::string name = table[size_t(p - 1)].Name;
    InputString(FIELD_X1, Integer(y0 + 2 * h), FIELD_X2, TEXT_COLOUR, FIELD_BACK, name);
    HiScoreInsert(table, p, name, PlyScore);
}

void cheater_notice() {
    const std::vector<uint8_t> pal = prepare_entry_screen();
    const Integer y0 = entry_top(), h = LineHeight();
    centred(y0, TEXT_COLOUR, "REMEMBER:");
    centred(Integer(y0 + h), TEXT_COLOUR, "CHEATERS CAN'T SAVE");
    centred(Integer(y0 + 2 * h), TEXT_COLOUR, "HIGH SCORES");
    PlayVoice(CHEAT_VOICE);
    for (int i = 0; i < CHEATER_RETRACES; ++i) WaitRetrace();
    FadeOut(pal.data());
}

void show_table(const HiScoreTable& table, const std::string& notice) {
    ParkStars();
    const auto table_font = TableFont();
    RegisterFont(table_font.data(), table_font.size());
    SetFont(FONT_USER);
    FlipPages();
    x_clear_vram();
    SetPalette(GamePalette.data(), PAL_ENTRIES, 0, false);
    const Integer h = LineHeight();
    auto row = [h](int line) { return Integer(TABLE_TOP + h * line); };
    while (!KeysPressed()) {
        MoveStars();
        centred(row(0), TABLE_TITLE_COLOUR, "THE");
        centred(row(1), TABLE_TITLE_COLOUR, "GREATEST");
        centred(row(2), TABLE_TITLE_COLOUR, "BLIXORIANS");
        for (int i = 1; i <= HISCORE_ENTRIES; ++i) {
            const HiScoreEntry& e = table[size_t(i - 1)];
            centred(row(i + TABLE_ENTRY_LINE), TABLE_COLOUR, FormatEntry(e.Name, e.Score));
        }
        centred(row(TABLE_SCORE_LINE), TABLE_COLOUR, "YOUR SCORE: " + IntStr(PlyScore));
        if (!notice.empty()) centred(row(TABLE_NOTICE_LINE), TABLE_TITLE_COLOUR, notice);
        FlipPages();
    }
    GetKey();
    const auto game_font = GameFont();
    RegisterFont(game_font.data(), game_font.size());
}

}  // namespace

void HighScores() {
    SetFont(FONT_BIOS_8X14);
    HiScoreTable table;
    const HiScoreRead read = ReadHiScores(table);
    std::string notice;
    if (read.result == HiScoreRead::Result::damaged)
        notice = "DAMAGED HISCORES.DAT KEPT AS " + read.kept_as;
    const int p = HiScoreRank(table, PlyScore);
    if (Cheated)
        cheater_notice();
    else if (p <= HISCORE_ENTRIES)
        name_entry(table, p);
    WriteHiScores(table);
    show_table(table, notice);
}
