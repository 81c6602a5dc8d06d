// FilterMenu: the filter buttons and keys of the colour menu.
#include "FilterMenu.h"

#include <string>

#include "Filters.h"
#include "MainScreen.h"
#include "SoftDialog.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "X_Text.h"
#include "ZoomView.h"

namespace {

constexpr ID_Typ BTN_BIG_8 = 20, BTN_BIG_4 = 21, BTN_OUT_8 = 22, BTN_OUT_4 = 23, BTN_SOFT = 24;
constexpr ID_Typ BTN_UNDO = 37;
constexpr int GAP = 6;

void redraw() {
    DrawZoom();
    DrawPreview();
}

void filter(void (*f)()) {
    // Taken before f changes the pixels; each filter replaces the copy of the one before.
    TakeUndo();
    f();
    redraw();
}

}  // namespace

void AddFilterButtons() {
    Word x = Word(ZoomW + 1);
    const Word y = MenuRowY(0);
    AddKeyButton(BTN_BIG_8, x, y, MASK_CLICK_RIGHT, "big", "B");
    AddKeyButton(BTN_BIG_4, x, y, MASK_CLICK_LEFT, "big", "b");
    x = Word(x + TextWidth("big") + GAP);
    AddKeyButton(BTN_OUT_8, x, y, MASK_CLICK_RIGHT, "out", "O");
    AddKeyButton(BTN_OUT_4, x, y, MASK_CLICK_LEFT, "out", "o");
    x = Word(x + TextWidth("out") + GAP);
    AddKeyButton(BTN_SOFT, x, y, MASK_CLICK, "Soft", "S");
    AddKeyButton(BTN_UNDO, Word(ZoomW + 1), MenuRowY(2), MASK_CLICK, "Undo", "U");
}

bool FilterKey(uint8_t key) {
    switch (key) {
        case 'B': filter(Grow8); return true;
        case 'b': filter(Grow4); return true;
        case 'O': filter(Outline8); return true;
        case 'o': filter(Outline4); return true;
        case 'S': case 's':
            TakeUndo();
            SoftDialog();
            return true;
        case 'U': case 'u':
            // No new copy is taken, so Undo cannot itself be undone.
            RestoreUndo();
            redraw();
            return true;
        default: return false;
    }
}
