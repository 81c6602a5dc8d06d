// Start values of the display state and the retrace wait.
#include "X_Const.h"

#include <gtest/gtest.h>

#include "Planor.h"
#include "X_Box.h"
#include "X_Palette.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;

namespace {

// This test program links the mouse unit, which takes its 43-byte save
// area off the top of video memory at start: MouseBack began at FFFFh.
TEST(XConstStart, MouseBackBelowTheMouseSaveAreaAndGrays) {
    EXPECT_EQ(MouseBack, 0xFFFF - 43);
    EXPECT_EQ(Gray0, 0);
    EXPECT_EQ(Gray1, 252);
    EXPECT_EQ(Gray2, 253);
    EXPECT_EQ(Gray3, 153);
    EXPECT_EQ(Gray4, 202);
    EXPECT_EQ(Gray5, 255);
}

TEST_F(Fresh, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
    WaitRetrace();
    EXPECT_TRUE(inb(STATUS_1) & STATUS_VRETRACE);
    // Called inside a retrace it waits for the following one, a frame later.
    const int64_t t0 = now_ns();
    WaitRetrace();
    EXPECT_TRUE(inb(STATUS_1) & STATUS_VRETRACE);
    EXPECT_GT(now_ns() - t0, 5'000'000);  // a frame is over 5 ms at any VGA rate
}

TEST_F(Fresh, WaitRetraceCountsOneRetracePerCall) {
    if (!retrace_counter_works()) GTEST_SKIP() << "display timing without a retrace counter";
    const int64_t before = vga_retrace_count();
    for (int i = 0; i < 3; ++i) WaitRetrace();
    EXPECT_EQ(vga_retrace_count() - before, 3);
}

// Every routine leaves the sequencer index at the map mask, so that the
// routines that write only the data port reach the map mask.
TEST_F(Fresh, EveryRoutineLeavesTheMapMaskSelected) {
    x_set_mode(0, 320);
    const Byte pal[6] = {};
    struct Step {
        const char* name;
        void (*run)();
    };
    static const Byte* p = pal;
    const Step steps[] = {
        {"x_set_mode", [] { x_set_mode(3, 360); }},
        {"x_set_logical_width", [] { x_set_logical_width(400); }},
        {"x_set_visible_start_addr", [] { x_set_visible_start_addr(3, 1); }},
        {"x_set_activ_start_addr", [] { x_set_activ_start_addr(4, 4); }},
        {"PutPixel", [] { PutPixel(1, 1, 1); }},
        {"GetPixel", [] { (void)GetPixel(1, 1); }},
        {"x_select_plane", [] { x_select_plane(1); }},
        {"x_clear_vram", [] { x_clear_vram(); }},
        {"x_fill_lines", [] { x_fill_lines(0, 2, 1); }},
        {"Line", [] { Line(0, 0, 20, 7, 1); }},
        {"rectangle", [] { rectangle(0, 0, 9, 9, 1); }},
        {"LineTo", [] { LineTo(5, 30, 1); }},
        {"triangle", [] { triangle(0, 0, 9, 0, 0, 9, 1); }},
        {"x_circle", [] { x_circle(20, 20, 5, 1); }},
        {"x_filled_circle", [] { x_filled_circle(20, 20, 5, 1); }},
        {"box", [] { box(1, 1, 30, 9, 1); }},
        {"Shadow_Box", [] { Shadow_Box(1, 1, 30, 9, 1, 2, 3); }},
        {"x_copy_box", [] { x_copy_box(0, 0, 30, 9, 1, 20); }},
        {"SetPalette", [] { SetPalette(p, 2, 0, true); }},
        {"SetColor", [] { SetColor(1, 2, 3, 4); }},
        {"BlackPalette", [] { BlackPalette(); }},
        {"DefaultPalette", [] { DefaultPalette(); }},
        {"WaitRetrace", [] { WaitRetrace(); }},
        {"x_text_mode", [] { x_text_mode(); }},
    };
    for (const Step& s : steps) {
        outb(SC_INDEX, SC_MAP_MASK);
        s.run();
        EXPECT_EQ(inb(SC_INDEX), SC_MAP_MASK) << s.name;
    }
}

}  // namespace
