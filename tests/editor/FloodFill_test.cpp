// FloodFill: 4-connectivity, the working-area window, the depth-first order,
// and a full stack that stops the fill without writing beyond the stack.
#include "FloodFill.h"

#include <utility>
#include <vector>

#include "editor_fixture.h"

namespace {

using editor_test::draw;
using editor_test::picture;

// FloodFill reaches the picture only through the hooks FillGet and FillSet, which the fixture
// points at the functions below. The write hook logs every pixel in order, so tests can check the
// path and the number of writes as well as the picture. The window is set from the current working
// size, so a test calls new_picture before working_window.
std::vector<std::pair<int, int>> g_writes;
// Turns false, and stays so, once a write finds more points on the stack than it can hold.
bool g_count_within_cap = true;

Byte get_pixel(Integer x, Integer y) { return EdPixel(x, y); }
// The stack is checked at every write because it exists only during the fill; its memory is given
// back before FloodFill returns.
void set_pixel(Integer x, Integer y, Byte c) {
    g_writes.push_back({x, y});
    g_count_within_cap = g_count_within_cap && FillCount <= FillCap;
    EdPixel(x, y) = c;
}

// Clears the log and the flag, which are globals and would carry over from the test before.
class FloodFillTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        g_writes.clear();
        g_count_within_cap = true;
        FillGet = get_pixel;
        FillSet = set_pixel;
    }
    // The window's corners are inclusive, hence the - 1: a width of 4 gives columns 0 to 3.
    void working_window() { SetFillWindow(0, 0, Integer(EdWidth() - 1), Integer(EdHeight() - 1)); }
};

TEST_F(FloodFillTest, RingWithDiagonalGapFillsOnlyTheInside) {
    editor_test::new_picture(6, 6);
    draw({"......",
          ".1111.",
          ".1..1.",
          ".1..1.",
          ".111..",
          "......"});
    working_window();
    // The ring is open only at (4, 4), which touches the inside pixel (3, 3) by a corner. A fill
    // that also stepped diagonally would leak out there.
    EXPECT_EQ(FloodFill(2, 2, 5), FillResult::done);
    EXPECT_EQ(picture(6, 6), (std::vector<std::string>{"......",
                                                       ".1111.",
                                                       ".1551.",
                                                       ".1551.",
                                                       ".111..",
                                                       "......"}));
}

TEST_F(FloodFillTest, OutsideFillsAroundTheRingButNotBeyondTheWorkingArea) {
    editor_test::new_picture(4, 4);
    draw({"....9",
          ".11.9",
          ".11.9",
          "....9",
          "99999"});
    working_window();
    EXPECT_EQ(FloodFill(0, 0, 3), FillResult::done);
    EXPECT_EQ(picture(5, 5), (std::vector<std::string>{"33339",
                                                       "31139",
                                                       "31139",
                                                       "33339",
                                                       "99999"}));
}

TEST_F(FloodFillTest, SeedOutsideTheWindowOrOfTheFillColourChangesNothing) {
    editor_test::new_picture(4, 4);
    working_window();
    // Column 4 is the first one outside the window 0 to 3, and row -1 lies above it. In the third
    // call the seed already has colour 0. All three count as done, not as failures.
    EXPECT_EQ(FloodFill(4, 0, 7), FillResult::done);
    EXPECT_EQ(FloodFill(0, -1, 7), FillResult::done);
    EXPECT_EQ(FloodFill(1, 1, 0), FillResult::done);
    EXPECT_TRUE(g_writes.empty());
    EXPECT_EQ(EdPixel(4, 0), 0);
}

TEST_F(FloodFillTest, TakesThePointBelowFirst) {
    editor_test::new_picture(2, 2);
    working_window();
    FloodFill(0, 0, 1);
    // (1, 0) touches the start but is written last, by way of (0, 1) and (1, 1): the fill follows
    // one path to its end before it returns to other neighbours.
    EXPECT_EQ(g_writes, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
}

TEST_F(FloodFillTest, FullStackStopsTheFillAndGivesItsMemoryBack) {
    // 400 free bytes give a stack of 100 points, too few for a 40 x 25 area.
    pc::set_heap_budget(400);
    // Without new_picture the working area is the fixture's own, 40 x 25.
    working_window();
    EXPECT_EQ(FloodFill(0, 0, 6), FillResult::stack_full);
    EXPECT_TRUE(g_count_within_cap);
    EXPECT_LT(g_writes.size(), size_t(40 * 25));
    // The stack comes out of the heap budget, and all 400 bytes must be back even though the fill
    // broke off.
    EXPECT_EQ(pc::free_memory_total(), 400);
}

TEST_F(FloodFillTest, WithAFullHeapAStackOf15000PointsFillsTheStartArea) {
    working_window();
    EXPECT_EQ(FloodFill(10, 10, 6), FillResult::done);
    // However much heap is free, the stack stops at FILL_STACK_ENTRIES. The 1000 writes below mean
    // that no pixel of the area is written twice.
    EXPECT_EQ(FillCap, FILL_STACK_ENTRIES);
    EXPECT_EQ(g_writes.size(), size_t(40 * 25));
    EXPECT_EQ(pc::free_memory_total(), pc::HEAP_BUDGET_BYTES);
}

TEST_F(FloodFillTest, NoHeapAtAllFillsNothing) {
    pc::set_heap_budget(0);
    working_window();
    // No room for a stack is reported apart from a stack that ran full, and nothing is drawn.
    EXPECT_EQ(FloodFill(0, 0, 6), FillResult::no_memory);
    EXPECT_TRUE(g_writes.empty());
}

}  // namespace
