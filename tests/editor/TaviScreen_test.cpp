// The screen kit's listing of file names, the one loop behind the main
// screen's D command, the palette page's Dir and the clipboard screen's
// Directory: names in rows as the screen's pixels show them.
#include "TaviScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Planor.h"
#include "editor_fixture.h"

namespace {

using editor_test::EditorMachine;
using editor_test::pixel;

// Three files whose names hold the same letters, so every name is as wide
// as the others and shows as many text pixels; a folder named alike.
const char* const FILES[] = {"AABB.PBM", "ABAB.PBM", "BBAA.PBM"};
const char* const FOLDER = "BABA.PBM";

class ListNamesTest : public EditorMachine {
protected:
    void SetUp() override {
        EditorMachine::SetUp();
        for (const char* f : FILES) std::ofstream(f) << "x";
        std::filesystem::create_directory(FOLDER);
        name_w = TextWidth(FILES[0]);
        x_clear_vram();
        OutTextShadow(0, 0, Gray4, Gray2, FILES[0]);
        name_pixels = text_pixels_in_rows(0, LineHeight());
        x_clear_vram();
    }
    // Pixels of the names' colour in rows y0 .. y1 - 1.
    int text_pixels_in_rows(int y0, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < GetMaxX; ++x) n += pixel(x, y) == Gray4;
        return n;
    }
    // How many names each of `rows` rows from top holds (row r at top + r * step).
    std::vector<int> names_per_row(int top, int step, int rows) const {
        std::vector<int> v;
        for (int r = 0; r < rows; ++r) {
            const int y = top + r * step;
            const int n = text_pixels_in_rows(y, y + LineHeight());
            EXPECT_EQ(n % name_pixels, 0) << "row " << r << " holds part of a name";
            v.push_back(n / name_pixels);
        }
        return v;
    }
    int name_w = 0, name_pixels = 0;
};

TEST_F(ListNamesTest, NamesFillRowsUntilTheRightEdgeAndEndWithTheLastRow) {
    constexpr int LEFT = 5, TOP = 40, GAP = 10;
    const int lh = LineHeight();
    struct Case {
        const char* what;
        int right;  // relative to the end of two names in one row
        int step;   // in line heights
        int last_row;
        bool files_only;
        std::vector<int> expected;  // names in rows 0 to 3 (row 0 at TOP, then TOP + r * step)
    };
    const Case cases[] = {
        {"two names fit a row exactly", 0, 1, 9, true, {2, 1, 0, 0}},
        {"one pixel less: one name a row", -1, 1, 9, true, {1, 1, 1, 0}},
        {"the folder is listed among the names", 0, 1, 9, false, {2, 2, 0, 0}},
        {"the list ends with the last row", -1, 1, 1, true, {1, 1, 0, 0}},
        {"rows go upwards", -1, -1, 9, true, {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x_clear_vram();
        const int top = c.step < 0 ? TOP + 3 * lh : TOP;
        const int step = c.step * lh;
        const int last_y = top + c.last_row * step;
        const NameRows rows{LEFT, top, LEFT + 2 * name_w + GAP + c.right, step,
                            [last_y](int y) { return y != last_y; }};
        ListNames("*.PBM", c.files_only, rows);
        EXPECT_EQ(names_per_row(top, step, 4), c.expected);
    }
}

}  // namespace
