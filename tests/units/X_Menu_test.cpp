// Pop-up menus against the emulated machine: keys through the push-back
// buffer and the BIOS, the pointer through the mouse driver, the panel and
// the bar checked as plane bytes.
#include "X_Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "X_Box.h"
#include "X_Keys.h"
#include "platform/devices/keyboard.h"
#include "widget_fixture.h"

using namespace widget_test;

namespace {

constexpr Byte LIGHT = 31, FACE = 7, DARK = 8, BAR = 50, INK = 15, INK_SHADOW = 1;
constexpr Word MX = 10, MY = 10;
constexpr int L = 9;  // LineHeight of the 8 x 8 font

const std::string UP("\0\x48", 2);
const std::string DOWN("\0\x50", 2);
const std::string F1("\0\x3B", 2);

class Menus : public WidgetMachine {
protected:
    Menu_Rec menu;

    void TearDown() override {
        FlushKeys();
        Kill_Menu(menu);
        WidgetMachine::TearDown();
    }
    void init(Byte mask = 3) { Init_Menu(menu, LIGHT, FACE, DARK, BAR, INK, INK_SHADOW, mask); }
    // Five items; two share the hot key H (as typed and upper-cased).
    void build_five() {
        init();
        Add_Menu_Item(menu, 10, "Hallo", 'H');
        Add_Menu_Item(menu, 20, "Load", 'L');
        Add_Menu_Item(menu, 30, "Save", 's');
        Add_Menu_Item(menu, 40, "Ende (X)", 'x');
        Add_Menu_Item(menu, 50, "Hilfe", 'h');
        show();
    }
    void show() {
        HideMouse();
        Show_Menu(menu, MX, MY);
        ShowMouse();
    }
    // Items whose rows hold bar-coloured pixels.
    std::vector<int> bar_items() {
        HideMouse();
        std::vector<int> out;
        for (int i = 1; i <= menu.count; ++i) {
            int n = 0;
            for (int y = MY + 2 + L * (i - 1); y < MY + 2 + L * i; ++y)
                for (int x = menu.x1 + 2; x < menu.x2 - 2; ++x) n += pixel(x, y) == BAR;
            if (n) out.push_back(i);
        }
        ShowMouse();
        return out;
    }
    void host_key(uint8_t scan, int64_t after_ms) {
        pc::HostEvent ev;
        ev.type = pc::HostEvent::Type::Key;
        ev.scancode = scan;
        ev.pressed = true;
        host_->push_event(ev, pc::now_ns() + after_ms * NS_PER_MS);
        ev.pressed = false;
        host_->push_event(ev, pc::now_ns() + (after_ms + 1) * NS_PER_MS);
    }
};

}  // namespace

TEST_F(Menus, ThreeItems24PixelsWideMakeAPanelFromXYToX28Y31) {
    init();
    for (Word id : {1, 2, 3}) Add_Menu_Item(menu, id, "   ", ' ');  // 24 pixels, no ink
    EXPECT_EQ(menu.width, 24);
    EXPECT_EQ(menu.count, 3);
    show();
    EXPECT_EQ(menu.x1, MX);
    EXPECT_EQ(menu.y1, MY);
    EXPECT_EQ(menu.x2, MX + 28);
    EXPECT_EQ(menu.y2, MY + 31);
    EXPECT_EQ(menu.selected, 1);
    HideMouse();
    // The raised panel lies one pixel inside the record's bounds.
    EXPECT_EQ(pixel(MX, MY), 0);
    EXPECT_EQ(pixel(MX + 1, MY + 1), LIGHT);
    EXPECT_EQ(pixel(MX + 27, MY + 30), DARK);
    EXPECT_EQ(pixel(MX + 28, MY + 31), 0);
    EXPECT_EQ(pixel(MX + 14, MY + 20), FACE);
    // The first bar covers rows y + 2 .. y + L and columns x + 2 .. x2 - 3.
    EXPECT_EQ(pixel(MX + 2, MY + 2), BAR);
    EXPECT_EQ(pixel(MX + 25, MY + L), BAR);
    EXPECT_EQ(pixel(MX + 26, MY + 2), FACE);
    EXPECT_EQ(pixel(MX + 2, MY + L + 1), FACE);
}

TEST_F(Menus, ItemsAreDrawnCentredInTheMenuWidth) {
    init();
    Add_Menu_Item(menu, 1, "WWWWW", 'w');  // 40 pixels: the menu width
    Add_Menu_Item(menu, 2, "W", 'v');      // padded to "  W  ", 8 pixels right of centre-left
    show();
    HideMouse();
    int first_ink = -1;
    for (int x = MX; x <= menu.x2 && first_ink < 0; ++x)
        for (int y = MY + 2 + L; y < MY + 2 + 2 * L; ++y)
            if (pixel(x, y) == INK) {
                first_ink = x;
                break;
            }
    EXPECT_GE(first_ink, MX + 2 + 16);
    EXPECT_LT(first_ink, MX + 2 + 24);
}

TEST_F(Menus, WidthIgnoresColourCodes) {
    init();
    Add_Menu_Item(menu, 1,
                  "\xAE"
                  "12\xAF"
                  "ab",
                  'a');
    EXPECT_EQ(menu.width, 16);
}

// Keys pushed before Select_Menu runs: what it returns and where the bar is.
TEST_F(Menus, KeysMoveTheBarAndChoose) {
    struct Case {
        std::string keys;
        Word result;
        int selected;
    };
    const Case cases[] = {
        {"s\x1b", 0, 3},     // a hot key only moves the bar
        {"S\x1b", 0, 3},     // typed upper case matches a lower-case hot key
        {"s\r", 30, 3},      // ... and Enter then chooses
        {"x ", 40, 4},       // ... or Space
        {"h\r", 50, 5},      // of two matching hot keys the last wins
        {"q\r", 10, 1},      // no match: nothing moves
        {UP + "\r", 50, 5},  // up from item 1 wraps to the last
        {DOWN + DOWN + "\r", 30, 3},
        {UP + DOWN + "\r", 10, 1},  // down from the last wraps to item 1
        {F1 + "\r", 10, 1},         // other extended keys are ignored
        {"\x1b", 0, 1},
    };
    for (const Case& c : cases) {
        build_five();
        PushKeys(c.keys);
        EXPECT_EQ(Select_Menu(menu), c.result) << c.keys;
        EXPECT_EQ(menu.selected, c.selected) << c.keys;
        EXPECT_EQ(bar_items(), std::vector<int>{c.selected}) << c.keys;
        EXPECT_FALSE(KeysPressed()) << c.keys;  // nothing read beyond the choice
        EXPECT_FALSE(isMouseHidden());
        Kill_Menu(menu);
    }
}

TEST_F(Menus, TheBarStaysWhereItWasForTheNextRun) {
    build_five();
    PushKeys(DOWN + "\r");
    EXPECT_EQ(Select_Menu(menu), 20);
    PushKeys(DOWN + "\r");
    EXPECT_EQ(Select_Menu(menu), 30);
}

TEST_F(Menus, AClickInsideThePanelBelowTheLastItemChoosesTheHighlightedItem) {
    build_five();
    PushKeys(DOWN);                // the bar to item 2 first
    move(MX + 8, menu.y2 - 1, 5);  // below item 5, inside the panel
    button(LEFT, true, 10);
    host_key(pc::scan::ESC, 1000);  // only a way out should the click not choose
    EXPECT_EQ(Select_Menu(menu), 20);
    EXPECT_EQ(menu.selected, 2);
    EXPECT_FALSE(isMouseHidden());
}

TEST_F(Menus, TheBarFollowsThePointerAndAClickChoosesTheItemUnderIt) {
    build_five();
    move(MX + 8, MY + 2 + L * 3 + 4, 5);  // over item 4
    button(LEFT, true, 10);
    EXPECT_EQ(Select_Menu(menu), 40);
    EXPECT_EQ(bar_items(), std::vector<int>{4});
}

TEST_F(Menus, AButtonOutsideTheMaskMovesOnlyTheBar) {
    build_five();
    init(1);  // left only
    Add_Menu_Item(menu, 10, "Hallo", 'H');
    Add_Menu_Item(menu, 20, "Load", 'L');
    Add_Menu_Item(menu, 30, "Save", 's');
    show();
    move(MX + 8, MY + 2 + L * 2 + 3, 5);  // over item 3
    button(RIGHT, true, 10);
    button(RIGHT, false, 30);
    host_key(pc::scan::ESC, 60);
    EXPECT_EQ(Select_Menu(menu), 0);
    EXPECT_EQ(menu.selected, 3);
    EXPECT_EQ(bar_items(), std::vector<int>{3});
}

// One mouse step at a time: the pointer and the buttons as the driver reports them.
TEST_F(Menus, MenuMouseStep) {
    struct Case {
        int x, y;
        int button;  // -1: none held
        Word result;
        int selected;
    };
    const Case cases[] = {
        {MX + 8, MY + 2 + L * 2 + 1, RIGHT, 0, 3},  // right is not in mask 1: bar only
        {MX + 8, MY + 2 + L + 1, LEFT, 20, 2},
        {MX + 8, MY, LEFT, 10, 1},  // the top edge counts as item 1
        {MX + 8, MY + 2 + L + 1, -1, 0, 2},
        {200, MY + 20, LEFT, 0, 1},  // outside the panel: nothing
    };
    for (const Case& c : cases) {
        init(1);
        Add_Menu_Item(menu, 10, "Hallo", 'H');
        Add_Menu_Item(menu, 20, "Load", 'L');
        Add_Menu_Item(menu, 30, "Save", 's');
        show();
        move(c.x, c.y);
        if (c.button >= 0) button(c.button, true);
        EXPECT_EQ(Menu_Mouse(menu), c.result) << c.x << "," << c.y;
        EXPECT_EQ(menu.selected, c.selected) << c.x << "," << c.y;
        EXPECT_FALSE(isMouseHidden());
        if (c.button >= 0) button(c.button, false);
        Kill_Menu(menu);
    }
}

TEST_F(Menus, MenuBarRepaintsTheOldRowInTheFaceAndTheNewOneInTheBar) {
    build_five();
    HideMouse();
    Menu_Bar(menu, 1, 4);
    ShowMouse();
    EXPECT_EQ(bar_items(), std::vector<int>{4});
    HideMouse();
    // Menu_Bar's rows reach the next item's top, one row further than the first bar.
    EXPECT_EQ(pixel(menu.x2 - 3, MY + 2 + L * 4 - 1), BAR);
    EXPECT_EQ(pixel(menu.x2 - 2, MY + 2 + L * 3), FACE);
    // Item 0 and items past the count have no row: nothing is painted for them.
    box(0, 0, 100, MY, 3);
    Menu_Bar(menu, 0, 6);
    Menu_Bar(menu, 4, 0);
    for (int y = 0; y < MY; ++y) ASSERT_EQ(pixel(MX + 4, y), 3) << y;
    EXPECT_EQ(pixel(MX + 4, menu.y2 + 2), 0);
    EXPECT_TRUE(bar_items().empty());  // the bar left item 4 for no item
}

TEST_F(Menus, AnEmptyMenuShowsAnEmptyPanelAndSelectReturnsZero) {
    init();
    show();
    EXPECT_EQ(menu.x2, MX + 4);
    EXPECT_EQ(menu.y2, MY + 4);
    HideMouse();
    EXPECT_EQ(pixel(MX + 1, MY + 1), LIGHT);
    EXPECT_EQ(pixel(MX + 3, MY + 3), DARK);
    ShowMouse();
    for (const std::string& keys : {UP + "\r", DOWN + " ", std::string("a\x1b")}) {
        PushKeys(keys);
        EXPECT_EQ(Select_Menu(menu), 0);
    }
    // A click inside ends it too; the Esc long after is only a way out.
    move(MX + 2, MY + 2, 5);
    button(LEFT, true, 10);
    host_key(pc::scan::ESC, 500);
    const int64_t t0 = pc::now_ns();
    EXPECT_EQ(Select_Menu(menu), 0);
    EXPECT_LT(pc::now_ns() - t0, 500 * NS_PER_MS);
}

TEST_F(Menus, AKilledMenuKeepsItsCountAndColoursButNoItems) {
    build_five();
    Kill_Menu(menu);
    EXPECT_TRUE(menu.items.empty());
    EXPECT_EQ(menu.count, 5);
    EXPECT_EQ(menu.c4, BAR);
    show();  // draws the panel for five rows and no text
    HideMouse();
    int ink = 0;
    for (int y = menu.y1; y <= menu.y2; ++y)
        for (int x = menu.x1; x <= menu.x2; ++x) ink += pixel(x, y) == INK;
    EXPECT_EQ(ink, 0);
    ShowMouse();
    PushKeys(UP + "\r");
    EXPECT_EQ(Select_Menu(menu), 0);  // item 5 has no ID any more
    Init_Menu(menu, LIGHT, FACE, DARK, BAR, INK, INK_SHADOW, 3);
    EXPECT_EQ(menu.count, 0);
    EXPECT_EQ(menu.width, 0);
}
