// RotateArea: the 45-degree turn of one pixel, the prompt's angle reduction,
// and the limit of the rotated part for pictures wider than 127 pixels.
#include "RotateArea.h"

#include "editor_fixture.h"

namespace {

class RotateAreaTest : public editor_test::EditorTest {};

// Pixels of columns and rows 0..side that are not 0.
std::vector<std::pair<int, int>> lit_pixels(int side) {
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x <= side; ++x)
        for (int y = 0; y <= side; ++y)
            if (EdPixel(x, y) != 0) out.push_back({x, y});
    return out;
}

TEST_F(RotateAreaTest, FortyFiveDegreesMovesPixel31_21To28_13) {
    editor_test::new_picture(40, 40);
    EdPixel(31, 21) = 9;
    RotateArea(45);
    EXPECT_EQ(lit_pixels(41), (std::vector<std::pair<int, int>>{{28, 13}}));
    EXPECT_EQ(EdPixel(28, 13), 9);
}

TEST_F(RotateAreaTest, WidePicturesTurnOnlyTheirFirst126Columns) {
    editor_test::new_picture(200, 40);
    EdPixel(126, 5) = 7;
    EdPixel(199, 30) = 8;
    EdPixel(60, 20) = 4;  // the centre of the rotated part (63, 21) is near
    RotateArea(180);
    EXPECT_EQ(EdPixel(126, 5), 7);
    EXPECT_EQ(EdPixel(199, 30), 8);
    EXPECT_EQ(EdPixel(60, 20), 0);
}

TEST(RotAngle, BringsTypedAnglesIntoOneTurn) {
    const struct {
        LongInt typed, angle;
    } cases[] = {{-90, 270}, {720, 0}, {360, 0}, {45, 45}, {-1, 359}, {-720, 0},
                 {359, 359}, {0, 0},   {-2147483647 - 1, 232}};
    for (const auto& c : cases) EXPECT_EQ(RotAngle(c.typed), c.angle) << c.typed;
}

}  // namespace
