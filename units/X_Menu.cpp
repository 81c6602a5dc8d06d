// Pop-up menus.
//
// Invariants: item number i (from 1) is menu.items[i - 1] when it exists;
// every read of an item goes through item_at(), which answers nullptr for a
// number with no item, so a menu whose count and list disagree (killed, or
// set up by hand) draws and answers nothing for the missing items instead of
// reading past the list. Item rows are LineHeight apart, starting two pixels
// inside the panel.
#include "X_Menu.h"

#include <algorithm>

#include "X_Box.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/devices/keyboard.h"

namespace {

// The panel's edge and the gap to the items and the bar.
constexpr Word PANEL_INSET = 1;
constexpr Word ITEM_INSET = 2;
constexpr Word PANEL_PAD = 2 * ITEM_INSET;

constexpr uint8_t KEY_EXTENDED = 0;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t KEY_SPACE = 32;

const Menu_Item* item_at(const Menu_Rec& menu, int number) {
    if (number < 1 || number > int(menu.items.size())) return nullptr;
    return &menu.items[size_t(number - 1)];
}

Word item_id(const Menu_Rec& menu, int number) {
    const Menu_Item* item = item_at(menu, number);
    return item ? item->ID : 0;
}

Word item_top(const Menu_Rec& menu, int number) {
    return Word(menu.y1 + ITEM_INSET + LineHeight() * (number - 1));
}

// The item's text, centred in the menu width, on its row.
void draw_item_text(const Menu_Rec& menu, int number) {
    const Menu_Item* item = item_at(menu, number);
    if (!item) return;
    OutColorText(Integer(menu.x1 + ITEM_INSET), Integer(item_top(menu, number)), menu.c5, menu.c6,
                 CenterPad(item->text, menu.width));
}

// Paints item number's row in color and its text over it; a number outside
// 1..count has no row inside the panel and paints nothing.
void paint_row(const Menu_Rec& menu, int number, Byte color) {
    if (number < 1 || number > menu.count) return;
    box(Word(menu.x1 + ITEM_INSET), item_top(menu, number), Word(menu.x2 - ITEM_INSET),
        item_top(menu, number + 1), color);
    draw_item_text(menu, number);
}

char upcase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The last item whose hot key is key (already upper-cased), as typed or
// upper-cased; 0 when none.
int hot_key_item(const Menu_Rec& menu, char key) {
    int found = 0;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const char hot = menu.items[i].hot_key;
        if (hot == key || upcase(hot) == key) found = int(i + 1);
    }
    return found;
}

void move_bar(Menu_Rec& menu, int to) {
    Menu_Bar(menu, menu.selected, Byte(to));
    menu.selected = Byte(to);
}

// An extended key: the arrows move the bar round the items.
void extended_key(Menu_Rec& menu, uint8_t scan) {
    if (menu.count == 0) return;
    if (scan == pc::scan::UP)
        move_bar(menu, menu.selected <= 1 ? menu.count : menu.selected - 1);
    else if (scan == pc::scan::DOWN)
        move_bar(menu, menu.selected >= menu.count ? 1 : menu.selected + 1);
}

// A click on a menu without items: there is nothing to choose, so the
// click cancels (an item's ID would otherwise end the run).
bool clicked_empty(const Menu_Rec& menu) {
    return menu.items.empty() && (ButtonStatus & menu.mask) != 0 &&
           InBox(Integer(menu.x1), Integer(menu.y1), Integer(menu.x2), Integer(menu.y2));
}

}  // namespace

void Init_Menu(Menu_Rec& menu, Byte c1, Byte c2, Byte c3, Byte c4, Byte c5, Byte c6, Byte mask) {
    menu.c1 = c1;
    menu.c2 = c2;
    menu.c3 = c3;
    menu.c4 = c4;
    menu.c5 = c5;
    menu.c6 = c6;
    menu.mask = mask;
    menu.count = 0;
    menu.width = 0;
    menu.items.clear();
}

void Add_Menu_Item(Menu_Rec& menu, Word ID, const std::string& text, char hot_key) {
    menu.items.push_back(Menu_Item{ID, text, hot_key});
    menu.width = std::max(menu.width, TextWidth(text));
    menu.count = Byte(menu.count + 1);  // the count is a byte, as in the record
}

void Show_Menu(Menu_Rec& menu, Word x, Word y) {
    const Word line = LineHeight();
    menu.x1 = x;
    menu.x2 = Word(x + menu.width + PANEL_PAD);
    menu.y1 = y;
    menu.y2 = Word(y + line * menu.count + PANEL_PAD);
    Shadow_Box(Word(menu.x1 + PANEL_INSET), Word(menu.y1 + PANEL_INSET),
               Word(menu.x2 - PANEL_INSET), Word(menu.y2 - PANEL_INSET), menu.c1, menu.c2, menu.c3);
    for (int i = 1; i <= menu.count; ++i) draw_item_text(menu, i);
    menu.selected = 1;
    // The first bar is one row shorter than the ones Menu_Bar paints.
    box(Word(menu.x1 + ITEM_INSET), Word(menu.y1 + ITEM_INSET), Word(menu.x2 - ITEM_INSET),
        Word(menu.y1 + line + 1), menu.c4);
    draw_item_text(menu, 1);
}

void Menu_Bar(const Menu_Rec& menu, Byte old_item, Byte new_item) {
    paint_row(menu, old_item, menu.c2);
    paint_row(menu, new_item, menu.c4);
}

Word Menu_Mouse(Menu_Rec& menu) {
    if (!InBox(Integer(menu.x1), Integer(menu.y1), Integer(menu.x2), Integer(menu.y2))) return 0;
    const int line = std::max<int>(LineHeight(), 1);  // a 255-row user font wraps it to 0
    const int h = Word(Mouse_Y - menu.y1) / line + 1;
    if (h != menu.selected && h <= menu.count) {
        const bool shown = !isMouseHidden();
        if (shown) HideMouse();
        move_bar(menu, h);
        if (shown) ShowMouse();
    }
    if ((ButtonStatus & menu.mask) != 0) return item_id(menu, menu.selected);
    return 0;
}

Word Select_Menu(Menu_Rec& menu) {
    Word result = 0;
    bool done = false;
    ShowMouse();
    MouseMoved = false;
    while (!done) {
        if (MouseMoved) {
            result = Menu_Mouse(menu);
            if (result != 0 || clicked_empty(menu)) break;
        }
        // The key check is the loop's poll point: machine time passes and
        // the mouse handler runs there.
        if (!KeysPressed()) continue;
        HideMouse();
        const uint8_t key = uint8_t(upcase(char(GetKey())));
        if (key == KEY_EXTENDED) {
            extended_key(menu, GetKey());
        } else if (key == KEY_ENTER || key == KEY_SPACE) {
            result = item_id(menu, menu.selected);
            done = true;
        } else if (key == KEY_ESC) {
            result = 0;
            done = true;
        } else if (const int hit = hot_key_item(menu, char(key))) {
            move_bar(menu, hit);
        }
        ShowMouse();
        MouseMoved = false;
    }
    return result;
}

void Kill_Menu(Menu_Rec& menu) { menu.items.clear(); }
