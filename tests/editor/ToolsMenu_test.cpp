// The tools menu driven through the main screen's keys: the width prompt,
// Rot's angle reduction and its messages, Fill of the largest area, the
// cursor kept inside the window after a zoom change, and the Mode menu's
// entry B. Message texts are checked by
// drawing the expected message the same way and comparing the message
// area's pixels.
#include "ToolsMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Clipboard.h"
#include "TaviKeys.h"
#include "TaviShell.h"
#include "X_Text.h"
#include "editor_fixture.h"
#include "file_size_limit.h"
#include "platform/machine.h"

namespace {

using editor_test::EditorMachine;
using editor_test::shows_message;

// The pixels of the zoom window's last row (below its last cell row) and
// below the window, left of the preview: the title line and the message
// area, where menus and dialogs draw over.
std::vector<uint8_t> below_zoom_window() {
    std::vector<uint8_t> v;
    for (int y = ZoomH - 1; y < GetMaxY; ++y)
        for (int x = 0; x < ZoomW - 1; ++x) v.push_back(editor_test::pixel(x, y));
    return v;
}

const std::string ESC(1, char(KEY_ESC));
const std::string ENTER(1, char(KEY_ENTER));
const std::string BACKSPACE(1, char(KEY_BACKSPACE));

class ToolsMenuTest : public EditorMachine {};

TEST_F(ToolsMenuTest, WidthEntryFiveGivesEightAnd252IsRefused) {
    main_keys("TX" + BACKSPACE + "5" + ENTER + ESC);
    EXPECT_EQ(EdWidth(), 8);
    main_keys("TX" + BACKSPACE + "252" + ENTER + ESC);
    EXPECT_EQ(EdWidth(), 8);
    EXPECT_TRUE(shows_message("Bitmap-Size is (8,25)"));
    main_keys("TY" + BACKSPACE + "251" + ENTER + ESC);
    EXPECT_EQ(EdHeight(), 251);
    EXPECT_TRUE(shows_message("Bitmap-Size is (8,251)"));
    // Out of range: the size stays, and the message shows it unchanged.
    for (const char* typed : {"-3", "300"}) {
        main_keys("TY" + BACKSPACE + BACKSPACE + BACKSPACE + typed + ENTER + ESC);
        EXPECT_EQ(EdHeight(), 251) << typed;
        EXPECT_TRUE(shows_message("Bitmap-Size is (8,251)")) << typed;
    }
    // Enter on the proposed size, Esc, 0 or no number at all (too large for
    // 32 bits): the size stays, with the same message.
    for (const std::string& keys : {ENTER, ESC, BACKSPACE + BACKSPACE + BACKSPACE + "0" + ENTER,
                                   BACKSPACE + BACKSPACE + BACKSPACE + "99999999999" + ENTER}) {
        main_keys("TY" + keys + ESC);
        EXPECT_EQ(EdHeight(), 251);
        EXPECT_TRUE(shows_message("Bitmap-Size is (8,251)"));
    }
}

TEST_F(ToolsMenuTest, HeightPromptShowsNoOldMessageBesideItsPanel) {
    ShowMessage("Bitmap on virtuell Pos:(0,0)");
    int ink_left_of_panel = -1;
    const int look = pc::add_task(pc::now_ns() + 500'000'000, [&](int64_t) {
        ink_left_of_panel = 0;
        for (int y = ZoomH + LineHeight() + 2; y < GetMaxY; ++y)
            for (int x = 0; x < 8; ++x) ink_left_of_panel += editor_test::pixel(x, y) != 0;
        // The prompt reads the keyboard: Esc from the host, then Esc for the menu.
        for (int i = 0; i < 2; ++i)
            for (bool down : {true, false}) {
                pc::HostEvent ev;
                ev.type = pc::HostEvent::Type::Key;
                ev.scancode = 0x01;  // Esc
                ev.pressed = down;
                ev.ch = down ? char(KEY_ESC) : 0;
                host_->push_event(ev, pc::now_ns() + (100 * i + (down ? 10 : 50)) * 1'000'000);
            }
        return INT64_MAX;  // once
    });
    main_keys("TY");
    pc::remove_task(look);
    EXPECT_EQ(ink_left_of_panel, 0) << "the panel starts at x = 8; the old message must be gone";
}

TEST_F(ToolsMenuTest, RotMinus90TurnsBy270And720IsNoAngle) {
    EdPixel(31, 13) = 5;  // right of the centre (21, 13) of the 40 x 25 area
    main_keys("TR" + BACKSPACE + "-90" + ENTER + ESC);
    EXPECT_TRUE(shows_message("Rotating with Angle 270 Ok."));
    EXPECT_EQ(EdPixel(31, 13), 0);
    // A quarter turn clockwise: below the centre (the grid column 41.99...
    // truncates to pixel column 20).
    EXPECT_EQ(EdPixel(20, 23), 5);
    main_keys("TR" + BACKSPACE + "720" + ENTER + ESC);
    EXPECT_TRUE(shows_message("Valid Angle."));
    EXPECT_EQ(EdPixel(20, 23), 5);
}

TEST_F(ToolsMenuTest, FillOfTheLargestBlankAreaFillsEveryPixel) {
    EdBitmap[0] = ED_MAX_WIDTH;
    EdBitmap[1] = ED_MAX_HEIGHT;
    CurColor = 9;
    ShowMessage("Bitmap on virtuell Pos:(0,0)");
    main_keys("TF" + ENTER + ESC);
    EXPECT_TRUE(shows_message(""));
    int filled = 0;
    for (int x = 0; x < ED_SIDE; ++x)
        for (int y = 0; y < ED_SIDE; ++y) filled += EdPixel(x, y) == 9;
    EXPECT_EQ(filled, 63252);  // 252 x 251, and nothing outside
}

// Leaving the menu after a zoom change keeps the cursor in the window: in
// mode 0 the window is 241 x 151 pixels, 60 x 37 cells at zoom 4 and
// 80 x 50 at zoom 3.
TEST_F(ToolsMenuTest, LeavingAfterAZoomChangeKeepsTheCursorInTheWindow) {
    struct Case {
        Byte zoom;
        const char* keys;
        Word x, y, want_x, want_y;
    };
    for (const Case& c : {Case{3, "+", 60, 37, 59, 36}, Case{3, "+", 79, 49, 59, 36},
                          Case{3, "+", 59, 36, 59, 36}, Case{4, "-", 59, 36, 59, 36},
                          Case{4, "-", 60, 37, 60, 37}}) {
        Zoom = c.zoom;
        CursorX = c.x;
        CursorY = c.y;
        main_keys("T" + std::string(c.keys) + ESC);
        EXPECT_EQ(CursorX, c.want_x) << int(c.zoom) << c.keys << " " << c.x;
        EXPECT_EQ(CursorY, c.want_y) << int(c.zoom) << c.keys << " " << c.y;
    }
}

TEST_F(ToolsMenuTest, ModeEntryBSetsMode1WithItsMessageAndKeepsThePicture) {
    EdPixel(3, 4) = 7;
    main_keys("TMb" + ENTER + ESC);
    EXPECT_EQ(ScreenMode, 1);
    EXPECT_EQ(GetMaxX, 320);
    EXPECT_EQ(GetMaxY, 240);
    EXPECT_EQ(ZoomH, 240 * 3 / 4 + 1);
    EXPECT_TRUE(shows_message("Mode 1 (320x240) selected."));
    EXPECT_EQ(EdPixel(3, 4), 7);
    EXPECT_EQ(editor_test::pixel(3 * Zoom, 4 * Zoom), 7);  // the cell is drawn again
    main_keys("TM" + ESC + ESC);
    EXPECT_EQ(ScreenMode, 1);
}

TEST_F(ToolsMenuTest, CancelledModeMenuAndSoftDialogLeaveNothingBelowTheZoomWindow) {
    main_keys("T" + ESC);
    const std::vector<uint8_t> main_screen = below_zoom_window();
    // In mode 0 the fourteen entries of the Mode menu reach below the window.
    main_keys("TM" + ESC + ESC);
    EXPECT_EQ(below_zoom_window(), main_screen) << "Mode menu";
    main_keys("TS" + ESC + ESC);
    EXPECT_EQ(below_zoom_window(), main_screen) << "Soft dialog";
    EXPECT_EQ(editor_test::pixel(ZoomW - 1, GetMaxY - 1), Gray1) << "the preview's frame";
}

TEST_F(ToolsMenuTest, GetCancelledAtACornerOrWithAnEmptyNameSavesNothing) {
    main_keys("TG" + ESC + ESC);
    EXPECT_EQ(TempCount, 0) << "no name was proposed";
    main_keys("TG" + ENTER + ENTER + BACKSPACE + ENTER + ESC);
    EXPECT_EQ(TempCount, 1);
    EXPECT_TRUE(std::filesystem::is_empty("."));
    main_keys("TG" + ENTER + ENTER + ENTER + ESC);
    EXPECT_TRUE(std::filesystem::exists("TEMP001.PBM"));
    EXPECT_TRUE(shows_message("Saved and add to Clipboard"));
}

// A Get that cannot be written says why; nothing is added to the
// clipboard and no file is left, and the next Get works.
TEST_F(ToolsMenuTest, AGetThatCannotBeWrittenSaysWhyAndAddsNothing) {
    const std::string name_field(12, char(KEY_BACKSPACE));
    main_keys("TG" + ENTER + ENTER + name_field + "nodir\\x" + ENTER + ESC);
    EXPECT_TRUE(shows_message("Not saved: path not found"));
    {
        FileSizeLimit full(2);
        main_keys("TG" + ENTER + ENTER + ENTER + ESC);
    }
    EXPECT_TRUE(shows_message("Not saved: write fault (File too large)"));
    EXPECT_EQ(ClipLast(), 0);
    EXPECT_TRUE(std::filesystem::is_empty("."));
    main_keys("TG" + ENTER + ENTER + ENTER + ESC);
    EXPECT_TRUE(shows_message("Saved and add to Clipboard"));
    EXPECT_EQ(ClipLast(), 1);
}

}  // namespace
