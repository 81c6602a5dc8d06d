// The button list and the press protocol.
//
// Invariants: g_buttons holds the buttons in the order they were first
// added; each node's rec.label points at that node's own label string (a
// heap object, so it stays put when the list moves its nodes). IDs are
// unique in the list unless a caller's Set_Button renames a button onto
// another's number; searches take the first from the head either way.
#include "X_Button.h"

#include <memory>
#include <vector>

#include "X_Box.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"

namespace {

struct Node {
    Button_Rec rec;
    std::unique_ptr<std::string> label;
};

std::vector<Node> g_buttons;

// How often a held press looks at the mouse again.
constexpr uint32_t PRESS_POLL_MS = 10;
// Pause after a click that hit no button, so one click reports one miss.
constexpr uint32_t MISSED_PAUSE_MS = 100;
// Labels are counted strings.
constexpr size_t LABEL_MAX = 255;
// Panel around the label: one pixel of edge on each side of the text.
constexpr Word FACE_PAD_X = 2;
constexpr Word FACE_PAD_Y = 1;
// Kill_Button clears one pixel beyond the panel to the left and above.
constexpr Word KILL_MARGIN = 1;

Node* find(ID_Typ ID) {
    for (auto& n : g_buttons)
        if (n.rec.ID == ID) return &n;
    return nullptr;
}

bool hits(const Button_Rec& rec, Byte buttons) {
    return (rec.Mask & buttons) != 0 && rec.disabled == 0 &&
           InBox(Integer(rec.x1), Integer(rec.y1), Integer(rec.x2), Integer(rec.y2));
}

void draw_hiding_cursor(const Button_Rec& rec, bool raised) {
    HideMouse();
    Draw_Button(rec, raised);
    ShowMouse();
}

// Whether a press of rec is over, looked at once per poll.
bool press_ended(const Button_Rec& rec) {
    // A mask without any end bit would hold the press for ever; such a
    // button ends on release instead.
    const Byte mask =
        (rec.Mask & BUTTON_END_BITS) ? rec.Mask : Byte(rec.Mask | BUTTON_END_ON_RELEASE);
    if ((mask & BUTTON_END_ON_RELEASE) && ButtonStatus == 0) return true;
    if ((mask & BUTTON_END_ON_LEAVE) &&
        !InBox(Integer(rec.x1), Integer(rec.y1), Integer(rec.x2), Integer(rec.y2)))
        return true;
    return (mask & BUTTON_REPEAT) != 0;
}

}  // namespace

void Add_Button(ID_Typ ID, Word x, Word y, Byte C1, Byte C2, Byte C3, Byte high, Byte low,
                Byte Mask, const std::string& S) {
    const std::string text = S.substr(0, LABEL_MAX);
    Button_Rec rec;
    rec.ID = ID;
    rec.x1 = x;
    rec.y1 = y;
    rec.x2 = Word(x + TextWidth(text) + FACE_PAD_X);
    rec.y2 = Word(y + LineHeight() + FACE_PAD_Y);
    rec.C1 = C1;
    rec.C2 = C2;
    rec.C3 = C3;
    rec.high = high;
    rec.low = low;
    rec.Mask = Mask;
    rec.disabled = 0;

    Node* node = find(ID);
    if (!node) node = &g_buttons.emplace_back();
    node->label = std::make_unique<std::string>(text);
    rec.label = node->label.get();
    node->rec = rec;
    Draw_Button(node->rec, true);
}

void Add_Button_Gray(ID_Typ ID, Word x, Word y, Byte Mask, const std::string& S) {
    Add_Button(ID, x, y, Gray5, Gray4, Gray3, Gray0, Gray2, Mask, S);
}

void Add_ButtonInt_Gray(ID_Typ ID, Word x, Word y, Byte Mask, LongInt N) {
    Add_Button_Gray(ID, x, y, Mask, IntStr(N));
}

void Draw_Button(const Button_Rec& rec, bool raised) {
    if (ButtonRetrace) WaitRetrace();
    static const std::string none;
    const std::string& label = rec.label ? *rec.label : none;
    const auto x = Integer(rec.x1), y = Integer(rec.y1);
    if (raised)
        OutTextBox(x, y, rec.C1, rec.C3, rec.C2, rec.high, rec.low, label);
    else
        OutTextBoxDown(x, y, rec.C1, rec.C3, rec.C2, rec.high, rec.low, label);
}

ID_Typ Get_Pressed_Button() {
    if (isMouseHidden() || g_buttons.empty() || ButtonStatus == 0) return 0;
    const Byte buttons = Byte(ButtonStatus);
    for (const auto& n : g_buttons) {
        if (!hits(n.rec, buttons)) continue;
        // The mouse handler is the only code that runs while the press is
        // held, so the record cannot change under us; a copy keeps it simple.
        const Button_Rec rec = n.rec;
        draw_hiding_cursor(rec, false);
        do pc::delay_ms(PRESS_POLL_MS);
        while (!press_ended(rec));
        draw_hiding_cursor(rec, true);
        return rec.ID;
    }
    if (buttons != 0) {
        if (ButtonMissed) ButtonMissed();
        pc::delay_ms(MISSED_PAUSE_MS);
    }
    return 0;
}

void Kill_Button(ID_Typ ID) {
    for (auto it = g_buttons.begin(); it != g_buttons.end(); ++it) {
        if (it->rec.ID != ID) continue;
        const Button_Rec& r = it->rec;
        box(Word(r.x1 - KILL_MARGIN), Word(r.y1 - KILL_MARGIN), Word(r.x2 + KILL_MARGIN),
            Word(r.y2 + KILL_MARGIN), r.C2);
        g_buttons.erase(it);
        return;
    }
}

void Disable_Button(ID_Typ ID) {
    Node* n = find(ID);
    if (!n) return;
    n->rec.disabled = 1;
    Button_Rec greyed = n->rec;
    greyed.high = greyed.low;
    Draw_Button(greyed, true);
}

void Enable_Button(ID_Typ ID) {
    Node* n = find(ID);
    if (!n) return;
    n->rec.disabled = 0;
    Draw_Button(n->rec, true);
}

bool Button_Exists(ID_Typ ID) { return find(ID) != nullptr; }

void Get_Button(ID_Typ ID, Button_Rec& rec) {
    if (const Node* n = find(ID)) rec = n->rec;
}

void Set_Button(ID_Typ ID, const Button_Rec& rec) {
    Node* n = find(ID);
    if (!n) return;
    if (rec.label != n->label.get())
        n->label = std::make_unique<std::string>(rec.label ? rec.label->substr(0, LABEL_MAX) : "");
    n->rec = rec;
    n->rec.label = n->label.get();
}
