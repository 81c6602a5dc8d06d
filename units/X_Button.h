// X_Button: a dynamic button manager. A program adds labelled buttons under
// numbers of its own choosing and polls Get_Pressed_Button, which draws the
// clicked button pressed while the mouse button is held and answers with its
// number, or 0.
//
// Invariants:
// - Buttons are kept in the order they were first added; adding an existing
//   ID replaces that button in its place (and enables it again). Every search
//   runs from the head, so of two overlapping buttons the older one wins.
// - Each button owns its label; a record's `label` points at that copy and
//   stays valid until the button is killed or replaced.
// - Unknown IDs are ignored by every operation.
// - Only Get_Pressed_Button hides the mouse cursor around its own drawing;
//   callers of Draw_Button, Disable_Button, Enable_Button, Kill_Button and
//   the Add_* forms hide it around them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "X_Const.h"

// Button number; 0 means no button.
using ID_Typ = Word;

// Mask bits of a button: which mouse buttons press it and how a press ends.
constexpr Byte BUTTON_LEFT = 0x01;
constexpr Byte BUTTON_RIGHT = 0x02;
constexpr Byte BUTTON_MIDDLE = 0x04;
constexpr Byte BUTTON_REPEAT = 0x20;           // reported at once, again on every poll while held
constexpr Byte BUTTON_END_ON_LEAVE = 0x40;     // the press ends when the pointer leaves the button
constexpr Byte BUTTON_END_ON_RELEASE = 0x80;   // the press ends when all mouse buttons are up
constexpr Byte BUTTON_MOUSE_BITS = BUTTON_LEFT | BUTTON_RIGHT | BUTTON_MIDDLE;
constexpr Byte BUTTON_END_BITS = BUTTON_REPEAT | BUTTON_END_ON_LEAVE | BUTTON_END_ON_RELEASE;

// One button, fields in the order of the 21-byte record of the 16-bit
// layout (the label there is a far pointer).
struct Button_Rec {
    ID_Typ ID = 0;
    Word x1 = 0, y1 = 0;  // top-left corner
    Word x2 = 0, y2 = 0;  // bottom-right: x1 + TextWidth(label) + 2, y1 + LineHeight + 1
    Byte C1 = 0;          // light edge
    Byte C2 = 0;          // face
    Byte C3 = 0;          // dark edge
    Byte high = 0;        // label colour
    Byte low = 0;         // label shadow colour
    Byte Mask = 0;        // BUTTON_* bits
    Byte disabled = 0;    // not 0: never reported as pressed
    const std::string* label = nullptr;  // the button's own copy of its label
};

// Called when a mouse button is pressed over no button (does nothing at start).
inline std::function<void()> ButtonMissed = [] {};
// When true every drawing of a button first waits for a vertical retrace.
inline bool ButtonRetrace = false;

// Adds (or replaces, keeping its place) button ID at (x, y) and draws it raised.
void Add_Button(ID_Typ ID, Word x, Word y, Byte C1, Byte C2, Byte C3, Byte high, Byte low,
                Byte Mask, const std::string& S);
// Add_Button in the panel colours: Gray5, Gray4, Gray3 edges and face, Gray0
// label with a Gray2 shadow.
void Add_Button_Gray(ID_Typ ID, Word x, Word y, Byte Mask, const std::string& S);
// Add_Button_Gray labelled with the decimal text of N.
void Add_ButtonInt_Gray(ID_Typ ID, Word x, Word y, Byte Mask, LongInt N);

// The number of the button the user clicked (after the press has ended), or
// 0: no cursor shown, no buttons, no mouse button down, or a miss.
ID_Typ Get_Pressed_Button();

// Paints the button's area (and one pixel left and above) in its face colour
// and removes it.
void Kill_Button(ID_Typ ID);
// Draws rec raised or pressed.
void Draw_Button(const Button_Rec& rec, bool raised);
// Marks the button disabled and draws it greyed.
void Disable_Button(ID_Typ ID);
// Marks the button enabled and draws it raised.
void Enable_Button(ID_Typ ID);
bool Button_Exists(ID_Typ ID);
// Copies the button's record into rec; rec is untouched for an unknown ID.
void Get_Button(ID_Typ ID, Button_Rec& rec);
// Copies rec over the button with that ID. When rec.label points at another
// string, the button takes a copy of that text (it keeps owning its label).
void Set_Button(ID_Typ ID, const Button_Rec& rec);
