// ColourMenu: the "Pal" menu's frame and the palette-display choice (see
// ColourMenu.h).
#include "ColourMenu.h"

#include "FilterMenu.h"
#include "HelpScreen.h"
#include "MainScreen.h"
#include "PalEdit.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "X_Keys.h"
#include "X_Text.h"
#include "ZoomView.h"

namespace {

// Runs a key loop that handles M and E itself and passes other ordinary keys to FilterKey. Each
// button is registered with the key it stands for, so clicks and typing reach the same switch.
// After the palette editor or the help screen the buttons are added again before the next wait.
// MenuEnter opens the menu, and Enter or Esc closes it through MenuExit.
constexpr ID_Typ BTN_MODE = 25;
constexpr ID_Typ BTN_EDIT = 38;
constexpr ID_Typ BTN_OK = 39;
constexpr ID_Typ BTN_RGB = 50;
constexpr ID_Typ BTN_16X16 = 51;

}  // namespace

void AddColourMenuButtons() {
    const int x0 = ZoomW + 1;
    AddFilterButtons();
    AddKeyButton(BTN_MODE, Word(x0), MenuRowY(1), MASK_CLICK, "Mode", "M");
    // "Edit" follows the place of the undo button of the filters' row.
    AddKeyButton(BTN_EDIT, Word(x0 + TextWidth("Undo") + 6), MenuRowY(2), MASK_CLICK, "Edit", "E");
    AddKeyButton(BTN_OK, Word(W() - TextWidth("Ok.") - 4), MenuRowY(3), MASK_CLICK, "Ok.",
                 std::string(1, char(KEY_ESC)));
}

void ChoosePalDisplay() {
    const int lh = LH();
    ShowMessage("");
    DisableButtons(MENU_FIRST_ID, MENU_LAST_ID);
    const Word y = Word(H() - (3 * lh >> 1));
    AddKeyButton(BTN_RGB, 10, y, MASK_CLICK, "1: 6-7-7 RGB", "1");
    AddKeyButton(BTN_16X16, Word(TextWidth("1: 6-7-7 RGB") + 20), y, MASK_CLICK, "2: 16x16", "2");
    OutTextShadow(10, int16_t(ZoomH + lh + 2), Gray5, Gray3, "Select Mode of Palette-design.");
    uint8_t key = 0;
    do {
        key = WaitForKey(false);
        if (key == KEY_EXTENDED) GetKey();  // the scan code of an extended key
    } while (key != '1' && key != '2');
    PalDisplay = Byte(key - '1');
    DrawPaletteStrip();
    EnableButtons(MENU_FIRST_ID, MENU_LAST_ID);
    KillKeyButtons(BTN_RGB, BTN_16X16);
    ShowMessage(std::string("Pal-Mode ") + char(key) + " selected.");
}

void ColourMenu() {
    MenuEnter();
    AddColourMenuButtons();
    for (;;) {
        const uint8_t key = WaitForKey(true);
        LastKey = key;
        switch (key) {
            case KEY_ENTER: case KEY_ESC: MenuExit(); return;
            case 'M': case 'm': ChoosePalDisplay(); break;
            case 'E': case 'e':
                PaletteEditor();
                AddColourMenuButtons();
                break;
            case KEY_EXTENDED:
                // The scan code is read even when it is not F1, so it cannot reach FilterKey as an
                // ordinary key.
                if (GetKey() == SCAN_F1) {
                    ShowHelp(HELP_COLOUR_MENU);
                    // The main screen is restored first, then the menu is entered again and its
                    // buttons added on top.
                    RestoreMainScreen();
                    MenuEnter();
                    AddColourMenuButtons();
                }
                break;
            default: FilterKey(key); break;
        }
    }
}
