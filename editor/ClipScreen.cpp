// ClipScreen: the clipboard screen's drawing, dispatcher and prompts.
#include "ClipScreen.h"

#include <algorithm>
#include <vector>

#include "Clipboard.h"
#include "PicFiles.h"
#include "Planor.h"
#include "TaviKeys.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_Button.h"
#include "X_FileIO.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/runtime.h"

namespace {

constexpr Byte MASK_BOTH = 0xC3;
constexpr ID_Typ ID_LOAD = 100, ID_SAVE = 101, ID_DIR = 102, ID_KILL = 103, ID_GET = 104;
constexpr ID_Typ ENTRY_ID_BASE = 110;       // entry n is button n + 110
constexpr ID_Typ ID_DIGIT_LAST = 120;       // entries 1..10 queue their digit
constexpr ID_Typ ID_LAST = 199;
constexpr ID_Typ MENU_FIRST = 20, MENU_LAST = 39;
constexpr uint8_t INPUT_FILE_NAMES = 2;
constexpr int32_t MAX_PBM_FILE = 0xFFFF;

Word W() { return GetMaxX; }
Word H() { return GetMaxY; }
int LH() { return LineHeight(); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

void draw_screen() {
    x_fill_lines(0, H(), 0);
    const struct {
        ID_Typ id;
        const char* label;
    } top[] = {{ID_LOAD, "Load"}, {ID_SAVE, "Save"}, {ID_DIR, "Directory"}, {ID_KILL, "Kill"},
               {ID_GET, "Get"}};
    int x = 1;
    for (const auto& b : top) {
        Add_Button_Gray(b.id, Word(x), 1, MASK_BOTH, b.label);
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
        Add_Button_Gray(ID_Typ(i + ENTRY_ID_BASE), Word(x), Word(y), MASK_BOTH, text);
        x += TextWidth(text) + 6;
    }
    ClipListY = Word(y + LH() + 8);
    ClipShow(ClipCurrent);
}

// Asks for a text at the bottom line with the file-name filter.
std::string prompt(const std::string& text, std::string s) {
    InputMode = INPUT_FILE_NAMES;
    Shadow_Box(1, Word(H() - LH() - 6), Word(W() - 8), Word(H() - 1), Gray5, Gray4, Gray3);
    PromptString(2, int16_t(H() - LH() - 3), int16_t(W() - 10), Gray0, Gray2, Gray5, Gray0, text, s);
    InputMode = 0;
    return s;
}

void queue_button_keys(ID_Typ id) {
    switch (id) {
        case ID_LOAD: PushKeys("L"); return;
        case ID_SAVE: PushKeys("S"); return;
        case ID_DIR: PushKeys("D"); return;
        case ID_KILL: PushKeys("K"); return;
        case ID_GET: PushKeys("G"); return;
        default: break;
    }
    if (id > ENTRY_ID_BASE && id <= ID_DIGIT_LAST) {
        PushKeys(std::string(1, char('0' + (id - ENTRY_ID_BASE - 1))));
    } else if (id > ID_DIGIT_LAST && id <= ID_LAST) {
        ClipCurrent = Word(id - ENTRY_ID_BASE);
        PushKeys(" ");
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
        ClipMessage(quoted(s) + " not found.");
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
        ClipMessage(quoted(s) + (fits ? " is no complete PBM or finds no memory." : " is too large."));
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
    pc::DosSearch search;
    pc::DosFindEntry entry;
    int x = 5, y = H() - 3 * LH();
    for (pc::DosError e = pc::dos_find_first(mask, pc::ATTR_ANY, search, entry); e == pc::DosError::ok;
         e = pc::dos_find_next(search, entry)) {
        if (entry.attr & pc::ATTR_DIRECTORY) continue;  // only files can be loaded from the list
        const int tw = TextWidth(entry.name);
        if (x + tw + 2 >= W() && int(ClipListY) >= y - 20) break;
        if (W() < x + tw + 2) {
            x = 5;
            y -= LH();
        }
        OutTextShadow(int16_t(x), int16_t(y), Gray4, Gray2, entry.name);
        x += tw + 10;
    }
}

void kill_entry() {
    if (ClipRemove(ClipCurrent)) {
        Kill_Button(ID_Typ(ClipCurrent + ENTRY_ID_BASE));
        if (ClipCurrent > 0) --ClipCurrent;
        ClipRenumber();
        for (ID_Typ id = ENTRY_ID_BASE + 1; id <= ID_LAST; ++id) Kill_Button(id);
        draw_screen();
    } else {
        ClipMessage("Sorry - can`t remove.");
    }
}

// Reads one key and acts; false when the screen ends.
bool dispatch(Byte& last) {
    Byte k = GetKey();
    if (k >= 'a' && k <= 'z') k = Byte(k - 'a' + 'A');
    last = k;
    if (k == KEY_EXTENDED) {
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
        ClipMessage("No." + IntStr(int32_t(n) - 1) + "-" + quoted(ClipFullName(n)) + " can get.");
    } else {
        ClipMessage("No." + IntStr(int32_t(n) - 1) + " have no Bitmap.");
    }
}

bool ClipScreen(std::span<uint8_t> dest, Byte& width) {
    for (ID_Typ id = MENU_FIRST; id <= MENU_LAST; ++id) Disable_Button(id);
    x_fill_lines(0, VirtualHeight, 0);
    draw_screen();
    Byte last = 0;
    do {
        ShowMouse();
        while (!KeysPressed())
            if (ButtonStatus != 0) queue_button_keys(Get_Pressed_Button());
        HideMouse();
    } while (dispatch(last));
    for (ID_Typ id = ID_LOAD; id <= ID_LAST; ++id) Kill_Button(id);
    if (!ClipExists(ClipCurrent) || last == KEY_ESC) return false;
    if (!PBMtoBM(ClipData(ClipCurrent), dest)) return false;
    width = ClipWidth(ClipCurrent);
    return true;
}
