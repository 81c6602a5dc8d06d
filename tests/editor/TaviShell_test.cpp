// TaviShell: the font and the scroll labels each screen size gets, the
// start view, the message line's cut, the beep on the speaker, the menu
// protocol around the colour menu, and the scroll buttons under the mouse
// (left button one step and repeating while held, right button the border).
#include "TaviShell.h"

#include <array>
#include <fstream>
#include <vector>

#include "ColourMenu.h"
#include "MainScreen.h"
#include "PalFile.h"
#include "ToolsMenu.h"

#include <gtest/gtest.h>

#include "Planor.h"
#include "TaviKeys.h"
#include "X_Button.h"
#include "X_Text.h"
#include "ZoomView.h"
#include "editor_fixture.h"
#include "platform/devices/timer.h"
#include "platform/pc.h"

namespace {

using editor_test::EditorMachine;
using editor_test::pixel;

// Times handed to the host are in nanoseconds, as pc::now_ns() gives them, so a time in
// milliseconds is multiplied by this.
constexpr int64_t MS = 1'000'000;

// A button without a label gives "", so the null label pointer is not followed.
std::string label_of(ID_Typ id) {
    Button_Rec rec;
    Get_Button(id, rec);
    return rec.label ? *rec.label : "";
}

struct ModeCase {
    Byte mode;
    int width, height;
    int line_height;  // font height + 1
    // Three quarters of the screen plus one, in whole numbers: a height of 282 gives 282 * 3 / 4 +
    // 1 = 212.
    int zoom_w, zoom_h;
    // An eighth of the screen; the width goes up to a multiple of 8 (360 / 8 = 45 becomes 48), the
    // height is cut (564 / 8 becomes 70).
    int work_w, work_h;
};

class EveryModeScreen : public EditorMachine, public ::testing::WithParamInterface<ModeCase> {
protected:
    // SetUp() asks for the mode when it opens the editor, so each case starts in its own screen
    // size.
    Byte mode() const override { return GetParam().mode; }
};

TEST_P(EveryModeScreen, FontLabelsGeometryAndStartSizeFollowTheScreen) {
    const ModeCase c = GetParam();
    EXPECT_EQ(GetMaxX, c.width);
    EXPECT_EQ(GetMaxY, c.height);
    // One byte address covers four pixels, one in each plane: 416 / 4 = 104.
    EXPECT_EQ(BytesPerLine, 104) << "the virtual screen is 416 pixels wide";
    EXPECT_EQ(LineHeight(), c.line_height);
    EXPECT_EQ(ZoomW, c.zoom_w);
    EXPECT_EQ(ZoomH, c.zoom_h);
    EXPECT_EQ(EdWidth(), c.work_w);
    EXPECT_EQ(EdHeight(), c.work_h);
    // Labels: at least one character shorter than eight, all four alike,
    // and the two rows fit the tool area.
    const std::string left = label_of(4), right = label_of(6), up = label_of(8), down = label_of(2);
    EXPECT_LE(left.size(), 7u);
    EXPECT_EQ(left.size(), right.size());
    EXPECT_EQ(up.size(), down.size());
    EXPECT_EQ(left.substr(0, 2), "4-");
    // The up and down labels share a column, so only the wider one counts; in mode 0 all this must
    // stay below 320 - 241 = 79 pixels.
    EXPECT_LT(TextWidth(left + right) + 12 + std::max(TextWidth(up), TextWidth(down)), GetMaxX - ZoomW);
    // Every main button lies on the screen and right of the zoom window.
    for (ID_Typ id = 2; id <= 16; ++id) {
        Button_Rec rec;
        Get_Button(id, rec);
        EXPECT_GE(rec.x1, ZoomW) << id;
        EXPECT_LT(rec.x2, GetMaxX) << id << ": its right edge on the screen";
        EXPECT_LT(rec.y2, ZoomH) << id;
    }
    // No two buttons overlap (the pairs at one place answer different mouse
    // buttons and count as one).
    const ID_Typ shown[] = {2, 4, 6, 8, 10, 11, 12, 13, 14, 15};
    for (ID_Typ a : shown)
        for (ID_Typ b : shown) {
            // Takes each pair once and keeps a button from being compared with itself.
            if (a >= b) continue;
            Button_Rec ra, rb;
            Get_Button(a, ra);
            Get_Button(b, rb);
            // The edges belong to the button, so two buttons that share even one pixel column or
            // row do not count as apart.
            const bool apart = ra.x2 < rb.x1 || rb.x2 < ra.x1 || ra.y2 < rb.y1 || rb.y2 < ra.y1;
            EXPECT_TRUE(apart) << label_of(a) << " and " << label_of(b);
        }
}

// Whether the buttons first..last that exist lie in the tool area (right of
// the zoom window, above its bottom, on the screen) and apart from each other.
void expect_buttons_in_tool_area_and_apart(ID_Typ first, ID_Typ last, const char* menu) {
    std::vector<Button_Rec> recs;
    for (ID_Typ id = first; id <= last; ++id) {
        Button_Rec rec;
        Get_Button(id, rec);
        // Ids in the range may be unused; they have no label and no place to check.
        if (!rec.label) continue;
        EXPECT_GE(rec.x1, ZoomW) << menu << " " << *rec.label;
        EXPECT_LT(rec.x2, GetMaxX) << menu << " " << *rec.label;
        EXPECT_GE(rec.y1, TOOL_AREA_TOP) << menu << " " << *rec.label;
        EXPECT_LT(rec.y2, ZoomH - 1) << menu << " " << *rec.label;
        // recs holds only the buttons accepted before this one, so every pair is compared once.
        for (const Button_Rec& o : recs) {
            const bool same_place = o.x1 == rec.x1 && o.y1 == rec.y1;  // one button, two mouse buttons
            const bool apart = o.x2 < rec.x1 || rec.x2 < o.x1 || o.y2 < rec.y1 || rec.y2 < o.y1;
            EXPECT_TRUE(same_place || apart) << menu << ": " << *o.label << " and " << *rec.label;
        }
        recs.push_back(rec);
    }
    // Without this a menu that added no button at all would pass, since every check above would be
    // skipped.
    EXPECT_FALSE(recs.empty()) << menu;
}

TEST_P(EveryModeScreen, ToolsAndColourMenuButtonsLieApartInTheToolArea) {
    MenuEnter();
    AddToolsButtons();
    expect_buttons_in_tool_area_and_apart(MENU_FIRST_ID, MENU_LAST_ID, "tools menu");
    // Both menus are scanned over the same id range, so the first is left before the second adds
    // its buttons.
    MenuExit();
    MenuEnter();
    AddColourMenuButtons();
    expect_buttons_in_tool_area_and_apart(MENU_FIRST_ID, MENU_LAST_ID, "colour menu");
    MenuExit();
}

// The menus' buttons stand in four rows of the tool area: y 79, LH + 84,
// 2 LH + 90 and 3 LH + 96, with the line height of the mode's font.
TEST_P(EveryModeScreen, MenuButtonsStandInTheFourRowsOfTheToolArea) {
    const int lh = LineHeight();
    const int row_y[] = {79, lh + 84, 2 * lh + 90, 3 * lh + 96};
    struct RowCase {
        ID_Typ id;
        int row;
    };
    const auto expect_rows = [&](std::initializer_list<RowCase> cases, const char* menu) {
        for (const RowCase& c : cases) {
            Button_Rec rec;
            Get_Button(c.id, rec);
            EXPECT_EQ(rec.y1, row_y[c.row]) << menu << " button " << c.id;
        }
    };
    MenuEnter();
    AddToolsButtons();
    expect_rows({{20, 0}, {22, 0}, {25, 0}, {26, 1}, {28, 1}, {30, 2}, {32, 2}, {39, 3}}, "tools menu");
    MenuExit();
    MenuEnter();
    AddColourMenuButtons();
    expect_rows({{20, 0}, {24, 0}, {25, 1}, {37, 2}, {38, 2}, {39, 3}}, "colour menu");
    MenuExit();
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryModeScreen,
                         ::testing::Values(ModeCase{0, 320, 200, 12, 241, 151, 40, 25},
                                           ModeCase{2, 360, 200, 12, 271, 151, 48, 25},
                                           ModeCase{4, 376, 282, 16, 283, 212, 48, 35},
                                           ModeCase{8, 360, 480, 16, 271, 361, 48, 60},
                                           ModeCase{11, 376, 564, 16, 283, 424, 48, 70},
                                           ModeCase{12, 256, 200, 7, 193, 151, 32, 25}));

class Shell : public EditorMachine {};

TEST_F(Shell, MessageLineCutsTheTextAndItsShadowToTheMessageArea) {
    const std::string longer(200, 'W');
    ShowMessage(longer);
    const int y = GetMaxY - LineHeight() - 3;
    int rightmost = -1;
    // The scan runs over the whole screen width, so that text spilling into the preview is found
    // too.
    for (int x = 0; x < GetMaxX; ++x)
        for (int r = 0; r < LineHeight(); ++r)
            if (pixel(x, y + r) == Gray5 || pixel(x, y + r) == Gray2) rightmost = std::max(rightmost, x);
    // The lower bound catches a cut that comes too early: in mode 0 the last ink must lie in
    // columns 222 to 239. With nothing drawn, rightmost stays -1 and fails here.
    EXPECT_GT(rightmost, ZoomW - 20);
    EXPECT_LE(rightmost, ZoomW - 2) << "nothing beyond the message area";
    for (int r = 0; r < LineHeight(); ++r) EXPECT_EQ(pixel(ZoomW - 1, y + r), Gray1) << "the preview's frame";
    ShowMessage("");
    for (int x = 0; x < ZoomW - 1; x += 3) ASSERT_EQ(pixel(x, y + 2), 0) << x;
}

TEST_F(Shell, ADamagedPaletteFileAtStartGivesTheDefaultPaletteAndSaysSo) {
    // The fixture has already opened the editor; it is closed so that the next start meets the
    // damaged file.
    CloseEditor();
    // The temporary stream closes at the end of this statement, so the five bytes are in the file
    // before OpenEditor() runs.
    std::ofstream("TAVI.pal", std::ios::binary) << "short";
    ASSERT_TRUE(OpenEditor(0, ""));
    Palette768 def{};
    DefaultPal(def);
    EXPECT_EQ(EdPalette, def);
    // Colour 41 has its three bytes from index 123 on; this shows that the palette also reached
    // the DAC.
    EXPECT_EQ(pc::inspect::dac(41), (std::array<uint8_t, 3>{def[3 * 41], def[3 * 41 + 1], def[3 * 41 + 2]}));
    const auto message_area = [] {
        std::vector<uint8_t> v;
        for (int y = ZoomH + LineHeight() + 2; y < GetMaxY; ++y)
            for (int x = 0; x < ZoomW - 1; ++x) v.push_back(pixel(x, y));
        return v;
    };
    // Taken before ShowMessage() draws over it. Drawing the expected text again must then change
    // no pixel.
    const std::vector<uint8_t> shown = message_area();
    ShowMessage("\"TAVI.pal\" is too short: default palette.");
    EXPECT_EQ(message_area(), shown);
    ShowMessage("");
    // Rules out that the comparison above passed on two blank areas.
    EXPECT_NE(message_area(), shown) << "a message was shown";
}

TEST_F(Shell, BeepSoundsOneHundredHertzOnTheSpeaker) {
    pc::inspect::log_ports(true);
    pc::inspect::clear_port_log();
    Beep();
    const auto& log = pc::inspect::port_log();
    std::vector<uint8_t> ch2;
    bool gate_on = false, gate_off_after = false;
    for (const auto& w : log) {
        if (w.port == pc::PIT_CHANNEL2) ch2.push_back(w.value);
        if (w.port == pc::SYSTEM_PORT_B && (w.value & 3) == 3) gate_on = true;
        // The two low bits count as switched off only after they were seen on, so an earlier write
        // of zeros does not pass.
        if (w.port == pc::SYSTEM_PORT_B && gate_on && (w.value & 3) == 0) gate_off_after = true;
    }
    pc::inspect::log_ports(false);
    ASSERT_EQ(ch2.size(), 2u);
    // The divisor goes out low byte first: 1193182 / 100 = 11931 = 0x2E9B, so 0x9B and then 0x2E.
    EXPECT_EQ(ch2[0] | ch2[1] << 8, 1193182 / 100);
    EXPECT_TRUE(gate_on);
    EXPECT_TRUE(gate_off_after);
}

TEST_F(Shell, LeavingTheColourMenuGivesBackTheMainButtonsAndTheScrollLabel) {
    const auto label_area = [] {
        std::vector<uint8_t> v;
        for (int y = TOOL_AREA_TOP; y < TOOL_AREA_TOP + LineHeight(); ++y)
            for (int x = ZoomW; x < GetMaxX; ++x) v.push_back(pixel(x, y));
        return v;
    };
    const std::vector<uint8_t> before = label_area();
    // Both keys are queued at once: P opens the colour menu and the Esc behind it leaves it again.
    main_keys(std::string("P") + char(KEY_ESC));
    Button_Rec rec;
    for (ID_Typ id = 2; id <= 16; ++id) {
        Get_Button(id, rec);
        EXPECT_EQ(rec.disabled, 0) << id;
    }
    EXPECT_FALSE(Button_Exists(25)) << "the menu's buttons are gone";
    EXPECT_FALSE(Button_Exists(39));
    EXPECT_EQ(label_area(), before) << "Scroll: and the buttons' top row look as before";
}

// F1 in the colour menu: after the help page the menu goes on with the main
// buttons greyed and its own buttons in place.
TEST_F(Shell, TheColourMenusHelpComesBackToTheMenu) {
    int main_buttons = 0, greyed = 0;
    bool menu_buttons = false;
    const int look = pc::add_task(pc::now_ns() + 3'000'000'000LL, [&](int64_t) {
        Button_Rec rec;
        for (ID_Typ id = 1; id <= 19; ++id) {
            if (!Button_Exists(id)) continue;
            ++main_buttons;
            Get_Button(id, rec);
            greyed += rec.disabled != 0;
        }
        menu_buttons = Button_Exists(25) && Button_Exists(38) && Button_Exists(39);
        PushKeys(std::string(1, char(KEY_ESC)));  // leaves the menu
        return INT64_MAX;  // once
    });
    main_keys("P" + editor_test::ext(SCAN_F1) + char(KEY_ESC));
    pc::remove_task(look);
    EXPECT_GT(main_buttons, 10);
    EXPECT_EQ(greyed, main_buttons);
    EXPECT_TRUE(menu_buttons);
}

// Holding the left mouse button on "4-..." scrolls a cell at every poll; the
// right button jumps to the left border. Esc, typed at the end, ends the loop.
class ScrollButtons : public EditorMachine {
protected:
    // Times count from start_, so start_ must be set anew before each series of events.
    int64_t at(int64_t ms) const { return start_ + ms * MS; }
    void mouse(pc::HostEvent::Type t, int button, bool pressed, int x, int y, int64_t ms) {
        pc::HostEvent ev;
        ev.type = t;
        ev.button = button;
        ev.pressed = pressed;
        ev.x = x, ev.y = y;
        host_->push_event(ev, at(ms));
    }
    // ms must lie after the last mouse event of the series, or the loop may end before that event
    // is due.
    void run_until_esc(int64_t ms) {
        pc::HostEvent esc;
        esc.type = pc::HostEvent::Type::Key;
        esc.scancode = 0x01;
        esc.pressed = true;
        host_->push_event(esc, at(ms));
        esc.pressed = false;
        host_->push_event(esc, at(ms + 10));
        // A previous run leaves the flag set; without clearing it the loop would not make a single
        // pass.
        ExitFlag = false;
        while (!ExitFlag) MainLoopPass();
    }
    // This value is taken before SetUp() resets the machine, so the test sets it again.
    int64_t start_ = pc::now_ns();
};

TEST_F(ScrollButtons, LeftButtonRepeatsWhileHeldRightButtonJumpsToTheBorder) {
    ScrollX = 100;
    DrawZoom();
    Button_Rec rec;
    Get_Button(4, rec);
    const int x = rec.x1 + 3, y = rec.y1 + 3;
    start_ = pc::now_ns();
    mouse(pc::HostEvent::Type::MouseMove, 0, false, x, y, 1);
    mouse(pc::HostEvent::Type::MouseButton, 0, true, x, y, 20);
    mouse(pc::HostEvent::Type::MouseButton, 0, false, x, y, 400);
    run_until_esc(450);
    // Below 98 means at least three steps from 100 in the 380 ms the button is held.
    EXPECT_LT(ScrollX, 98) << "several steps while held";
    // The left button must not have jumped to the border; it also leaves the right button a way to
    // go.
    EXPECT_GT(ScrollX, 0);
    start_ = pc::now_ns();
    mouse(pc::HostEvent::Type::MouseButton, 1, true, x, y, 10);
    mouse(pc::HostEvent::Type::MouseButton, 1, false, x, y, 120);
    run_until_esc(200);
    EXPECT_EQ(ScrollX, 0);
}

}  // namespace
