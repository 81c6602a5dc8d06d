// Build-time tool: turns the glyph sources into the C++ tables the emulated
// video BIOS and the demos link against.
//
//   fontgen OUT.cpp BIOS8x8.txt BIOS8x14.txt [USER.txt]
//   fontgen --user-blocks OUT.cpp HEADER NAME:LAYOUT:SRC.txt...
//
// The BIOS tables are row bytes with bit 7 the leftmost pixel, one byte per
// glyph row, glyphs in code order. The optional user font becomes a complete
// user-font block: a 4-byte header (first code, layout 0 = row bytes, height,
// fixed width 0 = proportional), then per glyph its rows with bit 0 the
// leftmost pixel followed by one byte holding the advance width.
//
// --user-blocks writes user-font blocks only, each behind the functions
// NAME_block() and NAME_block_size() declared in HEADER. LAYOUT is `rows`
// (the block above) or `columns`: the header's first code is one below the
// source's first (the column table's entry c - first - 1 belongs to code c),
// then one 16-bit word per glyph (low 12 bits the offset of its columns from
// the start of the glyph data, high 4 bits their number n), then the glyphs'
// columns, one 16-bit word each with bit 0 the top row. A glyph's advance is
// n + 1, so its last source column (the gap) must be empty.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "glyph_source.h"

namespace {

constexpr int BIOS_WIDTH = 8;
constexpr int SMALL_HEIGHT = 8;
constexpr int SMALL_COUNT = 128;
constexpr int LARGE_HEIGHT = 14;
constexpr int LARGE_COUNT = 256;
constexpr int BYTES_PER_LINE = 12;
constexpr int USER_LAYOUT_ROWS = 0;
constexpr int USER_LAYOUT_COLUMNS = 1;
constexpr int USER_PROPORTIONAL = 0;
constexpr unsigned COLUMN_OFFSET_LIMIT = 0x1000;  // offsets have 12 bits
constexpr int COLUMN_COUNT_LIMIT = 16;            // counts have 4 bits
constexpr int COLUMN_WORD_ROWS = 16;

using Bytes = std::vector<unsigned>;

Bytes bios_table(const fontsrc::FontSource& font, int height, int count) {
  if (font.width != BIOS_WIDTH || font.height != height || font.first != 0 || font.count != count)
    throw std::runtime_error(font.name + ": expected " + std::to_string(count) + " glyphs of 8 x " +
                             std::to_string(height) + " from code 0");
  Bytes out;
  for (const auto& g : font.glyphs)
    for (const auto& row : g.rows) out.push_back(fontsrc::pack_row(row, true));
  return out;
}

Bytes user_block(const fontsrc::FontSource& font) {
  if (font.width != 0) throw std::runtime_error(font.name + ": the user font is proportional");
  for (const auto& g : font.glyphs)
    if (g.width() > fontsrc::MAX_ROW_BYTE_WIDTH)
      throw std::runtime_error(font.name + ": a row-layout glyph is at most 8 wide");
  Bytes out = {static_cast<unsigned>(font.first), USER_LAYOUT_ROWS,
               static_cast<unsigned>(font.height), USER_PROPORTIONAL};
  for (const auto& g : font.glyphs) {
    for (const auto& row : g.rows) out.push_back(fontsrc::pack_row(row, false));
    out.push_back(static_cast<unsigned>(g.width()));
  }
  return out;
}

Bytes column_block(const fontsrc::FontSource& font) {
  if (font.width != 0) throw std::runtime_error(font.name + ": a column font is proportional");
  if (font.height >= COLUMN_WORD_ROWS) throw std::runtime_error(font.name + ": too many rows for a column word");
  if (font.first < 1) throw std::runtime_error(font.name + ": a column font starts at code 1 or above");
  Bytes table, columns;
  const unsigned data_start = 2 * static_cast<unsigned>(font.count);
  for (const auto& g : font.glyphs) {
    const int n = g.width() - 1;
    for (int y = 0; y < font.height; ++y)
      if (g.pixel(n, y)) throw std::runtime_error(font.name + ": gap column of a glyph is inked");
    if (n >= COLUMN_COUNT_LIMIT) throw std::runtime_error(font.name + ": glyph wider than 15 columns");
    const unsigned offset = data_start + static_cast<unsigned>(columns.size());
    if (offset >= COLUMN_OFFSET_LIMIT) throw std::runtime_error(font.name + ": glyph data beyond 4 KB");
    const unsigned entry = n > 0 ? (offset | static_cast<unsigned>(n) << 12) : 0;
    table.push_back(entry & 0xFF);
    table.push_back(entry >> 8);
    for (int x = 0; x < n; ++x) {
      unsigned word = 0;
      for (int y = 0; y < font.height; ++y)
        if (g.pixel(x, y)) word |= 1u << y;
      columns.push_back(word & 0xFF);
      columns.push_back(word >> 8);
    }
  }
  Bytes out = {static_cast<unsigned>(font.first - 1), USER_LAYOUT_COLUMNS,
               static_cast<unsigned>(font.height), USER_PROPORTIONAL};
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), columns.begin(), columns.end());
  return out;
}

void emit_array(std::ostream& out, const std::string& name, const Bytes& bytes) {
  out << "const uint8_t " << name << "[" << bytes.size() << "] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % BYTES_PER_LINE == 0) out << "\n   ";
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
    out << hex;
  }
  out << "\n};\n";
}

void emit(std::ostream& out, const Bytes& small, const Bytes& large, const Bytes* user) {
  out << "// Generated by fontgen from assets/fonts; edit the glyph sources instead.\n"
         "#include <cstddef>\n#include <cstdint>\n"
         "#if __has_include(\"platform/bios_fonts.h\")\n#include \"platform/bios_fonts.h\"\n#endif\n";
  if (user) out << "#include \"assets/tutor_font.h\"\n";
  out << "\nnamespace {\n";
  emit_array(out, "font_8x8", small);
  emit_array(out, "font_8x14", large);
  if (user) emit_array(out, "tutor_block", *user);
  out << "}  // namespace\n\nnamespace pc {\n"
         "const uint8_t* bios_font_8x8() { return font_8x8; }\n"
         "size_t bios_font_8x8_size() { return sizeof font_8x8; }\n"
         "const uint8_t* bios_font_8x14() { return font_8x14; }\n"
         "size_t bios_font_8x14_size() { return sizeof font_8x14; }\n"
         "}  // namespace pc\n";
  if (user)
    out << "\nconst uint8_t* tutor_font_block() { return tutor_block; }\n"
           "size_t tutor_font_block_size() { return sizeof tutor_block; }\n";
}

// fontgen --user-blocks OUT.cpp HEADER NAME:LAYOUT:SRC...
void emit_user_blocks(int argc, char** argv) {
  std::string text = "// Generated by fontgen from assets/fonts; edit the glyph sources instead.\n"
                     "#include <cstddef>\n#include <cstdint>\n#include \"" +
                     std::string(argv[3]) + "\"\n";
  std::ostringstream arrays, functions;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t a = arg.find(':'), b = arg.find(':', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos)
      throw std::runtime_error(arg + ": expected NAME:LAYOUT:SOURCE");
    const std::string name = arg.substr(0, a), layout = arg.substr(a + 1, b - a - 1);
    const auto font = fontsrc::parse_font_source(arg.substr(b + 1));
    Bytes block;
    if (layout == "rows") block = user_block(font);
    else if (layout == "columns") block = column_block(font);
    else throw std::runtime_error(arg + ": layout is rows or columns");
    emit_array(arrays, name + "_data", block);
    functions << "const uint8_t* " << name << "_block() { return " << name << "_data; }\n"
              << "size_t " << name << "_block_size() { return sizeof " << name << "_data; }\n";
  }
  fontsrc::write_generated(argv[2], [&](std::ostream& out) {
    out << text << "\nnamespace {\n" << arrays.str() << "}  // namespace\n\n" << functions.str();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--user-blocks") {
    try {
      emit_user_blocks(argc, argv);
    } catch (const std::exception& e) {
      std::cerr << "fontgen: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: fontgen OUT.cpp BIOS8x8.txt BIOS8x14.txt [USER.txt]\n";
    return 2;
  }
  try {
    Bytes small = bios_table(fontsrc::parse_font_source(argv[2]), SMALL_HEIGHT, SMALL_COUNT);
    Bytes large = bios_table(fontsrc::parse_font_source(argv[3]), LARGE_HEIGHT, LARGE_COUNT);
    Bytes user;
    if (argc == 5) user = user_block(fontsrc::parse_font_source(argv[4]));
    fontsrc::write_generated(argv[1], [&](std::ostream& out) { emit(out, small, large, argc == 5 ? &user : nullptr); });
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
