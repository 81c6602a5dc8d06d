// The screens draw on the page the game leaves active; all texts are
// centred on 320 pixels with CenterPad and drawn at x 0.
#include "HighScores.h"

#include <algorithm>
#include <vector>

#include "GameFonts.h"
#include "GameRes.h"
#include "GameShell.h"
#include "GameState.h"
#include "GameVoice.h"
#include "Planor.h"
#include "Stars.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/runtime.h"

namespace {

constexpr const char* TEMP_FILE = "HISCORES.$$$";
constexpr const char* DAMAGED_BASE = "HISCORES";  // kept as HISCORES.BAD, HISCORES.B01, ...
constexpr int DAMAGED_COPIES = 99;
constexpr const char* ENTRY_SCREEN = "TITLE3.SCR";
constexpr const char* CHEAT_VOICE = "CHEAT.RAW";
constexpr const char* HIGH_SCORE_VOICE = "IAAAHOOO.RAW";

constexpr size_t NAME_PART = 10;
constexpr size_t EMPTY_NAME_PART = 9;
constexpr size_t SCORE_PART = 10;

constexpr Byte BIOS_8X14 = 1, USER_FONT = 2;
constexpr Word SCREEN_ROW = 20;  // the entry screens show and draw from row 20
constexpr Integer FIELD_X1 = 120, FIELD_X2 = 224;
constexpr Byte PROMPT_COLOUR = 254, TEXT_COLOUR = 255, FIELD_BACK = 0;
constexpr int CHEATER_RETRACES = 100;
constexpr Integer TABLE_TOP = 32;
constexpr Byte TABLE_TITLE_COLOUR = 25, TABLE_COLOUR = 255;
constexpr int TABLE_ENTRY_LINE = 3;     // entry i at line i + 3
constexpr int TABLE_SCORE_LINE = 15;
constexpr int TABLE_NOTICE_LINE = 17;

void Centred(Integer y, Byte colour, const std::string& text) {
    OutText(0, y, colour, CenterPad(text, SCREEN_W));
}

int32_t Score(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The first free name for the copy of a damaged table.
std::string FreeCopyName() {
    for (int i = 0; i <= DAMAGED_COPIES; ++i) {
        const std::string ext = i == 0 ? "BAD" : (i < 10 ? "B0" : "B") + std::to_string(i);
        const std::string name = std::string(DAMAGED_BASE) + "." + ext;
        pc::File probe;
        if (pc::file_open_read(probe, name) != pc::DosError::ok) return name;
        pc::file_close(probe);
    }
    return std::string(DAMAGED_BASE) + ".B99";  // all taken: the last is replaced
}

// The entry screens: the cleared video memory shown and drawn from row 20,
// TITLE3.SCR on it; answers its palette (the game palette when it is missing).
std::vector<uint8_t> PrepareEntryScreen() {
    x_clear_vram();
    x_set_visible_start_addr(0, SCREEN_ROW);
    x_set_activ_start_addr(0, SCREEN_ROW);
    x_set_clip_rect(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    bool found = false;
    std::vector<uint8_t> pal = LoadScreen(ENTRY_SCREEN, &found);
    if (!found) pal.assign(GamePalette.begin(), GamePalette.end());
    SetPalette(pal.data(), PAL_ENTRIES, 0, false);
    return pal;
}

Integer EntryTop() { return Integer((SCREEN_H - 3 * LineHeight()) / 2); }

// Takes the name for rank p and enters the score there.
void NameEntry(HiScoreTable& table, int p) {
    PrepareEntryScreen();
    const Integer y0 = EntryTop(), h = LineHeight();
    Centred(y0, PROMPT_COLOUR, "YOU'VE MADE A HIGH SCORE!!");
    Centred(Integer(y0 + h), PROMPT_COLOUR, "PLEASE TYPE IN YOUR NAME:");
    PlayVoice(HIGH_SCORE_VOICE);
    std::string name = table[size_t(p - 1)].Name;
    InputString(FIELD_X1, Integer(y0 + 2 * h), FIELD_X2, TEXT_COLOUR, FIELD_BACK, name);
    HiScoreInsert(table, p, name, PlyScore);
}

void CheaterNotice() {
    const std::vector<uint8_t> pal = PrepareEntryScreen();
    const Integer y0 = EntryTop(), h = LineHeight();
    Centred(y0, TEXT_COLOUR, "REMEMBER:");
    Centred(Integer(y0 + h), TEXT_COLOUR, "CHEATERS CAN'T SAVE");
    Centred(Integer(y0 + 2 * h), TEXT_COLOUR, "HIGH SCORES");
    PlayVoice(CHEAT_VOICE);
    for (int i = 0; i < CHEATER_RETRACES; ++i) WaitRetrace();
    FadeOut(pal.data());
}

void ShowTable(const HiScoreTable& table, const std::string& notice) {
    ParkStars();
    const auto table_font = TableFont();
    RegisterFont(table_font.data(), table_font.size());
    SetFont(USER_FONT);
    FlipPages();
    x_clear_vram();
    SetPalette(GamePalette.data(), PAL_ENTRIES, 0, false);
    const Integer h = LineHeight();
    auto row = [h](int line) { return Integer(TABLE_TOP + h * line); };
    while (!KeysPressed()) {
        MoveStars();
        Centred(row(0), TABLE_TITLE_COLOUR, "THE");
        Centred(row(1), TABLE_TITLE_COLOUR, "GREATEST");
        Centred(row(2), TABLE_TITLE_COLOUR, "BLIXORIANS");
        for (int i = 1; i <= HISCORE_ENTRIES; ++i) {
            const HiScoreEntry& e = table[size_t(i - 1)];
            Centred(row(i + TABLE_ENTRY_LINE), TABLE_COLOUR, FormatEntry(e.Name, e.Score));
        }
        Centred(row(TABLE_SCORE_LINE), TABLE_COLOUR, "YOUR SCORE: " + IntStr(PlyScore));
        if (!notice.empty()) Centred(row(TABLE_NOTICE_LINE), TABLE_TITLE_COLOUR, notice);
        FlipPages();
    }
    GetKey();
    const auto game_font = GameFont();
    RegisterFont(game_font.data(), game_font.size());
}

}  // namespace

HiScoreTable DecodeHiScores(const std::array<uint8_t, HISCORE_FILE_BYTES>& bytes) {
    HiScoreTable t;
    for (int i = 0; i < HISCORE_ENTRIES; ++i) {
        const uint8_t* e = bytes.data() + i * HISCORE_ENTRY_BYTES;
        const size_t length = std::min<size_t>(e[0], HISCORE_NAME_MAX);
        t[size_t(i)].Name.assign(reinterpret_cast<const char*>(e + 1), length);
        t[size_t(i)].Score = Score(e + 1 + HISCORE_NAME_MAX);
    }
    return t;
}

std::array<uint8_t, HISCORE_FILE_BYTES> EncodeHiScores(const HiScoreTable& t) {
    std::array<uint8_t, HISCORE_FILE_BYTES> bytes{};  // unused name bytes are 0
    for (int i = 0; i < HISCORE_ENTRIES; ++i) {
        uint8_t* e = bytes.data() + i * HISCORE_ENTRY_BYTES;
        const std::string& name = t[size_t(i)].Name;
        const size_t length = std::min(name.size(), HISCORE_NAME_MAX);
        e[0] = uint8_t(length);
        std::copy_n(name.begin(), length, e + 1);
        const uint32_t s = uint32_t(t[size_t(i)].Score);
        for (int k = 0; k < 4; ++k) e[1 + HISCORE_NAME_MAX + size_t(k)] = uint8_t(s >> (8 * k));
    }
    return bytes;
}

int HiScoreRank(const HiScoreTable& t, int32_t score) {
    for (int p = 1; p <= HISCORE_ENTRIES; ++p)
        if (t[size_t(p - 1)].Score <= score) return p;
    return HISCORE_ENTRIES + 1;
}

void HiScoreInsert(HiScoreTable& t, int rank, const std::string& name, int32_t score) {
    if (rank < 1 || rank > HISCORE_ENTRIES) return;
    std::move_backward(t.begin() + (rank - 1), t.end() - 1, t.end());
    t[size_t(rank - 1)] = HiScoreEntry{name.substr(0, HISCORE_NAME_MAX), score};
}

std::string FormatEntry(const std::string& name, int32_t score) {
    std::string line = name.empty() ? std::string(EMPTY_NAME_PART, ' ') : name;
    if (!name.empty() && line.size() < NAME_PART) line.append(NAME_PART - line.size(), ' ');
    line += "...";
    const std::string digits = std::to_string(score);
    if (digits.size() < SCORE_PART) line.append(SCORE_PART - digits.size(), ' ');
    return line + digits;
}

HiScoreRead ReadHiScores(HiScoreTable& t) {
    t = HiScoreTable{};
    HiScoreRead r;
    pc::File f;
    if (pc::file_open_read(f, HISCORE_FILE) != pc::DosError::ok) return r;
    const int64_t size = pc::file_size(f);
    if (size < HISCORE_FILE_BYTES) {
        // Keep what there is under a free name, then go on without it.
        std::vector<uint8_t> bytes(size_t(std::max<int64_t>(size, 0)));
        pc::block_read(f, bytes.data(), bytes.size());
        pc::file_close(f);
        r.result = HiScoreRead::Result::damaged;
        r.kept_as = FreeCopyName();
        if (pc::dos_rename(HISCORE_FILE, r.kept_as) != pc::DosError::ok) r.kept_as.clear();
        return r;
    }
    std::array<uint8_t, HISCORE_FILE_BYTES> bytes{};
    pc::block_read(f, bytes.data(), bytes.size());
    pc::file_close(f);
    t = DecodeHiScores(bytes);
    r.result = HiScoreRead::Result::read;
    return r;
}

void WriteHiScores(const HiScoreTable& t) {
    const std::array<uint8_t, HISCORE_FILE_BYTES> bytes = EncodeHiScores(t);
    pc::File f;
    pc::file_create_or_fail(f, TEMP_FILE);
    try {
        pc::block_write(f, bytes.data(), bytes.size());
        pc::file_close(f);
    } catch (...) {
        if (f.is_open()) pc::file_close(f);
        pc::dos_delete(TEMP_FILE);
        throw;
    }
    if (const pc::DosError e = pc::dos_rename(TEMP_FILE, HISCORE_FILE); e != pc::DosError::ok) {
        pc::dos_delete(TEMP_FILE);
        throw pc::IoError(HISCORE_FILE, std::string("cannot be replaced: ") + pc::dos_error_text(e));
    }
}

void HighScores() {
    SetFont(BIOS_8X14);
    HiScoreTable table;
    const HiScoreRead read = ReadHiScores(table);
    std::string notice;
    if (read.result == HiScoreRead::Result::damaged)
        notice = read.kept_as.empty() ? "HISCORES.DAT WAS DAMAGED: STARTED AFRESH"
                                      : "DAMAGED HISCORES.DAT KEPT AS " + read.kept_as;
    const int p = HiScoreRank(table, PlyScore);
    if (Cheated)
        CheaterNotice();
    else if (p <= HISCORE_ENTRIES)
        NameEntry(table, p);
    WriteHiScores(table);
    ShowTable(table, notice);
}
