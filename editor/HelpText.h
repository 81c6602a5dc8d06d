// HelpText: the help pages' lines, the memory line and the tables of the
// animated background (drift path and glow cone).
//
// The text is one table of lines; a "#Page" line separates pages. Page 0 is
// the main screen, 1 the colour menu, 2 the palette editor, 3 the tools
// menu. Button names stand between double quotes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "X_Const.h"

constexpr int HELP_PAGES = 4;
constexpr int HELP_PATH_STEPS = 360;
constexpr int HELP_TILE = 15;  // side of one tile and of the cone, in pixels

// Every line of the table, separators included.
const std::vector<std::string>& HelpLines();
// The lines of one page (empty for a page the table does not hold).
std::vector<std::string> HelpPage(int page);
// "Memory free : " m div 1000 "." m mod 1000 " Bytes."
std::string HelpMemoryLine(int32_t free_bytes);
// A line's key or button name and its description, split at the spaces
// that align them (the description is empty when there are none).
struct HelpLineParts {
    std::string name, text;
};
HelpLineParts SplitHelpLine(const std::string& line);
// The x where a page's descriptions start when its names begin at x0, in
// the current font: the furthest column that the names left of it reach
// (plus two spaces) while every description starting there still ends
// before max_x. A name that reaches past it has its description one space
// after it.
int HelpTextColumn(const std::vector<std::string>& page, int x0, int max_x);
// The x of a line's description on a page whose column is `column`.
int HelpTextX(const HelpLineParts& parts, int x0, int column);
// The title line's text, before centring.
std::string HelpTitle();

// The drift path: x offsets follow sin(r pi / period), y offsets cos(r pi /
// 180), both 50..150. A period of 180 gives a circle, 90 a figure of eight.
struct HelpPath {
    std::array<Byte, HELP_PATH_STEPS> x{}, y{};
};
HelpPath MakeHelpPath(int period);
// The path index of the frame after the one at index i: i - 1, and 359
// after 1, so that it never takes 0. The first frame follows index 20.
int NextHelpPathIndex(int i);
constexpr int HELP_PATH_START = 20;
// Brightness of the glow at cone cell (x, y): 14 at the corners, 43 in the
// middle.
Byte HelpCone(int x, int y);
