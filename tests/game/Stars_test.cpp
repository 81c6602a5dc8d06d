// The background star field: falling speeds and colours by star number,
// parking, the way parked stars come back, and StarsOn.
#include "game_fixture.h"

using namespace game_test;

namespace {

// Places stars by hand or parks them all, runs MoveStars for a frame and compares the Stars array
// with the pixels on the page.
class StarsTest : public GameTest {};

TEST_F(StarsTest, StarIFallsOneToThreePixelsInColour10To12ByIMod3) {
    StarsOn = true;
    for (int i = 0; i < 6; ++i) Stars[size_t(i)] = {Integer(10 + 20 * i), 50};
    MoveStars();
    // A star is drawn at its old row and then moved: star 4 has 4 mod 3 = 1, so it shows colour 11
    // at row 50 and ends at row 52.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(page_pixel(10 + 20 * i, 50), 10 + i % 3) << i;
        EXPECT_EQ(Stars[size_t(i)].y, 50 + 1 + i % 3) << i;
    }
}

TEST_F(StarsTest, WithStarsOffNothingIsDrawnOrMovedAndTheyResumeWhereTheyWere) {
    StarsOn = true;
    Stars[0] = {30, 60};
    StarsOn = false;
    MoveStars();
    EXPECT_EQ(Stars[0].y, 60);
    EXPECT_EQ(page_pixel(30, 60), 0);
    StarsOn = true;
    MoveStars();
    EXPECT_EQ(page_pixel(30, 60), 10);
    EXPECT_EQ(Stars[0].y, 61);
}

TEST_F(StarsTest, ParkedStarsReturnOneByOneAtTheTopAndAreDrawnFromTheNextFrame) {
    StarsOn = true;
    ParkStars();
    MoveStars();
    int back = 0;
    for (const Star& s : Stars) {
        EXPECT_TRUE(s.y == 0 || s.y == STAR_PARKED_Y);
        // Counts the stars that came back this frame; they are at row 0 but not drawn yet.
        back += s.y == 0;
    }
    EXPECT_EQ(count_colour(10, 0, 0, 320, 200) + count_colour(11, 0, 0, 320, 200) + count_colour(12, 0, 0, 320, 200), 0);
    EXPECT_GT(back, 0) << "about one in 30 a frame";
    EXPECT_LT(back, 40);
}

}  // namespace
