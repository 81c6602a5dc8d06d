// HelpText: the pages' line counts and fixed descriptions, the memory line,
// the drift path and its index sequence, and the cone's brightness range.
#include "HelpText.h"

#include <gtest/gtest.h>

namespace {

// A plain substring search: the text may stand anywhere in a line, so a hit does not tell which
// name it belongs to.
bool page_has(int page, const std::string& text) {
    for (const std::string& s : HelpPage(page))
        if (s.find(text) != std::string::npos) return true;
    return false;
}

TEST(HelpText, PagesHaveTheirLineCountsAndTheTableEndsWithTwoSeparators) {
    const size_t counts[HELP_PAGES] = {12, 6, 12, 9};
    for (int p = 0; p < HELP_PAGES; ++p) EXPECT_EQ(HelpPage(p).size(), counts[p]) << p;
    const auto& all = HelpLines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 1], "#Page");
    EXPECT_EQ(all[all.size() - 2], "#Page");
    // The index just past the four counted pages gives an empty page instead of failing.
    EXPECT_TRUE(HelpPage(4).empty());
}

TEST(HelpText, PagesCarryTheirNamesAndDescriptions) {
    const struct {
        int page;
        const char *name, *text;
    } cases[] = {
        {0, "F10", "Flip palette-mode between RGB and 16x16-palette"},
        {0, "\"sIze\"", "Change bitmapborder (gray rectangle)"},
        {0, "ESC", "End with Tavi without saving aktuell bitmap"},
        {1, "b / B", "make sparse lines bigger"},
        {1, "\"Mode\"", "Switch between \"rgb\"- and \"16x16\"- palette display mode"},
        {2, "\"mAtch all & Ok\"", "will match current Bitmap and Bitmaps on the Clipboard."},
        {2, "\"Gray0\" - \"Gray5\"", "Select new Menu-colors"},
        {3, "\x12 , \x1D", "Flip the bitmap vertical,horizontal"},
        {3, "\"Rot\"", "a very simple rotation-function"},
        {3, "\"Mode\"", "set a new Mode X"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(page_has(c.page, c.text)) << c.text;
        bool both = false;
        // rfind from position 0 matches only a prefix, so the name must open the very line that
        // holds the description. page_has alone would pass with the text beside another name.
        for (const std::string& s : HelpPage(c.page))
            both = both || (s.rfind(c.name, 0) == 0 && s.find(c.text) != std::string::npos);
        EXPECT_TRUE(both) << c.name;
    }
}

TEST(HelpText, MemoryLineWritesThousandsAndTheRestWithoutLeadingZeros) {
    // 123045 splits into 123 and 45, and the 45 is not padded to 045. 999 has no thousands and
    // still gets a 0 before the point.
    EXPECT_EQ(HelpMemoryLine(123045), "Memory free : 123.45 Bytes.");
    EXPECT_EQ(HelpMemoryLine(524288), "Memory free : 524.288 Bytes.");
    EXPECT_EQ(HelpMemoryLine(999), "Memory free : 0.999 Bytes.");
}

TEST(HelpText, PathIndexRunsDownFrom19AndSkipsZero) {
    std::vector<int> seen;
    int i = HELP_PATH_START;
    // Each result is fed back in, so seen[k] is 19 - k down to seen[18] = 1. The step that would
    // give 0 gives 359 instead.
    for (int frame = 1; frame <= 21; ++frame) seen.push_back(i = NextHelpPathIndex(i));
    EXPECT_EQ(seen[0], 19);
    EXPECT_EQ(seen[18], 1);
    EXPECT_EQ(seen[19], 359);
    EXPECT_EQ(seen[20], 358);
}

TEST(HelpText, CircleAndFigureOfEightPaths) {
    // The expected points fit x = 100 + 50 sin(r) for the circle, sin(2r) for the eight, and y =
    // 100 + 50 cos(r) for both. For the eight, r = 45 gives y = 135.36, stored as 135, and r = 135
    // gives 64.64, stored as 65: rounded, not cut.
    const HelpPath circle = MakeHelpPath(180), eight = MakeHelpPath(90);
    const struct {
        const HelpPath& p;
        int r, x, y;
    } cases[] = {{circle, 0, 100, 150}, {circle, 90, 150, 100}, {circle, 270, 50, 100},
                 {circle, 180, 100, 50}, {eight, 45, 150, 135}, {eight, 90, 100, 100},
                 {eight, 135, 50, 65}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.p.x[size_t(c.r)], c.x) << c.r;
        EXPECT_EQ(c.p.y[size_t(c.r)], c.y) << c.r;
    }
    for (int r = 0; r < HELP_PATH_STEPS; ++r) {
        EXPECT_GE(eight.x[size_t(r)], 50);
        EXPECT_LE(eight.x[size_t(r)], 150);
    }
}

TEST(HelpText, ConeIs14AtTheCornersAnd43InTheMiddle) {
    // The centre lies at 7.5, between the cells: a corner gives 45 - trunc(10.6 * 3 = 31.8) = 14.
    EXPECT_EQ(HelpCone(0, 0), 14);
    EXPECT_EQ(HelpCone(14, 14), 18);  // 45 - trunc(sqrt(2 * 6.5^2) * 3 = 27.6)
    // The four cells round the centre are equally near it: 45 - trunc(0.707 * 3 = 2.1) = 43.
    for (int x : {7, 8})
        for (int y : {7, 8}) EXPECT_EQ(HelpCone(x, y), 43);
}

}  // namespace
