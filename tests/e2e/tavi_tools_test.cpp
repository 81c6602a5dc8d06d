// tavi end to end, headless with input scripts: the tools menu (Fill, Rot,
// Get and Put through the clipboard screen, the Mode menu), the help pages
// and the colour menu's filters with undo. Pictures are checked in the
// screenshots: the zoom cells' colours come from the editor's default
// palette (red is entry 210, cyan entry 41).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

// Clicks and picture checks both depend on this value. Cell (5, 4) covers pixels 20..23 by 16..19.
constexpr int ZOOM = 4;  // the start zoom: a cell is 4 pixels wide
const uint32_t RED = e2e::dac_rgb(60, 0, 0);
const uint32_t CYAN = e2e::dac_rgb(0, 60, 60);
constexpr uint32_t BLACK = 0;
const uint32_t HELP_TEXT = e2e::dac_rgb(60, 60, 60);  // colour 255 of the help palette

// Script lines: pick red or cyan from the palette strip, click a cell, move
// the pointer out of the way before a screenshot.
const std::string START = "wait 40\n";
const std::string PICK_RED = "click left 301 55\n";
const std::string PICK_CYAN = "click left 251 15\n";
// Only builds script text; nothing is clicked until run() plays it. The + 1 aims inside the cell:
// (5, 4) gives pixel (21, 17).
std::string click_cell(int cx, int cy) {
    return "click left " + std::to_string(cx * ZOOM + 1) + " " + std::to_string(cy * ZOOM + 1) + "\n";
}
std::string shot(const std::string& name) { return "move 318 195\nwait 2\nshot " + name + "\n"; }
// For a script that ends in a menu: the first Esc leaves the menu, the second ends the program
// from the main screen.
const std::string QUIT = "key Esc\nwait 3\nkey Esc\nwait 5\n";

// Each test gets its own fixture object and so its own scratch directory. Script and screenshots
// share it, so run() must come before shot_of().
class TaviTools : public ::testing::Test {
protected:
    e2e::ScratchDir dir;
    // The empty list passes no arguments, so tavi starts in its default mode, 320 x 200.
    e2e::Outcome run(const std::string& script) {
        return e2e::run("tavi", dir.path(), {},
                        {e2e::script_env(dir.path(), script), e2e::shots_env(dir.path())});
    }
    e2e::Picture shot_of(const std::string& name) { return e2e::read_png(dir.path() / name); }
    // Samples one pixel, at the same offset that click_cell() clicks.
    static uint32_t cell(const e2e::Picture& p, int cx, int cy) { return p.at(cx * ZOOM + 1, cy * ZOOM + 1); }
};

TEST_F(TaviTools, FillPaintsTheInsideOfAClosedShapeOnly) {
    std::string s = START + PICK_RED;
    for (int x = 2; x <= 8; ++x) s += click_cell(x, 2) + click_cell(x, 6);
    // Rows 2 and 6 already hold the corners, so the sides need only y 3..5. That closes a 7 x 5
    // frame around 5 x 3 empty cells.
    for (int y = 3; y <= 5; ++y) s += click_cell(2, y) + click_cell(8, y);
    // Cyan is picked before the tools menu opens; the click at (5, 4) is the seed inside the
    // frame.
    s += PICK_CYAN + "key t\nwait 3\nkey f\nwait 3\n" + click_cell(5, 4) + "wait 20\n" + shot("filled.png") + QUIT;
    ASSERT_EQ(run(s).exit_code, 0);
    const e2e::Picture p = shot_of("filled.png");
    ASSERT_TRUE(p.loaded());
    for (int x = 3; x <= 7; ++x)
        for (int y = 3; y <= 5; ++y) EXPECT_EQ(cell(p, x, y), CYAN) << x << "," << y;
    EXPECT_EQ(cell(p, 2, 2), RED);
    EXPECT_EQ(cell(p, 8, 6), RED);
    EXPECT_EQ(cell(p, 1, 1), BLACK);
    EXPECT_EQ(cell(p, 9, 4), BLACK);
    // The preview is unzoomed with its origin at (241, 152), so the pixel sits at (246, 156).
    EXPECT_EQ(p.at(241 + 5, 152 + 4), CYAN);  // the preview shows pixel (5, 4)
}

TEST_F(TaviTools, RotNinetyTurnsALineRightOfTheCentreUpwards) {
    std::string s = START + PICK_RED;
    // Distances 1 to 9 from the centre; the centre cell itself stays empty.
    for (int x = 22; x <= 30; ++x) s += click_cell(x, 13);
    s += "key t\nwait 3\nkey r\nwait 3\ntype \"90\"\nkey Enter\nwait 5\n" + shot("rotated.png") + QUIT;
    ASSERT_EQ(run(s).exit_code, 0);
    const e2e::Picture p = shot_of("rotated.png");
    ASSERT_TRUE(p.loaded());
    // Centre (21, 13): the pixel r to the right goes r up.
    for (int y = 5; y <= 12; ++y) EXPECT_EQ(cell(p, 21, y), RED) << y;
    // The old place must be cleared, not just copied: r = 8 moves from (29, 13) to (21, 5).
    for (int x = 23; x <= 30; ++x) EXPECT_EQ(cell(p, x, 13), BLACK) << x;
}

TEST_F(TaviTools, GetAndPutThroughTheClipboardAndOnlyThisRunsTempFilesGo) {
    // Must exist before tavi starts. The temporary stream closes at the end of the statement, so
    // the text is on disk by then.
    std::ofstream(dir.path() / "TEMP001.PBM") << "a user's own file";
    std::string s = START + PICK_RED;
    for (int x = 2; x <= 6; ++x) s += click_cell(x, 2);
    // The shape has no symmetry and one cyan corner, so a mirrored or shifted copy would fail the
    // comparison.
    s += click_cell(2, 3) + click_cell(2, 4) + PICK_CYAN + click_cell(6, 4);
    // The corners are clicked lower right first, so Get has to accept them in either order.
    s += "key t\nwait 3\nkey g\nwait 3\n" + click_cell(6, 4) + "wait 3\n" + click_cell(2, 2) + "wait 3\n";
    s += "key Enter\nwait 5\nkey p\nwait 5\n" + shot("clipboard.png") + "key Enter\nwait 5\n";
    // The click gives the upper left corner of the copy: source (2, 2) lands on (20, 10).
    s += click_cell(20, 10) + "wait 5\n" + shot("put.png") + QUIT;
    ASSERT_EQ(run(s).exit_code, 0);
    const e2e::Picture clip = shot_of("clipboard.png"), p = shot_of("put.png");
    ASSERT_TRUE(clip.loaded());
    ASSERT_TRUE(p.loaded());
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(cell(p, 20 + i, 10 + r), cell(p, 2 + i, 2 + r)) << i << "," << r;
    // An absolute check, since the loop above would also pass if source and copy were both blank.
    // Source (6, 4) lands on (24, 12).
    EXPECT_EQ(cell(p, 24, 12), CYAN);
    EXPECT_EQ(cell(p, 25, 10), BLACK);  // five columns, not the BM's eight
    EXPECT_FALSE(fs::exists(dir.path() / "TEMP000.PBM"));
    EXPECT_EQ(e2e::read_file(dir.path() / "TEMP001.PBM"), "a user's own file");
}

TEST_F(TaviTools, ModeMenuSwitchesTo320x240AndEditingGoesOn) {
    std::string s = START + PICK_RED + click_cell(5, 5);
    // Red is not picked again after the switch, so the click at (7, 9) also shows that the drawing
    // colour survives it.
    s += "key t\nwait 3\nkey m\nwait 5\nkey b\nwait 2\nkey Enter\nwait 10\n" + click_cell(7, 9) + "wait 3\n" + shot("mode1.png") + QUIT;
    ASSERT_EQ(run(s).exit_code, 0);
    const e2e::Picture p = shot_of("mode1.png");
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 240);
    EXPECT_EQ(cell(p, 5, 5), RED);
    EXPECT_EQ(cell(p, 7, 9), RED);
    EXPECT_EQ(cell(p, 6, 9), BLACK);
}

TEST_F(TaviTools, EveryScreenOpensItsHelpPageAndComesBack) {
    // This only opens the page; the Space added at each use closes it.
    const std::string help_then_back = "key F1\nwait 30\n";
    std::string s = START + help_then_back + "shot help0.png\nkey Space\nwait 80\n" + shot("main.png");
    s += "key t\nwait 3\n" + help_then_back + "shot help3.png\nkey Space\nwait 80\nkey Esc\nwait 3\n";
    // No Esc here: the colour menu stays open because the palette editor is reached from it.
    s += "key p\nwait 3\n" + help_then_back + "shot help1.png\nkey Space\nwait 80\n";
    // Three Esc in all: out of the palette editor, out of the colour menu, out of the program.
    s += "key e\nwait 5\n" + help_then_back + "shot help2.png\nkey Space\nwait 80\nkey Esc\nwait 5\n" + QUIT;
    ASSERT_EQ(run(s).exit_code, 0);
    for (const char* name : {"help0.png", "help1.png", "help2.png", "help3.png"}) {
        const e2e::Picture p = shot_of(name);
        // Help pages have their own 360 x 240 mode, so main.png below proves that the editor's
        // mode is restored.
        ASSERT_EQ(p.width, 360) << name;
        ASSERT_EQ(p.height, 240) << name;
        int text = 0;
        // Counts columns, not pixels: a column with text colour in both rows adds 1.
        for (int x = 0; x < 200; ++x) text += p.at(x, 32) == HELP_TEXT || p.at(x, 33) == HELP_TEXT;
        EXPECT_GT(text, 5) << name << ": the first line of the page";
    }
    const e2e::Picture main = shot_of("main.png");
    EXPECT_EQ(main.width, 320);
    EXPECT_EQ(main.height, 200);
}

TEST_F(TaviTools, GrowOutlineAndSoftEachUndone) {
    // Red cell, cyan current colour: the two tell apart a filter that spreads the cell's colour
    // from one that draws with the current colour.
    std::string s = START + PICK_RED + click_cell(10, 8) + PICK_CYAN;
    // Each undo brings back the single cell, so the next filter starts from the same picture.
    s += "key p\nwait 3\nkey b\nwait 3\n" + shot("grow4.png") + "key u\nwait 3\n" + shot("undo.png");
    s += "key o\nwait 3\n" + shot("outline4.png") + "key u\nwait 3\n";
    // Case matters: b grows to 4 neighbours, B to 8. The last undo takes back Soft alone, not the
    // Grow8 before it.
    s += "key B\nwait 3\nkey s\nwait 5\nkey Enter\nwait 60\n" + shot("soft.png") + "key u\nwait 3\n" + shot("soft_undo.png") + QUIT;
    ASSERT_EQ(run(s).exit_code, 0);
    const e2e::Picture grow = shot_of("grow4.png"), undo = shot_of("undo.png"), out = shot_of("outline4.png"),
                       soft = shot_of("soft.png"), soft_undo = shot_of("soft_undo.png");
    // The last screenshot of the script, so the run got through every step.
    ASSERT_TRUE(soft_undo.loaded());
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(cell(grow, 10 + dx, 8 + dy), RED) << dx << "," << dy;
    // The diagonal neighbour stays empty, which separates Grow4 from Grow8.
    EXPECT_EQ(cell(grow, 11, 9), BLACK);
    EXPECT_EQ(cell(undo, 11, 8), BLACK);
    EXPECT_EQ(cell(out, 10, 8), RED);
    EXPECT_EQ(cell(out, 11, 8), CYAN);
    EXPECT_EQ(cell(out, 11, 9), BLACK);
    // Soft of the 3 x 3 square Grow8 made: its edge darkens, the pixel
    // beside it takes some red.
    EXPECT_NE(cell(soft, 11, 8), RED);
    // The square covers x 9..11, so x 12 is the first cell outside it.
    EXPECT_NE(cell(soft, 12, 8), BLACK);
    // The Grow8 square is back: its edge is pure red and the cell beside it black.
    EXPECT_EQ(cell(soft_undo, 11, 8), RED);
    EXPECT_EQ(cell(soft_undo, 12, 8), BLACK);
}

}  // namespace
