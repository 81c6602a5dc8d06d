// HelpText: page texts and the animation tables.
#include "HelpText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "X_Text.h"

namespace {

// HelpPage compares whole lines with this text, so a separator must match it exactly.
const std::string PAGE_BREAK = "#Page";
const std::string Q = "\"";  // a button name stands between double quotes

// The name, padded so that most descriptions start in one column; at least
// two spaces part them (names hold single spaces, as in "b / B").
std::string line(const std::string& name, const std::string& text) {
    // "F1" gets 14 spaces, but the 16 characters of the quoted "mAtch all & Ok" get the least
    // padding of 2. SplitHelpLine finds the description by that double space, so the least padding
    // must not drop to 1.
    constexpr size_t NAME_COLUMN = 16, LEAST_PADDING = 2;
    std::string s = name;
    // The sizes are unsigned: without the comparison a name longer than 16 would wrap to a huge
    // count.
    s.append(std::max(LEAST_PADDING, NAME_COLUMN > s.size() ? NAME_COLUMN - s.size() : 0), ' ');
    return s + text;
}
std::string button(const std::string& name) { return Q + name + Q; }

std::vector<std::string> build_lines() {
    const std::string arrows = std::string(1, char(18)) + " , " + std::string(1, char(29));
    // A page's number is the count of separators before it, so adding or removing a PAGE_BREAK
    // renumbers the pages after it and the HELP_ constants passed to ShowHelp must follow. The two
    // at the end leave page 4 empty.
    return {
        line("F1", "a helpscreen (and in all other menus)"),
        line("F10", "Flip palette-mode between RGB and 16x16-palette"),
        line("2,4,6,8", "Scroll larger, virtuell bitmap (Zoom 4,8 are quicker)"),
        line("Home,End", "Scoll to bitmapborder left,right"),
        line("PgUp,PgDown", "Scoll to bitmapborder up,down"),
        line(button("Load"), "Load a bitmap with support of different fileformats"),
        line(button("Save"), "Save bitmap in border (set with [size])"),
        line(button("Dir"), "Show selected directory with wildcards"),
        line(button("Tool"), "Flip into Toolsmenu , new button - other functions"),
        line(button("sIze"), "Change bitmapborder (gray rectangle)"),
        line(button("Pal"), "Flip in Colormenu , new button - other functions"),
        line("ESC", "End with Tavi without saving aktuell bitmap"),
        PAGE_BREAK,
        line("b / B", "make sparse lines bigger"),
        line("o / O", "make outline in current color"),
        line(button("Soft"), "softening the bitmap"),
        line(button("Mode"), "Switch between " + Q + "rgb" + Q + "- and " + Q + "16x16" + Q +
                                 "- palette display mode"),
        line(button("Undo"), "undo last one change of PAL-function"),
        line(button("Edit"), "Jump in the edit-palette-screen (load/save/change)"),
        PAGE_BREAK,
        line("g/G", "Increasing/ decreasing green color value"),
        line("r/R", "Increasing/ decreasing red color value"),
        line("b/B", "Increasing/ decreasing blue color value"),
        line(button("Gray0") + " - " + button("Gray5"), "Select new Menu-colors"),
        line(button("Save"), "Save the current palette"),
        line(button("Load"), "Load a new palette"),
        line(button("Dir"), "show all files selected by wildcard"),
        line(button("Xload"), "read the palette directly from the images"),
        line(button("rEset"), "Reset the palette to the default rgb-palette"),
        line(button("Match & Ok"), "match current Bitmap with the changed palette."),
        line(button("mAtch all & Ok"), "will match current Bitmap and Bitmaps on the Clipboard."),
        line(button("Ok") + ", ESC", "set the palette - diff. colors in current Bitmap could be."),
        PAGE_BREAK,
        line("+ , -", "Zoom and Unzoom  (4 and 8 are not so slow by scrolling)"),
        line("X , Y", "change the pixelwitdh/height of the workingsize"),
        line(arrows, "Flip the bitmap vertical,horizontal"),
        line(button("Fill"), "Select area and it will be filled with current color"),
        line(button("Clear"), "set all pixel in the current color"),
        line(button("Rot"), "a very simple rotation-function"),
        line(button("Get"), "get a sub-bitmap to the clipboard"),
        line(button("Put"), "put a sub-bitmap from the clipboard to the screen"),
        line(button("Mode"), "set a new Mode X"),
        PAGE_BREAK,
        PAGE_BREAK,
    };
}

constexpr double PATH_RADIUS = 50.0;
// Keeps the offsets positive: they are stored as Byte, and shift_cone uses them in a remainder
// that becomes a cone cell.
constexpr int PATH_CENTRE = 100;
constexpr double CONE_TOP = 45.0;
constexpr double CONE_MIDDLE = 7.5;
constexpr double CONE_SLOPE = 3.0;
constexpr int32_t THOUSAND = 1000;

}  // namespace

const std::vector<std::string>& HelpLines() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> lines = build_lines();
    return lines;
}

std::vector<std::string> HelpPage(int page) {
    const auto& all = HelpLines();
    size_t i = 0;
    // The step of i also runs after the separator that ends the count, which leaves i on the first
    // line of the wanted page. Page 0 skips the loop; a page beyond the table leaves i at the end
    // and the result empty.
    for (int separators = 0; separators < page && i < all.size(); ++i)
        if (all[i] == PAGE_BREAK) ++separators;
    std::vector<std::string> out;
    for (; i < all.size() && all[i] != PAGE_BREAK; ++i) out.push_back(all[i]);
    return out;
}

std::string HelpMemoryLine(int32_t free_bytes) {
    return "Memory free : " + IntStr(free_bytes / THOUSAND) + "." + IntStr(free_bytes % THOUSAND) +
           " Bytes.";
}

HelpLineParts SplitHelpLine(const std::string& line) {
    // Only the first double space splits the line: single spaces stay in the name, and a later
    // double space, as in the Zoom line, stays in the description.
    const size_t gap = line.find("  ");
    if (gap == std::string::npos) return {line, ""};
    const size_t text = line.find_first_not_of(' ', gap);
    return {line.substr(0, gap), text == std::string::npos ? "" : line.substr(text)};
}

namespace {
// Where a description starts right after its name: one space on.
int after_name(const std::string& name, int x0) { return x0 + TextWidth(name) + TextWidth(" "); }
// The column a name asks for: two spaces on, so that the column stands clear.
int column_after(const std::string& name, int x0) { return x0 + TextWidth(name) + TextWidth("  "); }
}  // namespace

// Each name that has a description proposes the column two spaces after it, and the furthest
// proposal that passes the width test wins. If none passes, the result is x0 and HelpTextX sets
// each description right after its name.
int HelpTextColumn(const std::vector<std::string>& page, int x0, int max_x) {
    int column = x0;
    for (const std::string& candidate_line : page) {
        const HelpLineParts c = SplitHelpLine(candidate_line);
        if (c.text.empty()) continue;
        const int candidate = column_after(c.name, x0);
        // A proposal no further right than the best so far cannot improve it, so the inner loop is
        // saved.
        if (candidate <= column) continue;
        bool fits = true;
        for (const std::string& l : page) {
            const HelpLineParts p = SplitHelpLine(l);
            // Names reaching past the candidate are left out of the test, or one long name could
            // rule out every column. With max_x 358, a description 240 wide fits at 100 (ends at
            // 340) but not at 130 (370).
            if (!p.text.empty() && column_after(p.name, x0) <= candidate)
                fits = fits && candidate + TextWidth(p.text) <= max_x;
        }
        if (fits) column = candidate;
    }
    return column;
}

// With x0 5, a space 4 wide and column 100, a name 40 wide gives max(100, 49) = 100, and one 110
// wide gives 119.
int HelpTextX(const HelpLineParts& parts, int x0, int column) { return std::max(column, after_name(parts.name, x0)); }

std::string HelpTitle() { return "Tavi 0.3a -  Bitmap Editor for mode X  (planor edition)"; }

HelpPath MakeHelpPath(int period) {
    HelpPath p;
    for (int r = 0; r < HELP_PATH_STEPS; ++r) {
        const double pi = std::numbers::pi;
        // The cast comes after truncation toward zero and the shift to the centre. With period 90,
        // step 10 gives 17.1, so 117, and step 100 gives -17.1, so 83.
        p.x[size_t(r)] = Byte(int(std::trunc(std::sin(r * pi / period) * PATH_RADIUS)) + PATH_CENTRE);
        // The 360 steps make one full turn whatever the period; x makes one turn at period 180 and
        // two at 90, so the path closes on itself in both cases.
        p.y[size_t(r)] = Byte(int(std::trunc(std::cos(r * pi / 180) * PATH_RADIUS)) + PATH_CENTRE);
    }
    return p;
}

// The path is walked backwards: 20, 19, down to 1, then 359.
int NextHelpPathIndex(int i) { return i - 1 < 1 ? HELP_PATH_STEPS - 1 : i - 1; }

Byte HelpCone(int x, int y) {
    // The middle 7.5 lies half a cell beyond the centre of cells 0..14, so the glow is not quite
    // symmetric: (0, 0) gives 14 and (14, 14) gives 18.
    const double d = std::sqrt((CONE_MIDDLE - x) * (CONE_MIDDLE - x) + (CONE_MIDDLE - y) * (CONE_MIDDLE - y));
    // At (7, 7) the distance is 0.707, times 3 is 2.12, so 45 - 2 = 43. Within one tile the result
    // fits the six bits of a DAC value; cells more than about 15 from the middle would go below 0,
    // so callers must wrap x and y first, as shift_cone does.
    return Byte(CONE_TOP - std::trunc(d * CONE_SLOPE));
}
