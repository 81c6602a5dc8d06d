// The editor's three user fonts as they draw on the screen: the two arrow
// marks of the tools menu's flip buttons must read as arrows (two heads
// joined by a shaft), and the marks the editor's texts use must be drawn
// symmetrically where the shape is symmetric.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "X_Box.h"
#include "X_Text.h"
#include "assets/tavi_fonts.h"
#include "assets/tutor_font.h"
#include "units/widget_fixture.h"

namespace {

constexpr uint8_t INK = 15;
constexpr uint8_t FONT_USER = 2;
constexpr int16_t AT_X = 8, AT_Y = 8;
constexpr Word CLEAR_SIDE = 40;
constexpr char UP_DOWN_ARROW = char(18), LEFT_RIGHT_ARROW = char(29);

struct EditorFont {
    const char* name;
    const uint8_t* (*block)();
    size_t (*size)();
    // The shortest shaft the left-right arrow may have: the 6-row font's
    // arrow has five columns (the tools menu's first row fills a 256-pixel
    // screen to its edge), room for one shaft column between the heads.
    int min_lr_shaft;
};
const EditorFont FONTS[] = {
    {"15-row", tavi_font15_block, tavi_font15_block_size, 2},
    {"11-row", tutor_font_block, tutor_font_block_size, 2},
    {"6-row", tavi_font6_block, tavi_font6_block_size, 1},
};

// The ink of one character as rows of '.' and 'X', exactly its advance wide.
class GlyphOnScreen : public widget_test::WidgetMachine {
protected:
    std::vector<std::string> draw(const EditorFont& f, char c) {
        HideMouse();
        RegisterFont(f.block(), f.size());
        SetFont(FONT_USER);
        const std::string s(1, c);
        box(0, 0, CLEAR_SIDE, CLEAR_SIDE, 0);
        OutText(AT_X, AT_Y, INK, s);
        std::vector<std::string> rows;
        for (int y = 0; y < LineHeight(); ++y) {
            std::string r;
            for (int x = 0; x < TextWidth(s); ++x) r += widget_test::pixel(AT_X + x, AT_Y + y) == INK ? 'X' : '.';
            rows.push_back(r);
        }
        return rows;
    }
};

std::vector<std::string> transposed(const std::vector<std::string>& rows) {
    std::vector<std::string> cols(rows.empty() ? 0 : rows[0].size());
    for (const std::string& r : rows)
        for (size_t x = 0; x < r.size(); ++x) cols[x] += r[x];
    return cols;
}

size_t ink(const std::string& line) { return size_t(std::count(line.begin(), line.end(), 'X')); }

// Lines (columns of a left-right arrow, rows of an up-down arrow) between the
// two heads that carry the shaft alone: the inked lines after the first head
// and before the second whose ink is no wider than the shaft's.
int shaft_length(const std::vector<std::string>& lines) {
    std::vector<size_t> widths;
    for (const std::string& l : lines)
        if (ink(l) > 0) widths.push_back(ink(l));
    if (widths.size() < 3) return 0;
    const size_t shaft = *std::min_element(widths.begin() + 1, widths.end() - 1);
    // Skip the first head: from its tip the lines widen, then narrow to the shaft.
    size_t i = 0;
    while (i < widths.size() && widths[i] <= shaft) ++i;  // tip lines as thin as the shaft
    while (i < widths.size() && widths[i] > shaft) ++i;   // the head
    int n = 0;
    while (i < widths.size() && widths[i] == shaft) ++n, ++i;
    const bool second_head = i < widths.size() && widths[i] > shaft;
    return second_head ? n : 0;
}

bool mirrored(const std::vector<std::string>& rows) {
    // Symmetric about the ink's own middle, the gap column aside.
    int left = 1 << 30, right = -1;
    for (const std::string& r : rows)
        for (int x = 0; x < int(r.size()); ++x)
            if (r[size_t(x)] == 'X') left = std::min(left, x), right = std::max(right, x);
    for (const std::string& r : rows)
        for (int x = left; x <= right; ++x)
            if (r[size_t(x)] != r[size_t(left + right - x)]) return false;
    return true;
}

std::string picture(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += "\n" + r;
    return s;
}

TEST_F(GlyphOnScreen, FlipArrowsShowTwoHeadsJoinedByAShaftInEveryEditorFont) {
    for (const EditorFont& f : FONTS) {
        const auto lr = draw(f, LEFT_RIGHT_ARROW);
        EXPECT_GE(shaft_length(transposed(lr)), f.min_lr_shaft) << f.name << " left-right arrow:" << picture(lr);
        EXPECT_TRUE(mirrored(lr)) << f.name << " left-right arrow:" << picture(lr);
        const auto ud = draw(f, UP_DOWN_ARROW);
        EXPECT_GE(shaft_length(ud), 2) << f.name << " up-down arrow:" << picture(ud);
        EXPECT_TRUE(mirrored(ud)) << f.name << " up-down arrow:" << picture(ud);
    }
}

TEST_F(GlyphOnScreen, SymmetricMarksOfTheEditorsTextsAreDrawnSymmetrically) {
    // '+' is a zoom button, '"' quotes every file name on the message line.
    for (const EditorFont& f : FONTS)
        for (char c : {'+', '"', '-', '=', ':'}) {
            const auto g = draw(f, c);
            EXPECT_TRUE(mirrored(g)) << f.name << " '" << c << "':" << picture(g);
        }
}

}  // namespace
