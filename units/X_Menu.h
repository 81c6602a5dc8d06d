// X_Menu: a vertical pop-up menu of text items in a raised panel with a
// highlight bar, run with the keyboard and the mouse until the user chooses
// an item or cancels.
//
// Invariants:
// - Items keep the order they were added in and are numbered from 1 at the
//   head; `selected` is the number of the highlighted item.
// - The menu record belongs to the caller and owns its items and their texts.
// - Every lookup of an item by number is bounds-checked: an item number with
//   no item behind it (an empty or killed menu) has no text and ID 0.
// - Only Select_Menu and Menu_Mouse hide the mouse cursor around their own
//   drawing; callers hide it around Show_Menu and Menu_Bar.
// - Select_Menu polls the keyboard on every pass, so it never spins without
//   machine time passing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "X_Const.h"

struct Menu_Item {
    Word ID = 0;
    std::string text;   // may hold colour codes
    char hot_key = 0;
};

// Fields in the order of the menu record; `items` stands for the list head.
struct Menu_Rec {
    Word x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the panel, set by Show_Menu
    Byte c1 = 0;        // light edge
    Byte c2 = 0;        // face
    Byte c3 = 0;        // dark edge
    Byte c4 = 0;        // highlight bar
    Byte c5 = 0;        // item text
    Byte c6 = 0;        // item text shadow
    Byte count = 0;     // number of items
    Word width = 0;     // largest TextWidth of the item texts
    Byte selected = 0;  // number (from 1) of the highlighted item
    Byte mask = 0;      // mouse buttons that choose: bit 0 left, 1 right, 2 middle
    std::vector<Menu_Item> items;
};

// Sets the colours and the mouse mask and empties the menu.
void Init_Menu(Menu_Rec& menu, Byte c1, Byte c2, Byte c3, Byte c4, Byte c5, Byte c6, Byte mask);
// Appends an item; the menu widens to its text.
void Add_Menu_Item(Menu_Rec& menu, Word ID, const std::string& text, char hot_key);
// Draws the panel with its top-left corner at (x, y) and the bar on item 1.
void Show_Menu(Menu_Rec& menu, Word x, Word y);
// Runs the menu until an item is chosen (its ID) or Esc (0); the cursor is
// shown on return and the menu stays on screen.
Word Select_Menu(Menu_Rec& menu);
// Frees the items; count and colours stay until the next Init_Menu.
void Kill_Menu(Menu_Rec& menu);
// Moves the bar from item old_item to item new_item.
void Menu_Bar(const Menu_Rec& menu, Byte old_item, Byte new_item);
// One mouse step: the bar follows the pointer over the panel; returns the
// highlighted item's ID while a mouse button of the mask is down, else 0.
Word Menu_Mouse(Menu_Rec& menu);
