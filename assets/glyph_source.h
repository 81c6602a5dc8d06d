// Reader of the hand-drawn glyph sources in assets/fonts/.
//
// A glyph source is plain text, one pixel a character:
//
//   # comment lines and blank lines are ignored
//   font NAME height H width W first F count N
//   char 0x41 'A'          <- code (hex or decimal), then any label
//   ..XX....               <- H row strings, '.' off, 'X' on
//   ...
//
// W is the fixed cell width (1..8); W = 0 marks a proportional font, where
// each glyph's row strings are 1 to 16 long, all of one length, and that length
// is the glyph's advance. Every code from F to F + N - 1 appears exactly once.
// Invariant of a parsed FontSource: glyphs[i] is the glyph of code first + i
// and has exactly `height` rows of its own width.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fontsrc {

constexpr int MAX_GLYPH_WIDTH = 16;  // a column font's glyph: up to 15 columns and the gap
constexpr int MAX_ROW_BYTE_WIDTH = 8;  // tables of row bytes hold 8 pixels a row

struct Glyph {
  int code = -1;
  std::vector<std::string> rows;  // '.' and 'X' only
  int width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
  bool pixel(int x, int y) const { return rows[y][x] == 'X'; }
};

struct FontSource {
  std::string name;
  int height = 0;
  int width = 0;  // 0 = proportional
  int first = 0;
  int count = 0;
  std::vector<Glyph> glyphs;
};

// Reads and checks a glyph source; throws std::runtime_error("path:line: why").
FontSource parse_font_source(const std::string& path);

// Packs one row: bit 7 the leftmost pixel when msb_left, else bit 0.
unsigned pack_row(const std::string& row, bool msb_left);

// Writes what emit puts out to path under a temporary name, renamed over path
// only when complete, so a failed generator never leaves half a table behind;
// throws std::runtime_error("path: cannot write").
void write_generated(const std::string& path, const std::function<void(std::ostream&)>& emit);

}  // namespace fontsrc
