// AreaTools: the width and height entries, both flips and Clear, each kept
// inside the working area.
#include "AreaTools.h"

#include "editor_fixture.h"

namespace {

using editor_test::draw;
using editor_test::picture;
using Rows = std::vector<std::string>;

// Size entries are checked with tables of typed value and expected result; the other tools run on
// a picture. There new_picture sets the working area, draw writes rows of characters, the tool
// runs, and picture reads a rectangle back for comparison. Where the rows drawn are larger than
// the area, the extra cells show whether a tool wrote outside it.
TEST(SizeEntries, WidthRoundsUpToFourAndRefusesOutsideOneTo251) {
    const struct {
        LongInt typed;
        int width;
    } widths[] = {{5, 8}, {252, 40}, {1, 4}, {4, 4}, {249, 252}, {251, 252}, {0, 40}, {-4, 40}};
    // The second argument is the width in use and comes back when the entry is refused. The limit
    // applies before rounding: 249 is accepted and becomes 252, while a typed 252 leaves 40.
    for (const auto& c : widths) EXPECT_EQ(WidthFromEntry(c.typed, 40), c.width) << c.typed;
    const struct {
        LongInt typed;
        int height;
    } heights[] = {{5, 5}, {251, 251}, {252, 25}, {0, 25}, {1, 1}};
    for (const auto& c : heights) EXPECT_EQ(HeightFromEntry(c.typed, 25), c.height) << c.typed;
}

class AreaToolsTest : public editor_test::EditorTest {};

TEST_F(AreaToolsTest, FlipsMirrorTheWorkingAreaOnly) {
    const struct {
        void (*flip)();
        Rows after;
    } cases[] = {
        {FlipVertical, {"789.9", "456.9", "123.9", "99999"}},
        {FlipHorizontal, {".3219", ".6549", ".9879", "99999"}},
    };
    // The 9s fill column 4 and row 3, just outside the 4 x 3 area, and must stay put. Column 3
    // belongs to the area, so the horizontal flip turns "123." into ".321".
    for (const auto& c : cases) {
        editor_test::new_picture(4, 3);
        draw({"123.9", "456.9", "789.9", "99999"});
        c.flip();
        EXPECT_EQ(picture(5, 4), c.after);
    }
}

TEST_F(AreaToolsTest, AreasOfOnePixelAcrossStayAsTheyAre) {
    editor_test::new_picture(1, 3);
    draw({"1", "2", "3"});
    FlipHorizontal();
    EXPECT_EQ(picture(1, 3), (Rows{"1", "2", "3"}));
    editor_test::new_picture(3, 1);
    draw({"123"});
    FlipVertical();
    EXPECT_EQ(picture(3, 1), (Rows{"123"}));
}

TEST_F(AreaToolsTest, ClearPaintsTheWorkingAreaInOneColour) {
    editor_test::new_picture(3, 2);
    draw({"123.", "456.", "...."});
    ClearArea(7);
    EXPECT_EQ(picture(4, 3), (Rows{"777.", "777.", "...."}));
}

}  // namespace
