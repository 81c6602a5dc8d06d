// MainScreen: the main screen and the menu protocol (see MainScreen.h).
#include "MainScreen.h"

#include <algorithm>

#include "Planor.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "X_Box.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "ZoomView.h"

namespace {

const std::string VERSION = "0.3a";
// A menu's rows after the first: each LH + 6 below the one before, the
// first of them LH + 5 below row 0.
constexpr int MENU_ROW_GAP = 6;

// Identifiers of the main buttons.
enum MainButton : ID_Typ {
    BTN_DOWN = 2, BTN_PGDN = 3, BTN_LEFT = 4, BTN_HOME = 5, BTN_RIGHT = 6, BTN_END = 7,
    BTN_UP = 8, BTN_PGUP = 9, BTN_SAVE = 10, BTN_LOAD = 11, BTN_DIR = 12, BTN_TOOLS = 13,
    BTN_SIZE = 14, BTN_PAL = 15, BTN_PALMODE = 16,
};

// The colour code that switches OutColorText to colour c.
std::string ColorCode(Byte c) {
    return std::string(1, char(COLOR_CODE_OPEN)) + IntStr(c) + char(COLOR_CODE_CLOSE);
}

struct ScrollLabels {
    std::string left = "4-Left  ", right = "6-Right ", up = "8-Up    ", down = "2-Down  ";
};

// The four scroll labels, shortened until both rows fit the tool area.
ScrollLabels FitScrollLabels() {
    ScrollLabels l;
    const int room = W() - ZoomW;
    do {
        for (std::string* s : {&l.left, &l.right, &l.up, &l.down}) s->pop_back();
    } while (!l.left.empty() &&
             TextWidth(l.left + l.right) + 12 + std::max(TextWidth(l.up), TextWidth(l.down)) >= room);
    return l;
}

void AddMainButtons() {
    const ScrollLabels l = FitScrollLabels();
    const int lh = LH(), zw = ZoomW, w = W();
    const int a = w - zw - TextWidth(l.right + l.left) - 8;
    const int b = TextWidth(l.left) + zw + 4;
    const int c = w - zw - TextWidth("SaveDir") - 8;
    const int d = w - zw - TextWidth("SizePal") - 8;
    const auto at = [](int v) { return Word(v); };
    AddKeyButton(BTN_LEFT, at(zw + 1), at(lh + 81), MASK_LEFT_REPEAT, l.left, "4");
    AddKeyButton(BTN_HOME, at(zw + 1), at(lh + 81), MASK_RIGHT_REPEAT, l.left, ExtendedKey(SCAN_HOME));
    // One pixel left of W - width - 2, so that the button's right edge is the
    // screen's last column rather than the first one past it.
    const int rx = w - TextWidth(l.right) - 3;
    AddKeyButton(BTN_RIGHT, at(rx), at(lh + 82), MASK_LEFT_REPEAT, l.right, "6");
    AddKeyButton(BTN_END, at(rx), at(lh + 82), MASK_RIGHT_REPEAT, l.right, ExtendedKey(SCAN_END));
    const int ux = (a - TextWidth(l.up)) / 2 + b;
    AddKeyButton(BTN_UP, at(ux), at(lh / 2 + 80), MASK_LEFT_REPEAT, l.up, "8");
    AddKeyButton(BTN_PGUP, at(ux), at(lh / 2 + 80), MASK_RIGHT_REPEAT, l.up, ExtendedKey(SCAN_PGUP));
    const int dx = (a - TextWidth(l.down)) / 2 + b;
    AddKeyButton(BTN_DOWN, at(dx), at(3 * lh / 2 + 84), MASK_LEFT_REPEAT, l.down, "2");
    AddKeyButton(BTN_PGDN, at(dx), at(3 * lh / 2 + 84), MASK_RIGHT_REPEAT, l.down, ExtendedKey(SCAN_PGDN));
    AddKeyButton(BTN_SAVE, at(zw + 1), at(3 * lh + 82), MASK_CLICK, "Save", "S");
    AddKeyButton(BTN_LOAD, at((c - TextWidth("Load")) / 2 + zw + TextWidth("Save") + 2), at(3 * lh + 82),
                 MASK_CLICK, "Load", "L");
    AddKeyButton(BTN_DIR, at(w - TextWidth("Dir") - 4), at(3 * lh + 82), MASK_CLICK, "Dir", "D");
    AddKeyButton(BTN_TOOLS, at(zw + 1), at(4 * lh + 86), MASK_CLICK, "Tools", "T");
    AddKeyButton(BTN_SIZE, at(zw + TextWidth("Tools") + (d - TextWidth("Size")) / 2 + 2), at(4 * lh + 86),
                 MASK_CLICK, "sIze", "I");
    const int px = w - TextWidth("Pal") - 4;
    AddKeyButton(BTN_PAL, at(px), at(4 * lh + 86), MASK_CLICK_LEFT, "Pal", "P");
    AddKeyButton(BTN_PALMODE, at(px), at(4 * lh + 86), MASK_CLICK_RIGHT, "Pal", ExtendedKey(SCAN_F10));
}

}  // namespace

void DrawTitleLine() {
    const std::string k = ColorCode(Gray5);
    const std::string r = std::string(1, char(COLOR_CODE_OPEN)) + "_" + char(COLOR_CODE_CLOSE);
    const std::string t = k + "B" + r + "itmap " + k + "E" + r + "ditor-Mode " + k + "X" + r + " v" + VERSION;
    OutColorText(1, int16_t(ZoomH + 1), Gray3, Gray1, t);
}

void BuildScreen() {
    x_clear_vram();
    ForgetPreview();
    SelectFont();
    DrawZoom();
    DrawPreview();
    DrawPaletteStrip();
    PaintColorBar(COLOR_BAR_PICK_END);  // the current colour stays visible after a sub-screen
    DrawTitleLine();
    DrawScrollLabel();
    // Adding a button enables it; the buttons are added at the places of this mode.
    AddMainButtons();
}

uint8_t WaitForKey(bool mouse_edit) {
    ShowMouse();
    while (!KeysPressed()) {
        if (ButtonStatus == 0) continue;
        if (mouse_edit && MouseEdit()) continue;
        QueueButtonKeys();
    }
    HideMouse();
    return GetKey();
}

// --- the menu protocol ----------------------------------------------------------

// Through the last column of the screen: the right scroll label's panel
// reaches it.
void ClearToolArea() { box(ZoomW, TOOL_AREA_TOP, Word(W()), Word(ZoomH - 1), 0); }

void DrawScrollLabel() { OutTextShadow(int16_t(ZoomW), int16_t(TOOL_AREA_TOP), Gray5, Gray2, "Scroll:"); }

void MenuEnter() {
    DisableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
    ClearToolArea();
}

void MenuExit() {
    KillKeyButtons(MENU_FIRST_ID, MENU_LAST_ID);
    ClearToolArea();
    DrawScrollLabel();  // the cleared tool area held it
    EnableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
}

void RestoreMainScreen() {
    x_set_mode(ScreenMode, EDITOR_SCREEN_WIDTH);
    x_clear_vram();
    BuildScreen();
    SetScreenMouseWindow();
    SetPalette(EdPalette.data(), 256, 0, false);
}

Word MenuRowY(int row) {
    if (row == 0) return TOOL_AREA_TOP + 1;
    return Word(TOOL_AREA_TOP + row * (LH() + MENU_ROW_GAP));
}
