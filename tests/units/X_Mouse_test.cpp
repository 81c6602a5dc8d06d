// The Mode X cursor against a driver planted in the int 33h vector, so the
// calls the unit makes and the events it gets are under the test's control.
#include <gtest/gtest.h>

#include <vector>

#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Mouse.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {
constexpr uint8_t CURSOR = 255;

struct FakeDriver {
    std::vector<uint16_t> calls;
    uint16_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    pc::FarPtr handler{};
    uint16_t mask = 0;
};
FakeDriver* g_driver = nullptr;

void install_fake_driver(FakeDriver& d) {
    g_driver = &d;
    pc::set_vector(0x33, pc::register_handler([](pc::Regs& r) {
                       FakeDriver& d = *g_driver;
                       d.calls.push_back(r.ax);
                       switch (r.ax) {
                           case 0x00: r.ax = 0xFFFF; r.bx = 2; break;
                           case 0x07: d.x_min = r.cx; d.x_max = r.dx; break;
                           case 0x08: d.y_min = r.cx; d.y_max = r.dx; break;
                           case 0x0C: d.mask = r.cx; d.handler = pc::FarPtr{r.es, r.dx}; break;
                           default: break;
                       }
                   }));
}

// The driver reports an event: position in driver units and buttons.
void event(FakeDriver& d, uint16_t cx, uint16_t dx, uint16_t buttons = 0) {
    pc::Regs r;
    r.ax = 1;
    r.bx = buttons;
    r.cx = cx;
    r.dx = dx;
    ASSERT_TRUE(pc::call_far(d.handler, r));
}

uint8_t pixel(int x, int y) {
    return pc::inspect::plane_byte(x & 3, uint16_t(ScreenOfs + y * BytesPerLine + x / 4));
}

int cursor_rows_drawn(int x, int y0) {
    int rows = 0;
    for (int y = y0; y < y0 + 14 && y < 1000; ++y)
        if (pixel(x, y) == CURSOR) ++rows;
    return rows;
}

class MouseCursor : public ::testing::Test {
protected:
    FakeDriver driver;
    void SetUp() override {
        pc::reset_machine();
        MyMouseDone();
        x_set_mode(0, 320);
        install_fake_driver(driver);
        MyMouseInit();
        DefineMouseCursor(MyMouseForm, CURSOR);
    }
    void TearDown() override { MyMouseDone(); }
};
}  // namespace

TEST(MouseWithoutDriver, EveryOperationReturnsAndTheCursorStaysHidden) {
    pc::reset_machine();
    MyMouseDone();
    pc::set_vector(0x33, pc::FarPtr{});
    x_set_mode(0, 320);
    MyMouseInit();
    ShowMouse();
    EXPECT_TRUE(isMouseHidden());
    for (int y = 0; y < 14; ++y) EXPECT_EQ(pixel(1, y + 1), 0);
}

TEST_F(MouseCursor, InitialisationCallsTheDriverInOrderWithRanges) {
    EXPECT_EQ(driver.calls, (std::vector<uint16_t>{0x00, 0x02, 0x07, 0x08, 0x0F, 0x0C}));
    EXPECT_EQ(driver.x_max, (320 - 8) * 2);
    EXPECT_EQ(driver.y_max, 200);
    EXPECT_EQ(driver.mask, 0x1F);
    EXPECT_EQ(Mouse_X, 1);
    EXPECT_EQ(Mouse_Y, 1);
    EXPECT_TRUE(isMouseHidden());
}

TEST_F(MouseCursor, AtXFiveTheShapesFirstColumnLandsInPlaneOneOfByteColumnOne) {
    event(driver, 10, 20);
    ShowMouse();
    EXPECT_EQ(pc::inspect::plane_byte(1, uint16_t(20 * BytesPerLine + 1)), CURSOR);
    EXPECT_EQ(pc::inspect::plane_byte(0, uint16_t(20 * BytesPerLine + 1)), 0);
    EXPECT_EQ(pixel(5 + 7, 27), CURSOR);  // the row of 0FFh reaches 8 pixels
    EXPECT_EQ(pixel(5 + 8, 27), 0);
}

TEST_F(MouseCursor, BottomRowsAreClippedAtTheScreenHeight) {
    event(driver, 100, uint16_t(GetMaxY - 3));
    ShowMouse();
    EXPECT_EQ(cursor_rows_drawn(50, GetMaxY - 3), 4);
    HideMouse();
    event(driver, 100, uint16_t(GetMaxY - 20));
    ShowMouse();
    EXPECT_EQ(cursor_rows_drawn(50, GetMaxY - 20), 9);  // column 0 is set in 9 of 14 rows
}

TEST_F(MouseCursor, OddDriverXChangesButtonsOnly) {
    event(driver, 40, 30);
    MouseMoved = false;
    event(driver, 41, 99, 1);
    EXPECT_EQ(ButtonStatus, 1);
    EXPECT_EQ(Mouse_X, 20);
    EXPECT_EQ(Mouse_Y, 30);
    EXPECT_FALSE(MouseMoved);
}

TEST_F(MouseCursor, HideAndShowAroundADrawingKeepItAndPutTheCursorOnTop) {
    event(driver, 60, 40);
    ShowMouse();
    HideMouse();
    box(0, 0, 100, 100, 7);
    ShowMouse();
    EXPECT_EQ(pixel(30, 40), CURSOR);
    event(driver, 160, 60);  // the cursor moves away: the drawing is back
    EXPECT_EQ(pixel(30, 40), 7);
    EXPECT_EQ(pixel(80, 60), CURSOR);
    HideMouse();
    for (int y = 55; y < 80; ++y)
        for (int x = 75; x < 95; ++x) EXPECT_EQ(pixel(x, y), 7) << x << "," << y;
}

TEST_F(MouseCursor, MouseWindowSetsDriverRangesInDriverUnits) {
    SetMouseWindow(16, 0, 100, 50);
    EXPECT_EQ(driver.x_min, 32);
    EXPECT_EQ(driver.x_max, 186);
    EXPECT_EQ(driver.y_min, 0);
    EXPECT_EQ(driver.y_max, 50);
}

TEST_F(MouseCursor, DefineBeforeInitHasNoEffect) {
    MyMouseDone();
    DefineMouseCursor(CursorShape{}, 9);  // ignored: not initialised
    MyMouseInit();
    event(driver, 20, 20);
    ShowMouse();
    EXPECT_EQ(pixel(10, 20), CURSOR);
}

TEST(MouseInBox, BoundsAreInclusiveAndSigned) {
    Mouse_X = 5;
    Mouse_Y = 5;
    EXPECT_TRUE(InBox(-10, -10, 5, 5));
    EXPECT_TRUE(InBox(5, 5, 5, 5));
    EXPECT_FALSE(InBox(6, 0, 10, 10));
    EXPECT_FALSE(InBox(0, -3, 10, 4));
}

namespace {
constexpr int PAGE_ROWS = 200;

// A different colour in every plane byte of rows 0..PAGE_ROWS-1 of the page
// at base (never the cursor's colour), written without the units.
uint8_t pattern(uint32_t offset, int plane) { return uint8_t((offset * 7 + plane * 61) % 250 + 1); }

void paint_page(uint16_t base) {
    for (int p = 0; p < 4; ++p) {
        pc::outw(pc::SC_INDEX, uint16_t(pc::SC_MAP_MASK | ((1 << p) << 8)));
        for (uint32_t off = base; off < base + uint32_t(PAGE_ROWS) * BytesPerLine; ++off)
            pc::vga_write(uint16_t(off), pattern(off, p));
    }
    pc::outw(pc::SC_INDEX, pc::SC_MAP_MASK | 0x0F00);
}

// Plane bytes of the page at base that differ from its pattern.
int spoiled(uint16_t base) {
    int n = 0;
    for (int p = 0; p < 4; ++p)
        for (uint32_t off = base; off < base + uint32_t(PAGE_ROWS) * BytesPerLine; ++off)
            n += pc::inspect::plane_byte(p, uint16_t(off)) != pattern(off, p);
    return n;
}
}  // namespace

// The latch copies carry all four planes of every byte: a background with a
// different colour in each pixel comes back exactly.
TEST_F(MouseCursor, HideAndMoveRestoreAManyColouredBackgroundExactly) {
    paint_page(0);
    event(driver, 2 * 21, 30);  // x 21: the cursor covers three byte columns
    ShowMouse();
    EXPECT_EQ(pixel(21, 30), CURSOR);
    EXPECT_GT(spoiled(0), 0);
    event(driver, 2 * 150, 100);
    EXPECT_EQ(pixel(150, 100), CURSOR);
    HideMouse();
    EXPECT_EQ(spoiled(0), 0);
}

// The cursor is taken off the page it was drawn on, even after the program
// switched the active page, and is drawn on the new one.
TEST_F(MouseCursor, AfterAPageChangeTheCursorLeavesTheOldPageAndAppearsOnTheNew) {
    const uint16_t page1 = uint16_t(PAGE_ROWS * BytesPerLine);
    paint_page(0);
    paint_page(page1);
    event(driver, 2 * 20, 30);
    ShowMouse();
    ASSERT_EQ(pixel(20, 30), CURSOR);
    x_set_activ_start_addr(0, PAGE_ROWS);
    ASSERT_EQ(ScreenOfs, page1);
    event(driver, 2 * 60, 40);
    EXPECT_EQ(spoiled(0), 0) << "page 0 keeps a cursor or lost its background";
    EXPECT_EQ(pixel(60, 40), CURSOR) << "no cursor on the new page";
    HideMouse();
    EXPECT_EQ(spoiled(page1), 0);
}
