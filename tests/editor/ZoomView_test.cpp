// ZoomView: the zoom window's geometry and cells against the virtual
// bitmap, the scroll limits, the latch-copy scroll steps against a full
// redraw, the border jumps, SizeByClick, the palette strip's click rules,
// and painting with the mouse through the main loop.
#include "ZoomView.h"

#include <gtest/gtest.h>

#include <vector>

#include "TaviKeys.h"
#include "X_Text.h"
#include "editor_fixture.h"

namespace {

using editor_test::EditorMachine;
using editor_test::ext;
using editor_test::pixel;

constexpr int64_t MS = 1'000'000;

// A picture that differs in every pixel of the working area and beyond.
uint8_t pattern(int x, int y) { return uint8_t((x * 7 + y * 13) % 250 + 1); }

std::vector<uint8_t> zoom_window() {
    std::vector<uint8_t> v;
    for (int y = 0; y < ZoomH; ++y)
        for (int x = 0; x < ZoomW; ++x) v.push_back(pixel(x, y));
    return v;
}

class ZoomWindow : public EditorMachine {
protected:
    void SetUp() override {
        EditorMachine::SetUp();
        for (int x = 0; x < ED_SIDE; ++x)
            for (int y = 0; y < ED_SIDE; ++y) EdPixel(x, y) = pattern(x, y);
    }
};

TEST_F(ZoomWindow, At320x200AndZoom4TheWindowShows60By37CellsOfTheBitmap) {
    EXPECT_EQ(ZoomW, 241);
    EXPECT_EQ(ZoomH, 151);
    EXPECT_EQ(ZoomCols(), 60);
    EXPECT_EQ(ZoomRows(), 37);
    ScrollX = 17;
    ScrollY = 9;
    DrawZoom();
    for (int cy = 0; cy < 37; ++cy)
        for (int cx = 0; cx < 60; ++cx) {
            const int x = cx * 4, y = cy * 4;
            ASSERT_EQ(pixel(x, y), pattern(17 + cx, 9 + cy)) << cx << "," << cy;
            ASSERT_EQ(pixel(x + 2, y + 2), pattern(17 + cx, 9 + cy)) << cx << "," << cy;
        }
    // The grid: the last row of a cell, away from the cursor and the border.
    EXPECT_EQ(pixel(41, 43), Gray1);
    EXPECT_EQ(pixel(43, 41), Gray1);
    EXPECT_EQ(pixel(240, 10), 0) << "column 240 lies right of the last cell";
}

TEST_F(ZoomWindow, CursorAndBorderAreDrawnOnTheGridLines) {
    paint(40, 25, pattern);
    DrawZoom();
    // Cursor at (1, 1): the right and bottom grid lines of that cell.
    EXPECT_EQ(pixel(7, 4), Gray4);
    EXPECT_EQ(pixel(4, 7), Gray4);
    // Border: the working area's right edge at x = 40 * 4 - 1, bottom at 25 * 4 - 1.
    EXPECT_EQ(pixel(159, 50), Gray2);
    EXPECT_EQ(pixel(80, 99), Gray2);
    EXPECT_EQ(pixel(163, 50), Gray1);
    MoveCursor(60, 3);
    EXPECT_EQ(CursorX, 1) << "column ZoomW div Zoom is outside the window";
    MoveCursor(59, 3);
    EXPECT_EQ(CursorX, 59);
    EXPECT_EQ(pixel(7, 4), Gray1) << "the old cursor is erased";
    EXPECT_EQ(pixel(239, 13), Gray4);
}

TEST_F(ZoomWindow, ScrollStepsStopAtTheLimitsOfTheVirtualBitmap) {
    // One key at a time: a sideways step drops the keys queued behind it.
    for (int i = 0; i < 250; ++i) main_keys("6");
    EXPECT_EQ(ScrollX, 191) << "191 + 1 < 252 - 60 fails";
    for (int i = 0; i < 250; ++i) main_keys("2");
    EXPECT_EQ(ScrollY, 214) << "214 + 1 < 252 - 37 fails";
    for (int i = 0; i < 300; ++i) main_keys("4");
    main_keys(std::string(300, '8'));
    EXPECT_EQ(ScrollX, 0);
    EXPECT_EQ(ScrollY, 0);
}

struct StepCase {
    int zoom;
    int dx, dy;
};

class ScrollSteps : public ZoomWindow, public ::testing::WithParamInterface<StepCase> {};

// Whatever path a step takes (the latch copy at zoom 4 and 8, a full
// redraw at other zooms), the window must look as if drawn afresh.
TEST_P(ScrollSteps, AStepLeavesTheWindowAsAFullRedrawDrawsIt) {
    const StepCase c = GetParam();
    paint(120, 100, pattern);
    Zoom = uint8_t(c.zoom);
    ScrollX = 20;
    ScrollY = 30;
    CursorX = 3;
    CursorY = 2;
    DrawZoom();
    ScrollStep(c.dx, c.dy);
    EXPECT_EQ(ScrollX, 20 + c.dx);
    EXPECT_EQ(ScrollY, 30 + c.dy);
    const std::vector<uint8_t> stepped = zoom_window();
    DrawZoom();
    EXPECT_EQ(stepped, zoom_window());
}

INSTANTIATE_TEST_SUITE_P(ZoomsAndDirections, ScrollSteps,
                         ::testing::Values(StepCase{4, 1, 0}, StepCase{4, -1, 0}, StepCase{4, 0, 1},
                                           StepCase{4, 0, -1}, StepCase{8, 1, 0}, StepCase{8, -1, 0},
                                           StepCase{8, 0, 1}, StepCase{8, 0, -1}, StepCase{3, 1, 0},
                                           StepCase{5, 0, 1}, StepCase{9, -1, 0}, StepCase{9, 0, -1}));

TEST_F(ZoomWindow, DiagonalKeyIsTwoSingleSteps) {
    ScrollX = 10;
    ScrollY = 10;
    DrawZoom();
    main_keys("1");
    EXPECT_EQ(ScrollX, 9);
    EXPECT_EQ(ScrollY, 11);
    main_keys("9");
    EXPECT_EQ(ScrollX, 10);
    EXPECT_EQ(ScrollY, 10);
}

TEST_F(ZoomWindow, BorderJumpsGoToTheWorkingAreasEdgesOrOnlyWait) {
    paint(200, 120, pattern);
    ScrollX = 50;
    ScrollY = 40;
    main_keys(ext(SCAN_END) + ext(SCAN_PGDN));
    EXPECT_EQ(ScrollX, 200 - 60);
    EXPECT_EQ(ScrollY, 120 - 37);
    main_keys(ext(SCAN_HOME) + ext(SCAN_PGUP));
    EXPECT_EQ(ScrollX, 0);
    EXPECT_EQ(ScrollY, 0);
    // A working width of 40 fits the 60 visible columns: End only waits.
    paint(40, 20, pattern);
    ScrollX = 7;
    ScrollY = 5;
    main_keys(ext(SCAN_END) + ext(SCAN_PGDN));
    EXPECT_EQ(ScrollX, 7);
    EXPECT_EQ(ScrollY, 5);
}

TEST_F(ZoomWindow, SizeByClickOnCell10And5GivesTheSize12By5) {
    // From the cursor at (1, 1): nine steps right, four down, then Enter.
    std::string keys = "I";
    for (int i = 0; i < 9; ++i) keys += ext(SCAN_RIGHT);
    for (int i = 0; i < 4; ++i) keys += ext(SCAN_DOWN);
    main_keys(keys + char(KEY_ENTER));
    EXPECT_EQ(EdWidth(), 12);
    EXPECT_EQ(EdHeight(), 5);
    EXPECT_EQ(pixel(47, 2), Gray2) << "the border moved to the new right edge";
    // Esc leaves the size as it was.
    main_keys(std::string("I") + ext(SCAN_RIGHT) + char(KEY_ESC));
    EXPECT_EQ(EdWidth(), 12);
}

// The chosen column rounds up to a multiple of 4 from its left edge.
TEST_F(ZoomWindow, SizeByClickRoundsTheColumnUpToAMultipleOfFour) {
    const int cases[][2] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}};  // cx, width
    for (const auto& [cx, width] : cases) {
        CursorX = 0;
        CursorY = 3;
        std::string keys = "I";
        for (int i = 0; i < cx; ++i) keys += ext(SCAN_RIGHT);
        main_keys(keys + char(KEY_ENTER));
        EXPECT_EQ(EdWidth(), width) << cx;
        EXPECT_EQ(EdHeight(), 3) << cx;
    }
}

struct StripCase {
    int display;
    int x, y;  // relative to ZoomW
    int colour;  // expected CurColor, starting from 77
};

TEST_F(ZoomWindow, PaletteStripClicksPickTheColourUnderThem) {
    const StripCase cases[] = {
        {0, 1, 0, 0},      {0, 2, 0, 1},    {0, 71, 0, 35},  {0, 3, 15, 37},   {0, 70, 65, 251},
        {0, 73, 0, 252},   {0, 73, 39, 255}, {0, 73, 40, 0},  {0, 78, 68, 0},   {1, 1, 0, 0},
        {1, 5, 0, 1},      {1, 63, 62, 255}, {1, 0, 4, 16},   {1, 64, 10, 77},  {1, 10, 63, 77},
    };
    for (const auto& c : cases) {
        PalDisplay = Byte(c.display);
        CurColor = 77;
        PickFromStrip(ZoomW + c.x, c.y);
        EXPECT_EQ(CurColor, c.colour) << "layout " << c.display << " at " << c.x << "," << c.y;
    }
    PalDisplay = 0;
    PickFromStrip(ZoomW + 12, 20);
    EXPECT_EQ(CurColor, 78);
    EXPECT_EQ(pixel(ZoomW + 3, 72), 78) << "the colour bar shows the new colour";
}

TEST_F(ZoomWindow, PaletteStripLayoutsDrawTheirCells) {
    PalDisplay = 0;
    DrawPaletteStrip();
    EXPECT_EQ(pixel(ZoomW + 2 * 5, 10 * 2 + 4), 5 + 36 * 2);
    EXPECT_EQ(pixel(ZoomW + 2 * 5 + 1, 10 * 2 + 4), 0) << "a cell is one pixel wide";
    EXPECT_EQ(pixel(GetMaxX - 2, 10 * 3 + 1), 255);
    PalDisplay = 1;
    DrawPaletteStrip();
    EXPECT_EQ(pixel(ZoomW + 4 * 7 + 1, 4 * 9 + 1), 7 + 16 * 9);
    EXPECT_EQ(pixel(ZoomW + 4 * 7 + 3, 4 * 9 + 1), 0);
}

TEST_F(ZoomWindow, KeyboardPaintingAndPickingWorkOnTheCursorCell) {
    CurColor = 42;
    main_keys(" ");
    EXPECT_EQ(EdPixel(1, 1), 42);
    EXPECT_EQ(pixel(5, 5), 42);
    EXPECT_EQ(pixel(ZoomW + 1, ZoomH + 2), 42) << "the preview shows the pixel";
    EdPixel(1, 1) = 9;
    main_keys(std::string(1, char(KEY_ENTER)));
    EXPECT_EQ(CurColor, 9);
    main_keys("++-");
    EXPECT_EQ(CurColor, 10);
    CurColor = 255;
    main_keys("+");
    EXPECT_EQ(CurColor, 255);
}

TEST_F(ZoomWindow, PreviewShowsTheBitmapOneToOneFromTheScrollPosition) {
    ScrollX = 30;
    ScrollY = 12;
    DrawZoom();
    DrawPreview();
    for (int i = 0; i < ZoomW / 3; i += 7)
        for (int r = 0; r < ZoomH / 3 - 1; r += 5)
            ASSERT_EQ(pixel(ZoomW + i, ZoomH + 1 + r), pattern(30 + i, 12 + r)) << i << "," << r;
    EXPECT_EQ(pixel(ZoomW - 1, ZoomH + 10), Gray1);
}

// Painting with the mouse through the main loop: the pointer moves from
// cell to cell every 30 ms with the left button held, as a steady hand
// does; every cell it passes gets the current colour. (The cursor's move
// waits for a retrace inside the mouse handler, so the loop sees at most one
// position a frame.)
TEST_F(ZoomWindow, HoldingTheLeftButtonPaintsEveryCellThePointerPasses) {
    CurColor = 200;
    const auto at = [&](int64_t ms) { return pc::now_ns() + ms * MS; };
    pc::HostEvent ev;
    ev.type = pc::HostEvent::Type::MouseMove;
    ev.x = 10, ev.y = 10;
    host_->push_event(ev, at(1));
    pc::HostEvent press;
    press.type = pc::HostEvent::Type::MouseButton;
    press.button = 0;
    press.pressed = true;
    host_->push_event(press, at(5));
    for (int i = 1; i <= 20; ++i) {
        ev.x = 10 + 4 * i;
        ev.y = 10 + (i / 5) * 4;
        host_->push_event(ev, at(5 + 30 * i));
    }
    press.pressed = false;
    host_->push_event(press, at(700));
    pc::HostEvent esc;
    esc.type = pc::HostEvent::Type::Key;
    esc.scancode = 0x01;
    esc.pressed = true;
    host_->push_event(esc, at(750));
    esc.pressed = false;
    host_->push_event(esc, at(760));
    while (!ExitFlag) MainLoopPass();
    for (int i = 0; i <= 20; ++i) {
        const int cx = (10 + 4 * i) / 4, cy = (10 + (i / 5) * 4) / 4;
        EXPECT_EQ(EdPixel(cx, cy), 200) << "cell " << cx << "," << cy;
        EXPECT_EQ(pixel(cx * 4, cy * 4), 200) << "cell " << cx << "," << cy;
    }
}

}  // namespace
