// tutordemo end to end: the menu, the four chapters driven by scripts of
// keys and mouse actions, the run without a mouse driver, and Ctrl-Break.
// Pictures are checked in the screenshots the scripts take: sizes, and the
// colours of a few known places (the palette entries come from the default
// palette as the machine's DAC holds it).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "X_Const.h"
#include "X_Palette.h"
#include "Planor.h"
#include "platform/observe.h"
#include "png_picture.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

const std::string BREAK_LINE = "He, what`s going on ? Do you like DOS more than Mode X ?";
const std::string MENU_END_LINE = "   End    : Anytime with Ctrl+Break or now with ESC";

using testpng::Rgb;
using Png = testpng::Picture;

// Reads a PNG as 8-bit RGB; width 0 if it cannot be read.
Png read_png(const fs::path& path) {
    Png p;
    testpng::read_png(path.string(), p);
    return p;
}

// The screenshot's colour of palette entry `index` after DefaultPalette:
// each 6-bit DAC value v written as v * 255 / 63, rounded.
Rgb default_colour(uint8_t index) {
    static const std::array<Rgb, 256> table = [] {
        pc::inspect::reset_machine();
        x_set_mode(8, 360);
        DefaultPalette();
        std::array<Rgb, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const auto v = pc::inspect::dac(uint8_t(i));
            for (int k = 0; k < 3; ++k) t[i][k] = uint8_t((v[k] * 255 + 31) / 63);
        }
        pc::inspect::reset_machine();
        return t;
    }();
    return table[index];
}
const Rgb BLACK = {0, 0, 0};
Rgb gray(Byte g) { return default_colour(g); }

struct DemoRun {
    e2e::ScratchDir dir;
    e2e::Outcome outcome;
    std::vector<std::string> lines;  // stdout lines without CR
    Png shot(const std::string& name) const { return read_png(dir.path() / name); }
    int count_line(const std::string& s) const {
        return int(std::count(lines.begin(), lines.end(), s));
    }
};

std::vector<std::string> clean_lines(const std::string& out) {
    auto v = e2e::lines(out);
    for (auto& l : v) l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
    return v;
}

void run_script_text(DemoRun& r, const std::string& script, std::vector<std::string> env = {}) {
    const fs::path file = r.dir.path() / "script.txt";
    std::ofstream(file) << script;
    env.push_back("PLANOR_SCRIPT=" + file.string());
    env.push_back("PLANOR_SHOTS=" + r.dir.path().string());
    r.outcome = e2e::run("tutordemo", r.dir.path(), {}, env);
    r.lines = clean_lines(r.outcome.out);
}

void run_script_file(DemoRun& r, const std::string& name, const std::vector<std::string>& env = {}) {
    run_script_text(r, e2e::read_file(fs::path(PLANOR_SOURCE_DIR) / "tests/e2e/scripts" / name), env);
}

// Both scripts of a chapter end at the menu with ESC, which ends the program.
void expect_clean_end(const DemoRun& r, int menus) {
    EXPECT_EQ(r.outcome.exit_code, 0) << r.outcome.err;
    EXPECT_EQ(r.outcome.err, "");
    EXPECT_EQ(r.count_line(MENU_END_LINE), menus);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "Type Char to select");
}

void expect_size(const Png& p, int w, int h) {
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
}

constexpr int LH = 12;  // LineHeight of the demo's 11-row font

}  // namespace

TEST(Tutordemo, MenuListsTheChaptersAndEscEnds) {
    DemoRun r;
    run_script_text(r, "wait 5\nshot menu.png\nkey Esc\n");
    expect_clean_end(r, 1);
    const std::vector<std::string> want = {
        "   A      : X_Const and Planor.", "   B      : X_Mouse and X_Button",
        "   C      : X_Menu     ", "   D      : X_Triangle and X_Triangle", "", MENU_END_LINE,
        "Type Char to select"};
    ASSERT_GE(r.lines.size(), want.size() + 2);
    EXPECT_NE(r.lines[0].find("Planor"), std::string::npos);
    EXPECT_EQ(r.lines[1], "");
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 2, r.lines.end()), want);
    const Png menu = r.shot("menu.png");
    ASSERT_GT(menu.width, 0);
    EXPECT_GT(menu.count_not(BLACK, 0, 0, menu.width, menu.height / 4), 0) << "text on screen";
}

TEST(Tutordemo, ChapterA_ListsAllModesTwoPerLine) {
    DemoRun r;
    run_script_file(r, "tutordemo_a.txt");
    expect_clean_end(r, 2);
    const auto first = std::find(r.lines.begin(), r.lines.end(),
                                 "Modes are used by Planor (all with 256 Colors):");
    ASSERT_NE(first, r.lines.end());
    const std::string pad(16, ' ');
    const std::vector<std::string> want = {
        "   0  =  320 x 200" + pad + "   1  =  320 x 240" + pad,
        "   2  =  360 x 200" + pad + "   3  =  360 x 240" + pad,
        "   4  =  376 x 282" + pad + "   5  =  320 x 400" + pad,
        "   6  =  320 x 480" + pad + "   7  =  360 x 400" + pad,
        "   8  =  360 x 480" + pad + "   9  =  360 x 360" + pad,
        "  10  =  376 x 308" + pad + "  11  =  376 x 564" + pad,
        "  12  =  256 x 200" + pad + "  13  =  256 x 240" + pad,
        "Dont forget, we have only 256 KB  on VGA-card, you can calculate the",
    };
    ASSERT_GE(r.lines.end() - first, long(want.size()) + 1);
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 1 + want.size()), want);
    // Each of the first two texts is followed by an empty line.
    const auto intro = std::find(r.lines.begin(), r.lines.end(), "First you have to set the VideoMode :");
    ASSERT_NE(intro, r.lines.end());
    EXPECT_EQ(*(intro + 1), "");
    EXPECT_EQ(*(intro + 2), " with  x_set_mode(mode,Screen_Width:Word);  from Planor");
    EXPECT_EQ(*(intro + 3), "");
}

TEST(Tutordemo, ChapterA_ScrollsTheVisibleStartThenBothStarts) {
    DemoRun r;
    run_script_file(r, "tutordemo_a.txt");
    expect_clean_end(r, 2);
    for (const char* name : {"a_state.png", "a_scroll1.png", "a_scroll2.png", "a_prims.png"}) {
        SCOPED_TRACE(name);
        expect_size(r.shot(name), 360, 480);
    }
    const Png state = r.shot("a_state.png"), s1 = r.shot("a_scroll1.png"),
              s2 = r.shot("a_scroll2.png"), prims = r.shot("a_prims.png");
    ASSERT_GT(state.width, 0);
    ASSERT_GT(s1.width, 0);
    ASSERT_GT(s2.width, 0);
    ASSERT_GT(prims.width, 0);
    const Rgb g5 = gray(Gray5);
    // Line 1 "Well, we are in Graphic Mode." in Gray5 before any scrolling.
    EXPECT_GT(state.count(g5, 10, LH, 180, 2 * LH), 20);
    // Only the visible start moved: "ScreenOfs :", drawn at y 300 of video
    // memory, is shown higher up, and row 300 of the screen is empty there.
    EXPECT_EQ(s1.count(g5, 10, 300, 70, 312), 0);
    EXPECT_GT(s1.count(g5, 10, 200, 70, 300), 10);
    // Both starts moved: the label is drawn on the active page and stays put.
    EXPECT_GT(s2.count(g5, 10, 300, 70, 312), 10);
    // After the scrolling both starts are back at 0: line 1 is where it was.
    EXPECT_EQ(prims.count(g5, 10, LH, 180, 2 * LH), state.count(g5, 10, LH, 180, 2 * LH));
    // The Shadow_Box beside line 22: light top edge, face, dark bottom edge.
    EXPECT_EQ(prims.at(300, 22 * LH), gray(Gray5));
    EXPECT_EQ(prims.at(300, 22 * LH + 5), gray(Gray4));
    EXPECT_EQ(prims.at(300, 23 * LH - 1), gray(Gray3));
    EXPECT_EQ(prims.at(260, 22 * LH + 5), gray(Gray5));
    EXPECT_EQ(prims.at(340, 22 * LH + 5), gray(Gray3));
    // PutPixel's dots land in x 236..355 of rows 192..201 and nowhere left of it.
    EXPECT_GT(prims.count_not(BLACK, 236, 16 * LH, 356, 16 * LH + 10), 100);
    EXPECT_EQ(prims.count_not(BLACK, 200, 16 * LH, 236, 16 * LH + 10), 0);
    // The 25 lines fill rows 204..227 between x 125 and 353.
    EXPECT_GT(prims.count_not(BLACK, 230, 17 * LH + 2, 350, 19 * LH - 2), 500);
}

// Chapter B with the mouse: its state, InBox, the Hello button pressed while
// held, the numbered buttons answering with their number.
TEST(Tutordemo, ChapterB_MouseAndButtons) {
    DemoRun r;
    run_script_file(r, "tutordemo_b.txt");
    expect_clean_end(r, 2);
    for (const char* name : {"b_intro.png", "b_mouse.png", "b_inbox.png", "b_hello.png",
                             "b_pressed.png", "b_released.png", "b_buttons.png"}) {
        SCOPED_TRACE(name);
        expect_size(r.shot(name), 360, 360);
    }
    const Png mouse = r.shot("b_mouse.png"), inbox = r.shot("b_inbox.png"),
              hello = r.shot("b_hello.png"), pressed = r.shot("b_pressed.png"),
              released = r.shot("b_released.png");
    ASSERT_GT(mouse.width, 0);
    const Rgb g5 = gray(Gray5);
    // The arrow's tip at the pointer, in Gray5, on a black screen.
    EXPECT_EQ(mouse.at(150, 200), g5);
    EXPECT_EQ(mouse.at(151, 201), g5);
    EXPECT_EQ(mouse.at(149, 200), BLACK);
    // The three values of line 13.
    EXPECT_GT(mouse.count(g5, 10, 13 * LH, 300, 14 * LH), 60);
    // "InBox(..)=True" at (1, line 19) with the pointer inside the frame.
    EXPECT_GT(inbox.count(g5, 1, 19 * LH, 95, 20 * LH), 40);
    EXPECT_EQ(inbox.at(100, 18 * LH), gray(Gray4));
    // Hello raised: light top-left corner; pressed: dark; raised again after.
    EXPECT_EQ(hello.at(300, 300), gray(Gray5));
    EXPECT_EQ(hello.at(305, 301), gray(Gray4));  // above the label's glyphs
    EXPECT_EQ(pressed.at(300, 300), gray(Gray3));
    EXPECT_EQ(released.at(300, 300), gray(Gray5));
}

// The values of line 13 follow the pointer: another position, another text.
TEST(Tutordemo, ChapterB_ShowsWhereTheMouseIs) {
    const std::string script =
        e2e::read_file(fs::path(PLANOR_SOURCE_DIR) / "tests/e2e/scripts/tutordemo_b.txt");
    const std::string from = "move 150 200";
    const size_t at = script.find(from);
    ASSERT_NE(at, std::string::npos);
    DemoRun a, b;
    run_script_text(a, script);
    run_script_text(b, std::string(script).replace(at, from.size(), "move 48 120"));
    expect_clean_end(b, 2);
    const Png pa = a.shot("b_mouse.png"), pb = b.shot("b_mouse.png");
    ASSERT_GT(pa.width, 0);
    ASSERT_GT(pb.width, 0);
    EXPECT_EQ(pb.at(48, 120), gray(Gray5)) << "the cursor's tip";
    EXPECT_EQ(pb.at(150, 200), BLACK);
    int changed = 0, label = 0;
    for (int y = 13 * LH; y < 14 * LH; ++y)
        for (int x = 0; x < 360; ++x) changed += pa.at(x, y) != pb.at(x, y);
    for (int y = 13 * LH; y < 14 * LH; ++y)
        for (int x = 0; x < 40; ++x) label += pa.at(x, y) != pb.at(x, y);
    EXPECT_GT(changed, 10);
    EXPECT_EQ(label, 0) << "\"MouseX:\" itself stays";
}

TEST(Tutordemo, ChapterB_RunsToItsEndWithoutMouseDriver) {
    DemoRun with, without;
    run_script_file(with, "tutordemo_b.txt");
    run_script_file(without, "tutordemo_b.txt", {"PLANOR_MOUSE=none"});
    expect_clean_end(without, 2);
    const Png mouse = without.shot("b_mouse.png"), inbox = without.shot("b_inbox.png"),
              pressed = without.shot("b_pressed.png"), buttons = without.shot("b_buttons.png"),
              buttons_with = with.shot("b_buttons.png");
    expect_size(buttons, 360, 360);
    ASSERT_GT(mouse.width, 0);
    ASSERT_GT(buttons_with.width, 0);
    const Rgb g5 = gray(Gray5);
    // No cursor; the three lines about the missing driver at lines 12 to 14.
    EXPECT_EQ(mouse.at(150, 200), BLACK);
    EXPECT_GT(mouse.count(g5, 10, 12 * LH, 300, 15 * LH), 300);
    // No InBox answer, no pressed button.
    EXPECT_EQ(inbox.count(g5, 1, 19 * LH, 95, 20 * LH), 0);
    EXPECT_EQ(pressed.at(300, 300), gray(Gray5));
    // All 40 buttons are drawn (same faces as with the mouse, right of the
    // cursor that the other run leaves at x 50), but only the run with a
    // mouse shows a clicked number after line 19's text.
    EXPECT_GT(buttons.count(gray(Gray4), 100, 20 * LH, 360, 360), 4000);
    EXPECT_EQ(buttons.count(gray(Gray4), 100, 20 * LH, 360, 360),
              buttons_with.count(gray(Gray4), 100, 20 * LH, 360, 360));
    EXPECT_GT(buttons_with.count(g5, 0, 19 * LH, 360, 20 * LH),
              buttons.count(g5, 0, 19 * LH, 360, 20 * LH) + 20);
}

// The menu: item 3 chosen by a click, item 4 by its hot key and Enter.
TEST(Tutordemo, ChapterC_MenuByMouseAndHotKey) {
    DemoRun r;
    run_script_file(r, "tutordemo_c.txt");
    expect_clean_end(r, 2);
    const Png menu = r.shot("c_menu.png"), click = r.shot("c_click.png"), hot = r.shot("c_hot.png"),
              enter = r.shot("c_enter.png");
    expect_size(menu, 360, 480);
    ASSERT_GT(click.width, 0);
    ASSERT_GT(hot.width, 0);
    ASSERT_GT(enter.width, 0);
    const Rgb bar = gray(Gray2), face = gray(Gray4), g5 = gray(Gray5);
    // Panel at (10, 10) with its light edge at (11, 11); the bar starts on item 1.
    EXPECT_EQ(menu.at(11, 11), gray(Gray5));
    const int item_y[] = {0, 12, 12 + LH, 12 + 2 * LH, 12 + 3 * LH};  // top of item n's bar
    EXPECT_EQ(menu.at(13, item_y[1] + 1), bar);
    EXPECT_EQ(menu.at(13, item_y[3] + 1), face);
    // No choice yet: nothing at (150, 10).
    EXPECT_EQ(menu.count(g5, 150, 10, 360, 10 + LH), 0);
    // The click chose item 3: the bar is there and "selected line :" shown.
    EXPECT_EQ(click.at(13, item_y[3] + 1), bar);
    EXPECT_EQ(click.at(13, item_y[1] + 1), face);
    EXPECT_GT(click.count(g5, 150, 10, 360, 10 + LH), 40);
    // The hot key j only moves the bar to item 4; the text still says 3.
    EXPECT_EQ(hot.at(13, item_y[4] + 1), bar);
    EXPECT_EQ(hot.at(13, item_y[3] + 1), face);
    EXPECT_EQ(hot.count(g5, 150, 10, 360, 10 + LH), click.count(g5, 150, 10, 360, 10 + LH));
    // Enter chose it: the number after the label changed.
    int changed = 0;
    for (int y = 10; y < 10 + LH; ++y)
        for (int x = 150; x < 360; ++x) changed += enter.at(x, y) != hot.at(x, y);
    EXPECT_GT(changed, 0);
}

TEST(Tutordemo, ChapterD_TrianglesAndPolygonsStayInTheirArea) {
    DemoRun r;
    run_script_file(r, "tutordemo_d.txt");
    expect_clean_end(r, 2);
    const Png tri = r.shot("d_tri.png"), poly = r.shot("d_poly.png");
    expect_size(tri, 360, 480);
    expect_size(poly, 360, 480);
    ASSERT_GT(tri.width, 0);
    ASSERT_GT(poly.width, 0);
    // Corners lie in x 5..354, y 5..474 and the top row is never drawn.
    EXPECT_GT(tri.count_not(BLACK, 0, 0, 360, 480), 360 * 480 / 2);
    EXPECT_EQ(tri.count_not(BLACK, 0, 0, 360, 6), 0);
    EXPECT_EQ(tri.count_not(BLACK, 0, 475, 360, 480), 0);
    EXPECT_EQ(tri.count_not(BLACK, 0, 0, 5, 480), 0);
    EXPECT_EQ(tri.count_not(BLACK, 356, 0, 360, 480), 0);
    // A row colour table of i div 8 from a multiple of 16 on: each screen row
    // of a triangle has one colour, and rows 8k .. 8k + 7 share it.
    int mixed_bands = 0;
    for (int y = 8; y + 8 <= 472; y += 8) {
        const int x = 180;
        const Rgb c = tri.at(x, y);
        for (int k = 1; k < 8; ++k) mixed_bands += tri.at(x, y + k) != c;
    }
    EXPECT_LT(mixed_bands, 60) << "bands of eight rows";
    // Polygons: y 5..434, and the line at the bottom.
    EXPECT_GT(poly.count_not(BLACK, 0, 0, 360, 435), 360 * 435 / 4);
    EXPECT_EQ(poly.count_not(BLACK, 0, 436, 360, 480 - LH), 0);
    EXPECT_GT(poly.count(gray(Gray5), 10, 480 - LH, 250, 480), 80);
}

// Ctrl-Break in a chapter: back to text mode, the break line, exit code 0,
// and nothing of the program runs after it.
TEST(Tutordemo, CtrlBreakInEveryChapterEndsWithTheBreakLine) {
    struct Case {
        const char* chapter;
        const char* steps;  // the keys that lead into the chapter's graphics part
    };
    const Case cases[] = {
        {"A text screen", "key a\nwait 5\n"},
        {"A", "key a\nwait 5\nkey Space\nwait 10\n"},
        {"A scrolling", "key a\nwait 5\nkey Space\nwait 5\nkey Space\nwait 20\n"},
        {"B", "key b\nwait 5\nkey Space\nwait 5\n"},
        {"C", "key c\nwait 5\n"},
        {"D", "key d\nwait 10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chapter);
        DemoRun r;
        run_script_text(r, std::string("wait 5\n") + c.steps + "key Ctrl+Break\nwait 10\nkey Esc\n");
        EXPECT_EQ(r.outcome.exit_code, 0) << r.outcome.err;
        EXPECT_EQ(r.outcome.err, "");
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back(), BREAK_LINE);
        EXPECT_EQ(r.count_line(BREAK_LINE), 1);
        EXPECT_EQ(r.count_line(MENU_END_LINE), 1) << "the menu never came back";
    }
}

TEST(Tutordemo, CtrlBreakInChapterBWithoutMouseDriver) {
    DemoRun r;
    run_script_text(r, "wait 5\nkey b\nwait 5\nkey Space\nwait 5\nkey Ctrl+Break\nwait 10\nkey Esc\n",
                    {"PLANOR_MOUSE=none"});
    EXPECT_EQ(r.outcome.exit_code, 0) << r.outcome.err;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), BREAK_LINE);
}

// ESC at a wait leaves the chapter at once and the menu comes back; a
// chapter with buttons and the mouse started can be run again afterwards.
TEST(Tutordemo, EscInAChapterReturnsToTheMenu) {
    struct Case {
        const char* where;
        const char* steps;
    };
    const Case cases[] = {
        {"A text screen", "key a\nwait 5\n"},
        {"A graphics", "key a\nwait 5\nkey Space\nwait 10\n"},
        {"A first scrolling", "key a\nwait 5\nkey Space\nwait 5\nkey Space\nwait 20\n"},
        {"B at the Hello button",
         "key b\nwait 5\nkey Space\nwait 5\nkey Space\nwait 5\nkey Space\nwait 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        DemoRun r;
        run_script_text(r, std::string("wait 5\n") + c.steps +
                               "key Esc\nwait 5\n"
                               "key b\nwait 5\nkey Space\nwait 5\nkey Space\nwait 5\nkey Space\n"
                               "wait 5\nshot b_again.png\nkey Esc\nwait 5\nkey Esc\n");
        expect_clean_end(r, 3);
        const Png again = r.shot("b_again.png");
        expect_size(again, 360, 360);
        ASSERT_GT(again.width, 0);
        EXPECT_EQ(again.at(300, 300), gray(Gray5)) << "the Hello button, raised";
    }
}
