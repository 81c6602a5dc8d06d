// blixor97: a fixed-screen shooter. A ship at the bottom of a 320 x 200
// screen fights ten types of enemy formation, level after level, until its
// lives run out.
//
// Start-up, in order: the mouse check (without a driver the program ends
// with exit code 255 before any graphics), the speech calibration, the CD
// check, the palette (PALETTE.SCR, which must be on the disk) and the fonts;
// then the title and the games take turns until the title returns Esc.
//
// Exit codes: 0 after Esc at the title; 255 without a mouse driver; 1 when
// PALETTE.SCR is missing; the run-time layer's codes for I/O errors.
#include "CDAudio.h"
#include "GameFonts.h"
#include "GameRes.h"
#include "GameShell.h"
#include "GameState.h"
#include "Planor.h"
#include "Player.h"
#include "SpkVoice.h"
#include "Stars.h"
#include "TitleScreen.h"
#include "X_KeyState.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_PALETTE = 1;
constexpr int EXIT_NO_MOUSE = 255;
constexpr const char* PALETTE_NAME = "PALETTE.DAT";  // the SCR loader reads PALETTE.SCR

constexpr const char* USAGE =
    "usage : blixor97\n"
    "A fixed-screen shooter: steer the ship with the mouse (or the arrow keys\n"
    "after K), fire with a button (or Ctrl); F1 in the game lists the keys.\n"
    "Its data (PALETTE.SCR, BLIXOR97.DAT, the title pictures, the spoken *.RAW\n"
    "phrases) is read from the current folder, else from share/planor/blixor97\n"
    "of the tree it is installed in. The high scores, HISCORES.DAT, are kept\n"
    "beside the data in the current folder, or, installed, in\n"
    "$XDG_DATA_HOME/planor (~/.local/share/planor).\n"
    "PLANOR_CDROM=disc.cue gives the machine a CD drive: , . and C play its music.\n"
    "Exit codes: 0 quit at the title, 1 PALETTE.SCR missing, 255 no mouse driver.";

void say(const std::string& s = {}) { pc::console_write_line(s); }

// The player unit's start-up: a mouse is needed even for keyboard play.
void check_mouse() {
    if (!MouseReset()) {
        x_text_mode();
        say();
        say("ERROR: You need a mouse in order to run this game.");
        say();
        say("ERRO:  Voc\x88 precisa de um mouse para rodar este jogo.");
        pc::program_exit(EXIT_NO_MOUSE);
    }
    MouseSpeed = MOUSE_SPEED_START;
    MouseRatio(MouseSpeed, MOUSE_RATIO_V);
    SoundOn = true;
    FollowMode = false;
    UseKeyboard = false;
}

void load_palette() {
    bool found = false;
    const std::vector<uint8_t> pal = LoadScreen(PALETTE_NAME, &found);
    if (!found) {
        x_text_mode();
        say();
        say("Erro:  Arquivo PALETTE.SCR n\xC6o encontrado.");
        say("Error: PALETTE.SCR palette file not found.");
        say();
        pc::program_exit(EXIT_NO_PALETTE);
    }
    std::copy(pal.begin(), pal.end(), GamePalette.begin());
}

int blixor97() {
    KeyDiscard = false;
    check_mouse();
    SpkVoice_Init();
    (void)CD_Init();
    pc::randomize();
    CheatMode = false;
    StarsOn = true;
    TurboOn = false;
    CDPlaying = false;
    CDTrack = CD_START_TRACK;
    VoiceOn = true;
    ParkStars();
    x_set_mode(GAME_MODE, SCREEN_W);
    BlackPalette();
    load_palette();
    InitFonts();
    const auto font = GameFont();
    RegisterFont(font.data(), font.size());
    for (;;) {
        x_set_mode(GAME_MODE, SCREEN_W);
        SetFont(FONT_BIOS_8X14);
        if (TitleScreen() == TITLE_ESC) break;
        PlayGame();
    }
    x_text_mode();
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, pc::with_window_keys(USAGE))) return 0;
    return pc::run_program(argc, argv, blixor97);
}
