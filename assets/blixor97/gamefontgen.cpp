// gamefontgen: makes blixor97's two fonts from the BIOS glyph sources and
// writes them as a C++ source holding two user-font blocks.
//
//   gamefontgen OUT.cpp bios8x14.txt bios8x8.txt
//
// GameFont (header 00h, 01h, 0Fh, 00h): a bold, proportional face in the
// column layout, 16 rows. Each glyph of codes 1 to 134 is the 8 x 14 glyph
// one row down, every pixel doubled to the right, cut to the columns it
// uses; the space keeps four empty columns. Codes 128 to 134 hold the seven
// umlaut glyphs (CP437 84h, 8Eh, 94h, 99h, 81h, 9Ah, E1h), as the text unit
// maps them. "#" is not a number sign but the life marker: a small ship.
// Block: header, a table of one 16-bit word per code 1..134 (low 12 bits the
// offset of the glyph's columns from the start of the glyph data, high 4
// bits the columns drawn, the advance less one), then the columns, one
// 16-bit word each with bit 0 the top row.
//
// TableFont (header 1Eh, 00h, 08h, 06h): a fixed 6 x 8 face in the row
// layout, codes 30 to 127, eight row bytes a glyph with bit 0 the leftmost
// pixel. Each glyph is the 8 x 8 glyph narrowed to at most five columns: the
// columns it uses, and while more than five remain, the inner column most
// like a neighbour is dropped (a stroke two pixels wide becomes one).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "glyph_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

// --- GameFont ---
constexpr int GAME_FIRST = 1;
constexpr int GAME_LAST = 134;
constexpr uint8_t GAME_HEADER[4] = {0x00, 0x01, 0x0F, 0x00};
constexpr int GAME_ROW_SHIFT = 1;  // the 14 source rows sit in rows 1..14 of 16
constexpr int SPACE_COLUMNS = 4;
constexpr int MAX_COLUMNS = 15;   // the count's 4 bits
constexpr int MAX_OFFSET = 4095;  // the offset's 12 bits
constexpr int COUNT_SHIFT = 12;
constexpr int UMLAUT_FIRST = 128;
constexpr int UMLAUT_SOURCES[7] = {0x84, 0x8E, 0x94, 0x99, 0x81, 0x9A, 0xE1};
constexpr int LIFE_MARKER = '#';
// The life marker, a small ship pointing up (rows 0..15, '.' off). Its
// flame in row 12 lies below the digits (rows 3..10) and the energy bar
// (rows 7..9 of the status text), so each mark stays countable there.
const char* const LIFE_SHIP[] = {
    "..........", "..........", "....XX....", "....XX....", "...XXXX...", "...X..X...",
    "..XXXXXX..", ".XXXXXXXX.", "XXXXXXXXXX", "XX.XXXX.XX", "X..XXXX..X", "...XXXX...",
    "....XX....", "..........", "..........", "..........",
};

// --- TableFont ---
constexpr int TABLE_FIRST = 30;
constexpr int TABLE_LAST = 127;
constexpr uint8_t TABLE_HEADER[4] = {0x1E, 0x00, 0x08, 0x06};
constexpr int TABLE_ROWS = 8;
constexpr int TABLE_INK_COLUMNS = 5;  // one of the six stays empty as the gap

const fontsrc::Glyph& glyph_of(const fontsrc::FontSource& src, int code) {
    const int i = code - src.first;
    if (i < 0 || i >= int(src.glyphs.size())) throw std::runtime_error("no glyph for code " + std::to_string(code));
    return src.glyphs[size_t(i)];
}

std::vector<uint16_t> trimmed(std::vector<uint16_t> cols, int empty_width) {
    size_t first = 0, last = cols.size();
    while (first < last && cols[first] == 0) ++first;
    while (last > first && cols[last - 1] == 0) --last;
    if (first == last) return std::vector<uint16_t>(size_t(empty_width), 0);
    return {cols.begin() + long(first), cols.begin() + long(last)};
}

std::vector<uint16_t> bold_columns(const fontsrc::Glyph& g) {
    const int w = g.width();
    std::vector<uint16_t> cols(size_t(w + 1), 0);
    for (int y = 0; y < int(g.rows.size()); ++y)
        for (int x = 0; x < w; ++x)
            if (g.pixel(x, y)) {
                const auto bit = uint16_t(1u << (y + GAME_ROW_SHIFT));
                cols[size_t(x)] |= bit;
                cols[size_t(x + 1)] |= bit;
            }
    return trimmed(cols, SPACE_COLUMNS);
}

std::vector<uint16_t> life_marker_columns() {
    std::vector<uint16_t> cols(std::string(LIFE_SHIP[0]).size(), 0);
    for (int y = 0; y < 16; ++y)
        for (size_t x = 0; x < cols.size(); ++x)
            if (LIFE_SHIP[y][x] == 'X') cols[x] |= uint16_t(1u << y);
    return cols;
}

void put_word(Bytes& b, size_t at, unsigned v) {
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t(v >> 8);
}

Bytes game_font(const fontsrc::FontSource& src) {
    const int codes = GAME_LAST - GAME_FIRST + 1;
    Bytes glyphs(size_t(codes) * 2, 0);
    for (int c = GAME_FIRST; c <= GAME_LAST; ++c) {
        const int source = c >= UMLAUT_FIRST ? UMLAUT_SOURCES[c - UMLAUT_FIRST] : c;
        const std::vector<uint16_t> cols =
            c == LIFE_MARKER ? life_marker_columns() : bold_columns(glyph_of(src, source));
        if (int(cols.size()) > MAX_COLUMNS || glyphs.size() > MAX_OFFSET)
            throw std::runtime_error("glyph " + std::to_string(c) + " does not fit the column table");
        put_word(glyphs, size_t(c - GAME_FIRST) * 2, unsigned(glyphs.size()) | unsigned(cols.size()) << COUNT_SHIFT);
        for (uint16_t col : cols) {
            glyphs.push_back(uint8_t(col & 0xFF));
            glyphs.push_back(uint8_t(col >> 8));
        }
    }
    Bytes block(std::begin(GAME_HEADER), std::end(GAME_HEADER));
    block.reserve(block.size() + glyphs.size());  // grown once (GCC 12 misreads the growth as out of bounds)
    block.insert(block.end(), glyphs.begin(), glyphs.end());
    return block;
}

int differing_bits(uint16_t a, uint16_t b) { return __builtin_popcount(unsigned(a ^ b)); }

// The 8 x 8 glyph's columns narrowed to TABLE_INK_COLUMNS.
std::vector<uint16_t> narrow_columns(const fontsrc::Glyph& g) {
    std::vector<uint16_t> cols(size_t(g.width()), 0);
    for (int y = 0; y < TABLE_ROWS; ++y)
        for (int x = 0; x < g.width(); ++x)
            if (g.pixel(x, y)) cols[size_t(x)] |= uint16_t(1u << y);
    cols = trimmed(cols, 0);
    while (cols.size() > size_t(TABLE_INK_COLUMNS)) {
        // The inner column closest to one of its neighbours; ties go to the middle.
        size_t drop = 1;
        int best = 1 << 30;
        const double mid = double(cols.size() - 1) / 2;
        for (size_t i = 1; i + 1 < cols.size(); ++i) {
            const int like = std::min(differing_bits(cols[i], cols[i - 1]), differing_bits(cols[i], cols[i + 1]));
            const int d = like * 100 + int(2 * std::abs(double(i) - mid));
            if (d < best) best = d, drop = i;
        }
        cols.erase(cols.begin() + long(drop));
    }
    return cols;
}

Bytes table_font(const fontsrc::FontSource& src) {
    Bytes block(std::begin(TABLE_HEADER), std::end(TABLE_HEADER));
    for (int c = TABLE_FIRST; c <= TABLE_LAST; ++c) {
        const std::vector<uint16_t> cols = narrow_columns(glyph_of(src, c));
        // Centre a narrow glyph in the five ink columns.
        const size_t left = (size_t(TABLE_INK_COLUMNS) - cols.size()) / 2;
        for (int y = 0; y < TABLE_ROWS; ++y) {
            uint8_t row = 0;
            for (size_t x = 0; x < cols.size(); ++x)
                if (cols[x] & (1u << y)) row = uint8_t(row | 1u << (left + x));
            block.push_back(row);
        }
    }
    return block;
}

void emit_block(std::ostream& out, const char* name, const Bytes& block) {
    out << "const uint8_t " << name << "[] = {";
    for (size_t i = 0; i < block.size(); ++i) out << (i % 16 ? " " : "\n    ") << unsigned(block[i]) << ",";
    out << "\n};\n";
}

void emit(std::ostream& out, const Bytes& game, const Bytes& table) {
    out << "// Generated by gamefontgen from assets/fonts/bios8x14.txt and bios8x8.txt; do not edit.\n"
           "#include \"GameFonts.h\"\n\nnamespace {\n";
    emit_block(out, "game_block", game);
    emit_block(out, "table_block", table);
    out << "}  // namespace\n\n"
           "std::span<const uint8_t> GameFont() { return game_block; }\n"
           "std::span<const uint8_t> TableFont() { return table_block; }\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: gamefontgen OUT.cpp bios8x14.txt bios8x8.txt\n";
        return 2;
    }
    try {
        const Bytes game = game_font(fontsrc::parse_font_source(argv[2]));
        const Bytes table = table_font(fontsrc::parse_font_source(argv[3]));
        fontsrc::write_generated(argv[1], [&](std::ostream& out) { emit(out, game, table); });
    } catch (const std::exception& e) {
        std::cerr << "gamefontgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
