// SoftDialog: the curve, the parameter keys and the application.
#include "SoftDialog.h"

#include <algorithm>
#include <string>

#include "MainScreen.h"
#include "Planor.h"
#include "SoftFilter.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "X_Box.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "ZoomView.h"
#include "platform/dos/runtime.h"

namespace {

constexpr ID_Typ BTN_DOWN = PAGE_FIRST_ID, BTN_UP = PAGE_FIRST_ID + 1, BTN_OK = PAGE_FIRST_ID + 2;
constexpr Byte MASK_HELD = BUTTON_END_ON_RELEASE | BUTTON_END_ON_LEAVE | BUTTON_REPEAT | BUTTON_LEFT |
                           BUTTON_RIGHT;  // E3h: repeats while held
constexpr char LEFT_ARROW = char(27), RIGHT_ARROW = char(26);
constexpr int X_TICKS = 10, Y_TICKS = 10;
constexpr double GRAPH_TOP_VALUE = 180.0;  // a value that reaches the top of the graph

// The dialog's area below the zoom window, down to the last row (the axis
// ticks reach it) and up to the preview's frame line, which stays.
void clear_dialog() { box(0, ZoomH, Word(ZoomW - 1), H(), 0); }

void draw_axes() {
    Line(1, Word(H() - 5), Word(ZoomW / 2), Word(H() - 5), Gray2);
    Line(5, Word(ZoomH + 1), 5, Word(H() - 5), Gray2);
    for (int i = 1; i <= X_TICKS; ++i) {
        const Word x = Word(i * ZoomW / (2 * X_TICKS));
        Line(x, Word(H() - 5), x, Word(H() - 1), Gray2);
    }
    for (int i = 1; i < Y_TICKS; ++i) {
        const Word y = Word((H() - ZoomH) * i / Y_TICKS + ZoomH);
        Line(1, y, 5, y, Gray2);
    }
}

// The weight over the distances 0 to 10, relative to the normaliser.
void draw_graph() {
    const int x1 = 6, y1 = ZoomH, x2 = ZoomW / 2, y2 = H() - 6;
    const double span = double(x2 - x1);
    // Values beyond the top are held at the graph's top edge, so the curve
    // never runs into the zoom window.
    auto y_of = [&](double t) {
        const double v = SoftWeight(t) / SoftNorm * (y2 - y1) / GRAPH_TOP_VALUE;
        return Integer(y2 - int(std::clamp(v, 0.0, double(y2 - y1))));
    };
    WaitRetrace();
    box(Word(x1), Word(y1 + 1), Word(x2 - 1), Word(y2), 0);
    MoveTo(Integer(x1), y_of(SOFT_MAX_RADIUS / span));
    for (int i = 1; i < x2 - x1; ++i) LineTo(Integer(x1 + i), y_of(SOFT_MAX_RADIUS * i / span), Gray5);
}

void add_buttons() {
    Word x = Word(ZoomW / 2 + 2);
    const Word y = Word(ZoomH + 5);
    const struct {
        ID_Typ id;
        std::string label, keys;
        Byte mask;
    } buttons[] = {{BTN_DOWN, std::string(1, LEFT_ARROW), ExtendedKey(SCAN_LEFT), MASK_HELD},
                   {BTN_UP, std::string(1, RIGHT_ARROW), ExtendedKey(SCAN_RIGHT), MASK_HELD},
                   {BTN_OK, "Ok.", std::string(1, char(KEY_ENTER)), MASK_CLICK}};
    for (const auto& b : buttons) {
        AddKeyButton(b.id, x, y, b.mask, b.label, b.keys);
        x = Word(x + TextWidth(b.label) + 8);
    }
}

// Steps the base; a key already waiting is kept for the next pass (or
// dropped) instead of redrawing the curve for every step.
void step(bool up) {
    SoftBase = up ? SoftStepUp(SoftBase) : SoftStepDown(SoftBase);
    SoftScale = SoftScaleFor(SoftBase);
    if (KeysPressed()) {
        const uint8_t k = GetKey();
        if (k == '+' || k == '-' || k == KEY_ESC || k == KEY_ENTER) {
            PushKeys(std::string(1, char(k)));
            return;
        }
        if (k == KEY_EXTENDED) GetKey();
    }
    ComputeSoftNorm();
    draw_graph();
}

// Reads keys until Enter (true) or Esc (false).
bool choose_parameters() {
    for (;;) {
        uint8_t k = WaitForKey(false);
        if (k == KEY_EXTENDED) {
            const uint8_t scan = GetKey();
            if (scan == SCAN_LEFT) PushKeys("-");
            if (scan == SCAN_RIGHT) PushKeys("+");
            continue;
        }
        if (k == KEY_ENTER) return true;
        if (k == KEY_ESC) return false;
        if (k == '+' || k == '-') step(k == '+');
    }
}

void apply() {
    // The normaliser always matches the shown parameters, also when the
    // last step's redraw was skipped for a waiting key.
    ComputeSoftNorm();
    SoftRadius = ComputeSoftRadius();
    rectangle(9, ZoomH, 11, Word(H() - 2), Gray3);
    OutTextShadow(20, int16_t(ZoomH + 3), Gray5, Gray3, "Range : " + IntStr(SoftRadius));
    OutTextShadow(20, int16_t(ZoomH + LH() + 8), Gray5, Gray3, "! Please Wait !");
    ComputeSoftKernel();
    const int w = EdWidth();
    SoftApply([&](int x) {
        Line(10, Word(ZoomH + 1), 10, Word(ZoomH + 1 + (H() - ZoomH - 3) * x / w), Gray5);
        pc::keep_window_current();  // the window shows the bar while the filter runs
    });
    clear_dialog();
}

}  // namespace

void SoftDialog() {
    DisableButtons(MENU_FIRST_ID, MENU_LAST_ID);
    clear_dialog();
    draw_axes();
    add_buttons();
    SoftScale = SOFT_START_SCALE;
    SoftBase = SOFT_START_BASE;
    ComputeSoftNorm();
    draw_graph();
    const bool accepted = choose_parameters();
    HideMouse();
    KillKeyButtons(BTN_DOWN, BTN_OK);
    clear_dialog();
    EnableButtons(MENU_FIRST_ID, MENU_LAST_ID);
    if (accepted) apply();
    DrawTitleLine();
    DrawZoom();
    DrawPreview();
}
