// Filters: grow and outline of single pixels, the last-scanned-wins rule,
// the working area's edges, and the undo copy.
#include "Filters.h"

#include "editor_fixture.h"

namespace {

using editor_test::draw;
using editor_test::picture;
using Rows = std::vector<std::string>;

// Filters change the editor's picture in place, so each test draws rows, runs a filter and
// compares the whole picture. Grow spreads a pixel's own colour, while Outline paints in the
// global CurColor. TakeUndo copies the working area to WorkB, and RestoreUndo brings that copy
// back.
class FiltersTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor_test::new_picture(5, 5);
    }
};

const Rows ONE_PIXEL = {".....", ".....", "..5..", ".....", "....."};

TEST_F(FiltersTest, GrowOfOnePixel) {
    const struct {
        void (*filter)();
        Rows expected;
    } cases[] = {
        {Grow8, {".....", ".555.", ".555.", ".555.", "....."}},
        {Grow4, {".....", "..5..", ".555.", "..5..", "....."}},
    };
    for (const auto& c : cases) {
        editor_test::new_picture(5, 5);
        draw(ONE_PIXEL);
        c.filter();
        EXPECT_EQ(picture(5, 5), c.expected);
    }
}

TEST_F(FiltersTest, OutlineAroundOtherColoursOnlyAndNeverThicker) {
    // Differs from the pixel's 5, so new outline can be told from old picture. The last two cases
    // start with 7s already there: pixels of the outline colour get no outline, so a second run
    // adds nothing.
    CurColor = 7;
    const struct {
        void (*filter)();
        Rows before, after;
    } cases[] = {
        {Outline4, ONE_PIXEL, {".....", "..7..", ".757.", "..7..", "....."}},
        {Outline8, ONE_PIXEL, {".....", ".777.", ".757.", ".777.", "....."}},
        {Outline4, {".....", ".....", "..7..", ".....", "....."},
         {".....", ".....", "..7..", ".....", "....."}},
        {Outline8, {".....", ".777.", ".757.", ".777.", "....."},
         {".....", ".777.", ".757.", ".777.", "....."}},
    };
    for (const auto& c : cases) {
        editor_test::new_picture(5, 5);
        draw(c.before);
        c.filter();
        EXPECT_EQ(picture(5, 5), c.after);
    }
}

TEST_F(FiltersTest, ThePixelScannedLastWins) {
    // (1, 0) is reached from column 0 first, then from column 2.
    draw({"1.2.."});
    // Column 4 stays empty: the 2 that has just been written at column 3 does not grow again in
    // the same run.
    Grow4();
    EXPECT_EQ(picture(5, 2), (Rows{"1222.", "1.2.."}));
}

TEST_F(FiltersTest, GrowStopsAtTheWorkingAreaAndLeavesPixelsOutsideAlone) {
    editor_test::new_picture(4, 2);
    draw({"....9", "...39", "99999"});
    // The 9s lie outside the 4 x 2 area. They neither change nor grow into it: (3, 0) touches a 9
    // but takes the 3 from below.
    Grow4();
    EXPECT_EQ(picture(5, 3), (Rows{"...39", "..339", "99999"}));
    // Works on the result of Grow4, so the 3 at column 2 now reaches column 1 in both rows.
    Grow8();
    EXPECT_EQ(picture(5, 3), (Rows{".3339", ".3339", "99999"}));
}

TEST_F(FiltersTest, UndoRestoresThePictureBeforeTheLastFilterAnyNumberOfTimes) {
    draw(ONE_PIXEL);
    TakeUndo();
    // The copy has no size bytes and its rows follow each other at the working width: pixel (2, 2)
    // is at 2 + 2 * 5 = 12.
    EXPECT_EQ(WorkB[2 + 2 * 5], 5);  // pixel (x, y) at x + y * w
    Grow8();
    RestoreUndo();
    EXPECT_EQ(picture(5, 5), ONE_PIXEL);
    Grow4();
    // Restoring does not use the copy up: the second call works without another TakeUndo.
    RestoreUndo();
    RestoreUndo();
    EXPECT_EQ(picture(5, 5), ONE_PIXEL);
}

}  // namespace
