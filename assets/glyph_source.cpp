// Reader of the glyph sources: strict, so a slip in a drawing stops the build
// with the file and line instead of yielding a silently wrong table.
#include "glyph_source.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fontsrc {
namespace {

// Turns glyph source text into a checked FontSource, and gives the generators row packing and file
// output. One Reader carries the stream and the line count through the header, the char lines and
// the rows, so each line must be taken through next() for fail() to report the right place. The
// header comes first because its height, width and code range govern the checks on the glyphs that
// follow.
struct Reader {
  std::string path;
  std::ifstream in;
  int line_no = 0;

  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(path + ":" + std::to_string(line_no) + ": " + why);
  }
  // Next line that is neither blank nor a comment; false at the end.
  bool next(std::string& line) {
    while (std::getline(in, line)) {
      // Counted before blank and comment lines are skipped, so error positions match the file.
      ++line_no;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] == '#') continue;
      line = line.substr(start);
      size_t end = line.find_last_not_of(" \t");
      line.resize(end + 1);
      return true;
    }
    return false;
  }
};

// Base 0 lets stoi accept 0x41 as well as 65, and a leading 0 means octal: 010 is 8. The
// runtime_error from fail() is no logic_error, so it passes the catch, which handles only stoi's
// own exceptions.
int parse_number(Reader& r, const std::string& word) {
  try {
    size_t used = 0;
    int value = std::stoi(word, &used, 0);
    if (used != word.size()) r.fail("not a number: " + word);
    return value;
  } catch (const std::logic_error&) {
    r.fail("not a number: " + word);
  }
}

void parse_header(Reader& r, FontSource& font) {
  std::string line;
  if (!r.next(line)) r.fail("empty glyph source");
  std::istringstream words(line);
  std::string keyword;
  words >> keyword >> font.name;
  if (keyword != "font" || font.name.empty()) r.fail("expected 'font NAME ...'");
  bool seen[4] = {};
  std::string key, value;
  while (words >> key >> value) {
    const char* keys[4] = {"height", "width", "first", "count"};
    int* fields[4] = {&font.height, &font.width, &font.first, &font.count};
    int k = 0;
    while (k < 4 && key != keys[k]) ++k;
    if (k == 4) r.fail("unknown header field " + key);
    *fields[k] = parse_number(r, value);
    seen[k] = true;
  }
  for (bool s : seen)
    if (!s) r.fail("header needs height, width, first and count");
  if (font.height < 1 || font.height > 32) r.fail("height out of range");
  if (font.width < 0 || font.width > MAX_ROW_BYTE_WIDTH) r.fail("width out of range");
  // The sum is one past the last code: first 32 with count 224 gives 256 and passes.
  if (font.first < 0 || font.count < 1 || font.first + font.count > 256)
    r.fail("codes must lie within 0..255");
}

void check_row(Reader& r, const FontSource& font, const Glyph& g, const std::string& row) {
  if (row.find_first_not_of(".X") != std::string::npos) r.fail("row may hold only '.' and 'X'");
  if (font.width != 0 && static_cast<int>(row.size()) != font.width)
    r.fail("row must be " + std::to_string(font.width) + " wide");
  if (row.empty() || row.size() > MAX_GLYPH_WIDTH) r.fail("row must be 1 to 16 wide");
  // In a proportional font the first row sets the glyph's width; this needs the check to run
  // before the row is appended.
  if (!g.rows.empty() && row.size() != g.rows.front().size())
    r.fail("all rows of a glyph must be equally wide");
}

}  // namespace

FontSource parse_font_source(const std::string& path) {
  Reader r{path, std::ifstream(path)};
  if (!r.in) throw std::runtime_error(path + ": cannot open");
  FontSource font;
  parse_header(r, font);
  // Slots start with code -1, which marks them undrawn for the duplicate and completeness checks
  // below.
  font.glyphs.resize(font.count);
  std::string line;
  while (r.next(line)) {
    std::istringstream words(line);
    std::string keyword, code_word;
    words >> keyword >> code_word;
    if (keyword != "char") r.fail("expected 'char CODE'");
    int code = parse_number(r, code_word);
    if (code < font.first || code >= font.first + font.count) r.fail("code outside the font");
    Glyph& g = font.glyphs[code - font.first];
    if (g.code >= 0) r.fail("code drawn twice");
    g.code = code;
    for (int y = 0; y < font.height; ++y) {
      if (!r.next(line)) r.fail("glyph ends early");
      check_row(r, font, g, line);
      g.rows.push_back(line);
    }
  }
  for (const Glyph& g : font.glyphs)
    if (g.code < 0) {
      // An undrawn glyph holds no code, so it comes from the slot: index 2 in a font starting at
      // 32 is code 34.
      int missing = font.first + static_cast<int>(&g - font.glyphs.data());
      throw std::runtime_error(path + ": code " + std::to_string(missing) + " is not drawn");
    }
  return font;
}

// "X..X" gives 0x90 with msb_left and 0x09 without.
unsigned pack_row(const std::string& row, bool msb_left) {
  unsigned bits = 0;
  for (size_t x = 0; x < row.size(); ++x)
    if (row[x] == 'X') bits |= msb_left ? 0x80u >> x : 1u << x;
  return bits;
}

void write_generated(const std::string& path, const std::function<void(std::ostream&)>& emit) {
  const std::string tmp = path + ".tmp";
  {
    // The inner scope closes the stream before the rename; if emit throws, path keeps its old
    // contents.
    std::ofstream out(tmp);
    emit(out);
    if (!out) throw std::runtime_error(tmp + ": cannot write");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error(path + ": cannot write");
}

}  // namespace fontsrc
