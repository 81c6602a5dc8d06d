// What the monitor shows of a virtual screen wider than the visible one and
// of the default palette: the frame is scanned out from the registers and
// the DAC.
#include <gtest/gtest.h>

#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Palette.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;

namespace {

Byte frame_pixel(const Frame& f, int x, int y) { return f.index[size_t(y) * f.width + x]; }

TEST_F(Fresh, VisibleStartScrollsToThePixel) {
    x_set_mode(0, 640);  // 160 bytes a row
    PutPixel(3, 0, 9);
    PutPixel(330, 20, 10);
    x_set_visible_start_addr(3, 0);
    Frame f = inspect::frame();
    EXPECT_EQ(frame_pixel(f, 0, 0), 9);
    x_set_visible_start_addr(320, 10);
    f = inspect::frame();
    EXPECT_EQ(frame_pixel(f, 10, 10), 10);
    EXPECT_EQ(frame_pixel(f, 0, 0), 0);
}

TEST_F(Fresh, APageDrawnOffScreenAppearsWhenShown) {
    x_set_mode(0, 320);
    x_set_activ_start_addr(0, 200);  // draw on the second page
    box(10, 10, 20, 20, 7);
    WaitRetrace();
    EXPECT_EQ(frame_pixel(inspect::frame(), 15, 15), 0);
    x_set_visible_start_addr(0, 200);
    const Frame f = inspect::frame();
    EXPECT_EQ(frame_pixel(f, 15, 15), 7);
    EXPECT_EQ(frame_pixel(f, 10, 10), 7);
    EXPECT_EQ(frame_pixel(f, 20, 20), 0);
}

TEST_F(Fresh, PaletteColoursTheFrame) {
    x_set_mode(0, 320);
    DefaultPalette();
    PutPixel(1, 1, Gray3);
    WaitRetrace();
    const Frame f = inspect::frame();
    const size_t i = 3 * (size_t(1) * f.width + 1);
    // (36, 40, 36) on the 6-bit scale, as 8-bit RGB.
    EXPECT_EQ(f.rgb[i], 146);
    EXPECT_EQ(f.rgb[i + 1], 162);
    EXPECT_EQ(f.rgb[i + 2], 146);
}

}  // namespace
