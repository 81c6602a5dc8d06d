// The window host's sizes: the window chosen for each mode on a desktop,
// PLANOR_SCALE lowered to what fits, whole factors near 4:3, the picture's
// rectangle in a window and the first step of sharp scaling.
#include <gtest/gtest.h>

#include "platform/host/window_fit.h"

using namespace pc;

namespace {
constexpr DisplaySize DESK_1280{1280, 1024};
constexpr DisplaySize DESK_1920{1920, 1080};
}  // namespace

TEST(WindowFit, WholeFactorsComeAsCloseTo4By3AsTheAreaAllows) {
    struct Case {
        int fw, fh, aw, ah, x, y;
    } cases[] = {
        {320, 200, 1216, 972, 3, 4},   // 960 x 800: 1.2 : 1
        {320, 200, 1824, 1026, 4, 5},  // 1280 x 1000: 1.28 : 1
        {360, 480, 1216, 972, 2, 1},   // 720 x 480: 1.5 : 1 (3 x 2 would be 1.125 : 1)
        {360, 480, 1824, 1026, 4, 2},  // 1440 x 960
        {256, 200, 1216, 972, 4, 4},   // 1024 x 800: 1.28 : 1
        {720, 400, 1216, 972, 1, 1},   // nothing near 4:3 fits: square pixels
        {720, 400, 1824, 1026, 2, 2},
        {320, 200, 300, 150, 1, 1},    // an area smaller than the frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fw) + "x" + std::to_string(c.fh) + " in " + std::to_string(c.aw) + "x" +
                     std::to_string(c.ah));
        const Factors f = integer_factors(c.fw, c.fh, c.aw, c.ah);
        EXPECT_EQ(f.x, c.x);
        EXPECT_EQ(f.y, c.y);
    }
}

TEST(WindowFit, DefaultWindowIsTheLargest4By3InAGoodPartOfTheDesktopForEveryMode) {
    for (auto [fw, fh] : {std::pair{320, 200}, {360, 480}, {256, 200}, {376, 564}, {720, 400}}) {
        const DisplaySize a = window_size_for(fw, fh, DESK_1280, ScaleMode::Sharp, 0);
        EXPECT_EQ(a.w, 1088) << fw << "x" << fh;
        EXPECT_EQ(a.h, 816) << fw << "x" << fh;
        const DisplaySize b = window_size_for(fw, fh, DESK_1920, ScaleMode::Sharp, 0);
        EXPECT_EQ(b.w, 1224) << fw << "x" << fh;
        EXPECT_EQ(b.h, 918) << fw << "x" << fh;
    }
}

TEST(WindowFit, IntegerWindowIsTheFrameTimesItsWholeFactors) {
    const DisplaySize a = window_size_for(320, 200, DESK_1280, ScaleMode::Integer, 0);
    EXPECT_EQ(a.w, 960);
    EXPECT_EQ(a.h, 800);
    const DisplaySize b = window_size_for(360, 480, DESK_1920, ScaleMode::Integer, 0);
    EXPECT_EQ(b.w, 1440);
    EXPECT_EQ(b.h, 960);
}

TEST(WindowFit, ScaleIsLoweredToTheLargestThatFitsTheDesktopAndNeverOverflows) {
    struct Case {
        int scale;
        DisplaySize desk;
        int used, w, h;
    } cases[] = {
        {2, DESK_1280, 2, 640, 480},       // 320 x 200 shows as 320 x 240
        {10, DESK_1280, 4, 1280, 960},
        {16, DESK_1920, 4, 1280, 960},
        {1, DisplaySize{300, 200}, 0, 226, 170},  // not even 1 fits: 4:3 in 85 % of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        int used = -1;
        const DisplaySize s = window_size_for(320, 200, c.desk, ScaleMode::Sharp, c.scale, &used);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(s.w, c.w);
        EXPECT_EQ(s.h, c.h);
        EXPECT_LE(s.w, c.desk.w);
        EXPECT_LE(s.h, c.desk.h);
    }
    int used = -1;
    const DisplaySize huge = window_size_for(376, 564, DESK_1280, ScaleMode::Integer, 2'000'000'000, &used);
    EXPECT_LE(huge.w, DESK_1280.w);
    EXPECT_LE(huge.h, DESK_1280.h);
}

TEST(WindowFit, PictureFillsThe4By3MiddleOrSitsAtWholeFactors) {
    const PictureRect sharp = picture_rect_for(360, 480, DisplaySize{1200, 816}, ScaleMode::Sharp);
    EXPECT_EQ(sharp.x, 56);
    EXPECT_EQ(sharp.y, 0);
    EXPECT_EQ(sharp.w, 1088);
    EXPECT_EQ(sharp.h, 816);
    const PictureRect whole = picture_rect_for(320, 200, DisplaySize{1000, 820}, ScaleMode::Integer);
    EXPECT_EQ(whole.w, 960);  // 3 x 4
    EXPECT_EQ(whole.h, 800);
    EXPECT_EQ(whole.x, 20);
    EXPECT_EQ(whole.y, 10);
    // A window smaller than the frame still shows all of it.
    const PictureRect small = picture_rect_for(320, 200, DisplaySize{200, 150}, ScaleMode::Integer);
    EXPECT_EQ(small.w, 200);
    EXPECT_EQ(small.h, 150);
}

TEST(WindowFit, SharpScalingFirstTakesTheLargestWholeFactorsBelowThePicture) {
    const Factors f = sharp_prescale(360, 480, PictureRect{0, 0, 1088, 816});
    EXPECT_EQ(f.x, 3);  // 1080 columns, every pixel three wide
    EXPECT_EQ(f.y, 1);
    const Factors g = sharp_prescale(320, 200, PictureRect{0, 0, 200, 150});
    EXPECT_EQ(g.x, 1);  // never below 1
    EXPECT_EQ(g.y, 1);
}
