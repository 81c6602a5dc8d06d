// The window takes pictures no faster than its display shows them, and a
// picture it did not take is due within one display period.
#include <gtest/gtest.h>

#include "platform/host/display_pace.h"

using namespace pc;

namespace {
constexpr int64_t NS_PER_S = 1000000000;

// Pictures offered at offer_hz for one second, each shown when taken:
// how many were shown.
int shown_in_a_second(DisplayPace& pace, int offer_hz) {
    int shown = 0;
    for (int i = 0; i < offer_hz; ++i) {
        const int64_t t = int64_t(i) * NS_PER_S / offer_hz;
        if (pace.takes(t)) {
            pace.shown(t);
            ++shown;
        }
    }
    return shown;
}
}  // namespace

TEST(DisplayPace, TakesNoMorePicturesThanTheDisplayShowsButKeepsItsRate) {
    struct Case {
        int display_hz, offer_hz, lo, hi;
    } cases[] = {
        {60, 70, 59, 61},  // a 70 Hz mode on a 60 Hz display: the display's rate, not half of it
        {0, 70, 59, 61},   // unknown rate: 60 Hz
        {60, 35, 35, 35},  // slower than the display: every picture
        {144, 70, 70, 70},
        {75, 1000, 74, 76},
    };
    for (const Case& c : cases) {
        DisplayPace pace(c.display_hz);
        const int n = shown_in_a_second(pace, c.offer_hz);
        EXPECT_GE(n, c.lo) << c.display_hz << " Hz display, " << c.offer_hz << " Hz offered";
        EXPECT_LE(n, c.hi) << c.display_hz << " Hz display, " << c.offer_hz << " Hz offered";
    }
}

TEST(DisplayPace, APictureNotTakenIsDueWithinOnePeriod) {
    DisplayPace pace(60);
    EXPECT_EQ(pace.wake_ns(), INT64_MAX);
    ASSERT_TRUE(pace.takes(0));
    pace.shown(0);
    EXPECT_EQ(pace.wake_ns(), INT64_MAX);  // nothing waits
    const int64_t soon = pace.period_ns() / 4;
    EXPECT_FALSE(pace.takes(soon));
    ASSERT_NE(pace.wake_ns(), INT64_MAX);
    EXPECT_GT(pace.wake_ns(), soon);
    EXPECT_LE(pace.wake_ns(), pace.period_ns());
    EXPECT_TRUE(pace.takes(pace.wake_ns()));  // the last picture is taken at its turn
    EXPECT_EQ(pace.wake_ns(), INT64_MAX);
}
