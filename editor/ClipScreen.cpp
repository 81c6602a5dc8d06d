// ClipScreen: the clipboard screen's drawing, dispatcher and prompts.
#include "ClipScreen.h"

#include <algorithm>
#include <vector>

#include "Clipboard.h"
#include "Planor.h"
#include "TaviFiles.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_Button.h"
#include "X_FileIO.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"

namespace {

constexpr ID_Typ ID_LOAD = PAGE_FIRST_ID, ID_SAVE = PAGE_FIRST_ID + 1, ID_DIR = PAGE_FIRST_ID + 2,
                 ID_KILL = PAGE_FIRST_ID + 3, ID_GET = PAGE_FIRST_ID + 4;
constexpr ID_Typ ENTRY_ID_BASE = PAGE_FIRST_ID + 10;  // entry n is button n + 110
constexpr ID_Typ ID_DIGIT_LAST = ENTRY_ID_BASE + 10;  // entries 1..10 queue their digit
constexpr ID_Typ ID_LAST = 199;
constexpr uint8_t INPUT_FILE_NAMES = 2;
constexpr int32_t MAX_PBM_FILE = 0xFFFF;
constexpr int LIST_LEFT = 5;

void draw_screen() {
    x_fill_lines(0, H(), 0);
    const struct {
        ID_Typ id;
        const char* label;
        const char* keys;
    } top[] = {{ID_LOAD, "Load", "L"}, {ID_SAVE, "Save", "S"}, {ID_DIR, "Directory", "D"},
               {ID_KILL, "Kill", "K"}, {ID_GET, "Get", "G"}};
    int x = 1;
    for (const auto& b : top) {
        AddKeyButton(b.id, Word(x), 1, MASK_CLICK, b.label, b.keys);
        x += TextWidth(b.label) + 5;
    }
    int y = 1 + LH() + 6;
    x = 1;
    for (Word i = 1; i <= ClipLast(); ++i) {
        const std::string text = IntStr(i - 1) + ": " + ClipShortName(i);
        if (x + TextWidth(text) + 8 >= W()) {
            x = 1;
            y += LH() + 6;
        }
        // Entries 1 to 10 queue their digit; the others are chosen directly
        // (press_button).
        const ID_Typ id = ID_Typ(i + ENTRY_ID_BASE);
        AddKeyButton(id, Word(x), Word(y), MASK_CLICK, text,
                     id <= ID_DIGIT_LAST ? std::string(1, char('0' + (i - 1))) : std::string());
        x += TextWidth(text) + 6;
    }
    ClipListY = Word(y + LH() + 8);
    ClipShow(ClipCurrent);
}

// Asks for a text at the bottom line with the file-name filter.
std::string prompt(const std::string& text, std::string s) {
    InputMode = INPUT_FILE_NAMES;
    BottomPrompt(text, s, W());
    InputMode = 0;
    return s;
}

// A pressed button: its keys, or for an entry past the tenth (no digit
// names it) the entry made current and shown.
void press_button(ID_Typ id) {
    if (id > ID_DIGIT_LAST && id <= ID_LAST) {
        ClipCurrent = Word(id - ENTRY_ID_BASE);
        PushKeys(" ");
    } else {
        QueueKeysOf(id);
    }
}

// Reads a PBM file into a heap block and adds it; the message says how it went.
void load_entry() {
    std::string s = prompt("Load-File: ", ClipLastName);
    if (s.empty()) {
        ClipMessage("");
        return;
    }
    s = ForceExt(s, "PBM");
    const int32_t size = GetFileSize(s);
    if (size == 0) {
        draw_screen();
        ClipMessage(Quoted(s) + " not found.");
        return;
    }
    bool added = false, fits = size <= MAX_PBM_FILE && pc::heap_take(size);
    if (fits) {
        std::vector<uint8_t> block(size_t(size), 0);
        LoadPBM(s, block);
        added = ClipAddPBM(s, block);
        pc::heap_give(size);
    }
    draw_screen();
    if (added) {
        ClipLastName = s;
        ClipMessage(s + " loaded.");
    } else {
        ClipMessage(Quoted(s) + (fits ? " is no complete PBM or finds no memory." : " is too large."));
    }
}

// Saves the current entry; a number without an entry writes nothing.
void save_entry() {
    ClipMessage("");
    if (ClipLast() == 0) {
        ClipMessage("No Bitmap on Clipboard.");  // not "No.-1": there is no number to name
        return;
    }
    if (!ClipExists(ClipCurrent)) {
        ClipMessage("No." + IntStr(int32_t(ClipCurrent) - 1) + " have no Bitmap to save.");
        return;
    }
    std::string s = prompt("Save-File: ", ClipLastName);
    if (s.empty()) return;
    ClipMessage(SaveMessage([&s] {
        SavePBM(s, ClipData(ClipCurrent));
        return s + " saved.";
    }));
    ClipLastName = s;  // a name that failed is proposed again, to be mended
}

// Lists the matching file names (not folders) upwards from above the
// message line.
void list_files() {
    ClipMessage("");
    const std::string mask = prompt("Pfad+Wildcard: ", "*.pbm");
    ClipMessage(" ");
    if (mask.empty()) return;
    // Only files, which can be loaded from the list; rows go up while they
    // stay more than 20 rows below the shown entry.
    ListNames(mask, true,
              {LIST_LEFT, H() - 3 * LH(), W() - 2, -LH(), [](int y) { return int(ClipListY) < y - 20; }});
}

void kill_entry() {
    if (ClipRemove(ClipCurrent)) {
        if (ClipCurrent > 0) --ClipCurrent;
        ClipRenumber();
        KillKeyButtons(ENTRY_ID_BASE + 1, ID_LAST);
        draw_screen();
    } else {
        ClipMessage("Sorry - can`t remove.");
    }
}

// Reads one key and acts; false when the screen ends.
bool dispatch(Byte& last) {
    Byte k = GetKey();
    if (k >= 'a' && k <= 'z') k = Byte(k - 'a' + 'A');
    // Stored after the change to upper case; ClipScreen looks at it later to tell Esc from the
    // other ways out.
    last = k;
    if (k == KEY_EXTENDED) {
        // An extended key arrives as two reads. The arrows are queued as '-' and '+' and handled
        // on the next pass, so stepping has a single implementation.
        const Byte scan = GetKey();
        if (scan == SCAN_LEFT) PushKeys("-");
        if (scan == SCAN_RIGHT) PushKeys("+");
        return true;
    }
    if (k == KEY_ENTER || k == KEY_ESC || k == 'G') return false;
    if (k >= '0' && k <= '9') {
        ClipShow(Word(k - '0' + 1));
        return true;
    }
    switch (k) {
        case ' ': ClipShow(ClipCurrent); break;
        case '+': ClipShow(Word(ClipCurrent + 1)); break;
        // The test keeps the selection from stepping down to 0, which is no entry number.
        case '-': if (ClipCurrent >= 2) ClipShow(Word(ClipCurrent - 1)); break;
        case 'K': kill_entry(); break;
        case 'L': load_entry(); break;
        case 'S': save_entry(); break;
        case 'D': list_files(); break;
        default: break;
    }
    return true;
}

}  // namespace

void ClipMessage(const std::string& s) {
    x_fill_lines(Word(H() - LH() - 8), VirtualHeight, 0);
    OutTextShadow(1, int16_t(H() - LH() - 1), Gray5, Gray3, s);
}

void ClipShow(Word n) {
    ClipCurrent = n;
    if (ClipList.empty()) {
        ClipMessage("No Bitmap on Clipboard.");
    } else if (ClipExists(n)) {
        x_fill_lines(ClipListY, H(), 0);
        PutPBM(2, Word(ClipListY + 1), ClipData(n));
        ClipMessage("No." + IntStr(int32_t(n) - 1) + "-" + Quoted(ClipFullName(n)) + " can get.");
    } else {
        ClipMessage("No." + IntStr(int32_t(n) - 1) + " have no Bitmap.");
    }
}

bool ClipScreen(std::span<uint8_t> dest, Byte& width) {
    DisableButtons(MENU_FIRST_ID, MENU_LAST_ID);
    x_fill_lines(0, VirtualHeight, 0);
    draw_screen();
    Byte last = 0;
    do {
        ShowMouse();
        while (!KeysPressed())
            if (ButtonStatus != 0) press_button(Get_Pressed_Button());
        HideMouse();
    } while (dispatch(last));
    KillKeyButtons(ID_LOAD, ID_LAST);
    if (!ClipExists(ClipCurrent) || last == KEY_ESC) return false;
    if (!PBMtoBM(ClipData(ClipCurrent), dest)) return false;
    width = ClipWidth(ClipCurrent);
    return true;
}
