// FloodFill: 4-connectivity, the working-area window, the depth-first order,
// and regions that need far more than the stack's first size.
#include "FloodFill.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "editor_fixture.h"

namespace {

using editor_test::draw;
using editor_test::picture;

std::vector<std::pair<int, int>> g_writes;
bool g_count_within_cap = true;
uint32_t g_deepest = 0;

Byte get_pixel(Integer x, Integer y) { return EdPixel(x, y); }
void set_pixel(Integer x, Integer y, Byte c) {
    g_writes.push_back({x, y});
    g_count_within_cap = g_count_within_cap && FillCount <= FillCap;
    g_deepest = std::max(g_deepest, FillCount);
    EdPixel(x, y) = c;
}

class FloodFillTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        g_writes.clear();
        g_count_within_cap = true;
        g_deepest = 0;
        FillGet = get_pixel;
        FillSet = set_pixel;
    }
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
    FloodFill(2, 2, 5);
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
    FloodFill(0, 0, 3);
    EXPECT_EQ(picture(5, 5), (std::vector<std::string>{"33339",
                                                       "31139",
                                                       "31139",
                                                       "33339",
                                                       "99999"}));
}

TEST_F(FloodFillTest, SeedOutsideTheWindowOrOfTheFillColourChangesNothing) {
    editor_test::new_picture(4, 4);
    working_window();
    FloodFill(4, 0, 7);
    FloodFill(0, -1, 7);
    FloodFill(1, 1, 0);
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

// Areas whose depth-first stack outgrows its first 15000 entries: the whole
// blank store, and a comb whose teeth hang from one row (each tooth is one
// column wide, so the fill goes down and back up every other column).
TEST_F(FloodFillTest, FillsTheWholeRegionHoweverDeepTheStackGrows) {
    editor_test::new_picture(ED_MAX_WIDTH, ED_MAX_HEIGHT);
    working_window();
    FloodFill(0, 0, 6);
    EXPECT_EQ(g_writes.size(), size_t(63252));
    EXPECT_GT(g_deepest, FILL_STACK_ENTRIES);
    EXPECT_TRUE(g_count_within_cap);
    EXPECT_TRUE(FillStack.empty()) << "the stack is given back";

    g_writes.clear();
    for (int x = 1; x < ED_MAX_WIDTH; x += 2)
        for (int y = 1; y < ED_MAX_HEIGHT; ++y) EdPixel(x, y) = 1;  // walls between the teeth
    FloodFill(0, 0, 2);
    // Row 0 (252) and the 126 teeth of 250 pixels each.
    EXPECT_EQ(g_writes.size(), size_t(252 + 126 * 250));
    EXPECT_EQ(EdPixel(250, 250), 2);
    EXPECT_EQ(EdPixel(251, 250), 1);
}

TEST_F(FloodFillTest, AMachineWithoutFreeHeapStillFillsTheWholeArea) {
    pc::set_heap_budget(0);
    working_window();
    FloodFill(0, 0, 6);
    EXPECT_EQ(g_writes.size(), size_t(40 * 25));
}

}  // namespace
