// TaviScreen: the screen kit (see TaviScreen.h).
#include "TaviScreen.h"

#include <map>

#include "TaviState.h"
#include "X_Box.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "assets/tavi_fonts.h"
#include "assets/tutor_font.h"
#include "platform/dos/dos_names.h"

namespace {

constexpr uint8_t FONT_USER = 2;
// Screens wider and taller than these get the 15-row font; at least 320
// wide the 11-row font; narrower ones the 6-row font.
constexpr Word LARGE_FONT_MIN_W = 320;
constexpr Word LARGE_FONT_MIN_H = 240;
constexpr Word MOUSE_MARGIN = 4;
constexpr int NAME_GAP = 10;  // from the end of one listed name to the next

std::map<ID_Typ, std::string> g_button_keys;

}  // namespace

// --- buttons that queue keys --------------------------------------------------

void AddKeyButton(ID_Typ id, Word x, Word y, Byte mask, const std::string& label,
                  const std::string& keys) {
    Add_Button_Gray(id, x, y, mask, label);
    g_button_keys[id] = keys;
}

void KillKeyButtons(ID_Typ first, ID_Typ last) {
    for (ID_Typ id = first; id <= last; ++id) {
        Kill_Button(id);
        g_button_keys.erase(id);
    }
}

void DisableButtons(ID_Typ first, ID_Typ last) {
    for (ID_Typ id = first; id <= last; ++id) Disable_Button(id);
}

void EnableButtons(ID_Typ first, ID_Typ last) {
    for (ID_Typ id = first; id <= last; ++id) Enable_Button(id);
}

bool QueueKeysOf(ID_Typ id) {
    const auto it = g_button_keys.find(id);
    if (id == 0 || it == g_button_keys.end()) return false;
    PushKeys(it->second);
    return true;
}

void QueueButtonKeys() { QueueKeysOf(Get_Pressed_Button()); }

// --- the screen -----------------------------------------------------------------

void ShowMessage(const std::string& s) {
    const int lh = LH();
    // The message area is x 0 to ZoomW - 2 and down to the last row, both
    // included (a prompt's panel on these lines reaches the last row).
    box(0, Word(ZoomH + lh + 2), Word(ZoomW - 1), Word(H()), 0);
    // Cut so that the text and its shadow, drawn from x = 1, end in the
    // message area's last column (ZoomW - 2): the preview's frame starts
    // right of it.
    std::string t = s;
    while (!t.empty() && TextWidth(t) > ZoomW - 2) t.pop_back();
    if (!t.empty()) OutTextShadow(1, int16_t(H() - lh - 3), Gray5, Gray2, t);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

void SelectFont() {
    if (GetMaxX > LARGE_FONT_MIN_W && GetMaxY > LARGE_FONT_MIN_H)
        RegisterFont(tavi_font15_block(), tavi_font15_block_size());
    else if (GetMaxX >= LARGE_FONT_MIN_W)
        RegisterFont(tutor_font_block(), tutor_font_block_size());
    else
        RegisterFont(tavi_font6_block(), tavi_font6_block_size());
    SetFont(FONT_USER);
}

void SetScreenMouseWindow() { SetMouseWindow(0, 0, Word(W() + MOUSE_MARGIN), Word(H() + MOUSE_MARGIN)); }

void BottomPrompt(const std::string& prompt, std::string& s, int right) {
    Shadow_Box(1, Word(H() - LH() - 6), Word(right - 8), Word(H() - 1), Gray5, Gray4, Gray3);
    PromptString(2, int16_t(H() - LH() - 3), int16_t(right - 10), Gray0, Gray2, Gray5, Gray0, prompt, s);
}

void ListNames(const std::string& mask, bool files_only, const NameRows& rows) {
    pc::DosSearch search;
    pc::DosFindEntry e;
    int x = rows.left, y = rows.top;
    for (auto r = pc::dos_find_first(mask, pc::ATTR_ANY, search, e); r == pc::DosError::ok;
         r = pc::dos_find_next(search, e)) {
        if (files_only && (e.attr & pc::ATTR_DIRECTORY)) continue;
        const int w = TextWidth(e.name);
        if (x + w > rows.right) {
            if (!rows.more_rows(y)) break;
            x = rows.left;
            y += rows.step;
        }
        OutTextShadow(int16_t(x), int16_t(y), Gray4, Gray2, e.name);
        x += w + NAME_GAP;
    }
}
