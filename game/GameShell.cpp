// GameShell: the commands during play, the frame, the level and the game.
#include "GameShell.h"

#include <cctype>

#include "CDAudio.h"
#include "GameFonts.h"
#include "GameRes.h"
#include "GameSound.h"
#include "GameState.h"
#include "HighScores.h"
#include "Pages.h"
#include "Planor.h"
#include "Player.h"
#include "Stars.h"
#include "GameVoice.h"
#include "Waves.h"
#include "X_Keys.h"
#include "X_KeyState.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {

constexpr Word MESSAGE_ROW = 92;
constexpr Byte MESSAGE_COLOUR = 255;
constexpr uint8_t EXTENDED_KEY = 0;
constexpr uint8_t ESC = 27;

// Extended keys of the commands.
constexpr uint8_t SCAN_F1 = 0x3B, SCAN_F2 = 0x3C, SCAN_F3 = 0x3D, SCAN_F10 = 0x44;

constexpr Byte CHEAT_LIVES = 10;
constexpr const char* HELP_SCREEN = "HELP.SCR";

void hold() { PauseState = PAUSE_HOLD; }

void message_hold(const std::string& text) {
    GameMessage(text);
    hold();
}

void toggle(bool& option, const char* on, const char* off) {
    option = !option;
    message_hold(option ? on : off);
}

void mouse_speed(int change) {
    const Integer next = Integer(MouseSpeed + change);
    if (next >= MOUSE_SPEED_MIN && next <= MOUSE_SPEED_MAX) MouseSpeed = next;
    MouseRatio(MouseSpeed, MOUSE_RATIO_V);
    GameMessage("MOUSE SPEED: " + IntStr(MouseSpeed));
}

// Comma and full stop: the previous or next track, wrapping through 1 and
// CD_TrackCount, but only once music is wanted; the first press plays
// CDTrack as it is.
void cd_step(int change) {
    if (CDPlaying) CDTrack = CD_StepTrack(CDTrack, change);
    CD_PlayTrack(CDTrack);
    CDPlaying = true;
    message_hold("PLAYING TRACK " + IntStr(CDTrack));
}

void cheat_voice_hold(const std::string& text) {
    PlayVoice(CHEAT_VOICE);
    message_hold(text);
}

void extended_command(uint8_t scan) {
    switch (scan) {
        case SCAN_F1: GameHelp(); break;
        case SCAN_F2: CD_Eject(); break;
        case SCAN_F3: CD_CloseTray(); break;
        case SCAN_F10:
            if (CheatMode) {
                CheatMode = false;
                message_hold("CHEAT MODE OFF.");
            } else {
                CheatMode = true;
                Cheated = true;
                cheat_voice_hold("CHEAT MODE ON!.");
            }
            break;
        default: break;
    }
}

void cheat_command(uint8_t ch) {
    if (!CheatMode) return;
    switch (ch) {
        case 'D': ShowDebug(); break;
        case 'J':
            NumEnemy = 0;
            PlayVoice(CHEAT_VOICE);
            GameMessage("LEVEL WARP!");
            break;
        case 'L':
            PlyLives = CHEAT_LIVES;
            cheat_voice_hold("EXTRA LIVES!");
            break;
        case 'F':
            FollowMode = !FollowMode;
            cheat_voice_hold(FollowMode ? "FOLLOW MODE ON" : "FOLLOW MODE OFF");
            break;
        default: break;
    }
}

// Waits until a key is waiting, without reading it. The speaker is silenced
// first: a shot's or an explosion's tone would otherwise sound for as long
// as the screen waits (the next frame sets it again).
void wait_for_key() {
    SpeakerOff();
    while (!KeysPressed()) {
    }
}

// Reads one key; 0 then the scan code for an extended key.
void read_key(uint8_t& ch, uint8_t& scan) {
    ch = GetKey();
    scan = ch == EXTENDED_KEY ? GetKey() : 0;
}

// The pause: PAUSE.RAW, then keys are read until one upper-cases to P
// (the scan code of cursor down, the second byte of its key, is also P).
// Silent meanwhile, also with the voice off.
void pause_game() {
    SpeakerOff();
    PlayVoice("PAUSE.RAW");
    while (std::toupper(GetKey()) != 'P') {
    }
}

void set_game_palette() { SetPalette(GamePalette.data(), PAL_ENTRIES, 0, false); }

// A sprite the game cannot do without is missing: the message on both pages
// until a key is pressed (one already waiting dismisses it).
void refuse(const std::string& what) {
    GameMessage(what + " NOT FOUND");
    FlipPages();
    GameMessage(what + " NOT FOUND");
    FlipPages();
    if (GetKey() == EXTENDED_KEY) GetKey();
}

}  // namespace

bool PlayLevel() {
    if (CDPlaying && CD_Busy() == 0) CD_PlayTrack(CDTrack);
    ++Level;
    const Byte type = Byte(Level % WAVE_TYPES);
    std::string missing;
    if (!WaveInit(type, &missing)) {
        refuse(missing);
        return false;
    }
    FrameCount = 0;
    MaxEnmShot = Byte(std::min(Level / 3 + 1, int(MAX_ENEMY_SHOTS)));
    EnergyTick = 0;
    LevelStart();
    if (Level % 3 == 0) {
        ++PlyLives;
        PlayVoice("XLIFE.RAW");
    }
    while (NumEnemy > 0 && PlyLives > 0) GameFrame();
    if (PlyLives > 0) LevelBonus();
    WaveFree(type);
    Explosion.Active = 0;
    return true;
}

void CheckMasterFile() {
    if (GameMasterOpen() || OpenGameMaster()) return;
    x_text_mode();
    pc::console_write_line();
    pc::console_write_line("Erro:  Arquivo BLIXOR97.DAT danificado ou inexistente.");
    pc::console_write_line("Error: BLIXOR97.DAT data file damaged or not found.");
    pc::console_write_line();
    pc::console_write_line();
}

void GameMessage(const std::string& text) { OutText(0, MESSAGE_ROW, MESSAGE_COLOUR, CenterPad(text, SCREEN_W)); }

void GameHelp() {
    FlipPages();
    bool found = false;
    const std::vector<uint8_t> pal = LoadScreen(HELP_SCREEN, &found);
    if (found) {
        SetPalette(pal.data(), PAL_ENTRIES, 0, false);
    } else {
        // Rather than a black screen waiting for a key: say what is missing.
        GameMessage(std::string(HELP_SCREEN) + " NOT FOUND");
    }
    FlipPages();
    wait_for_key();
    set_game_palette();
}

void ShowDebug() {
    FlipPages();
    const Integer h = LineHeight();
    const std::pair<const char*, LongInt> lines[] = {
        {"NumEnemy = ", NumEnemy},     {"PlyXCoord = ", PlyXCoord},   {"PlyYCoord = ", PlyYCoord},
        {"MaxEnmShot = ", MaxEnmShot}, {"GroupPos.X = ", GroupPos.X}, {"GroupPos.Y = ", GroupPos.Y},
    };
    Integer y = 0;
    for (const auto& [label, value] : lines) {
        OutText(0, y, MESSAGE_COLOUR, label + IntStr(value));
        y = Integer(y + h);
    }
    FlipPages();
    wait_for_key();
}

void GameCommand(uint8_t ch, uint8_t scan) {
    switch (ch) {
        case EXTENDED_KEY: extended_command(scan); break;
        case ESC: PlyLives = 0; break;
        case 'P':
            PauseState = PAUSE_REQUESTED;
            GameMessage(MSG_PAUSED);
            break;
        case 'S': toggle(SoundOn, "SOUND ON", "SOUND OFF"); break;
        case 'V': toggle(VoiceOn, "VOICE ON", "VOICE OFF"); break;
        case 'B': toggle(StarsOn, "STARS ON", "STARS OFF"); break;
        case 'T': toggle(TurboOn, "TURBO MODE!!", "NORMAL MODE"); break;
        case 'K': toggle(UseKeyboard, "USING KEYBOARD", "USING MOUSE"); break;
        case '+': mouse_speed(+1); break;
        case '-': mouse_speed(-1); break;
        case ',': cd_step(-1); break;
        case '.': cd_step(+1); break;
        case 'C':
            CDPlaying = false;
            CD_Stop();
            message_hold("CD STOPPED");
            break;
        default: cheat_command(ch); break;
    }
}

void GameFrame() {
    FlipPages();
    MoveStars();
    if (PauseState == PAUSE_REQUESTED) {
        pause_game();
        PauseState = PAUSE_NONE;
    } else if (PauseState == PAUSE_HOLD) {
        for (int i = 0; i < HOLD_RETRACES; ++i) WaitRetrace();
        PauseState = PAUSE_NONE;
    }
    const Byte type = Byte(Level % WAVE_TYPES);
    WaveMove(type);
    PlayerUpdate();
    StatusBar();
    if (KeysPressed()) {
        uint8_t ch, scan;
        read_key(ch, scan);
        GameCommand(uint8_t(std::toupper(ch)), scan);
    }
    FrameCount = Byte((FrameCount + 1) % ENEMY_FRAMES);
    EnmFrame = FrameCount;
    ExplosionStep();
    if (EnergyTick == ENERGY_TICK_FRAMES) {
        --PlyEnergy;
        EnergyTick = 0;
        if (PlyEnergy == 0) PlyHit = true;
    } else {
        ++EnergyTick;
    }
    if (!TurboOn) WaitRetrace();
    if (PlyHit) PlayerDeath();
}

void PlayGame() {
    CheckMasterFile();
    x_set_mode(GAME_MODE, SCREEN_W);
    SetFont(FONT_USER);
    FlipPages();
    x_clear_vram();
    set_game_palette();
    InstallKeyHandler();
    pc::capture_mouse(true);
    const bool played = PlayerInit();
    if (played) {
        Level = 0;
        Cheated = false;
        CheatMode = false;
        FollowMode = false;
        PauseState = PAUSE_NONE;
        PlayVoice("LETSGO.RAW");
        while (PlyLives > 0)
            if (!PlayLevel()) PlyLives = 0;
        PlayerDone();
    } else {
        refuse(PLAYER_FILE);
    }
    pc::capture_mouse(false);
    RemoveKeyHandler();
    SpeakerOff();
    // Without a ship no game was played: no score to rank.
    if (played) HighScores();
}
