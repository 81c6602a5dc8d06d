// X_Text: fonts, glyph drawing, measured and coloured strings, the line editor.
//
// Invariants:
// - The current font is a bounded byte range (its glyph data) plus the header
//   values; every glyph read is checked against that range first, so neither
//   a user font with bad offsets nor a BIOS table near the end of its segment
//   makes a read outside it. A glyph that does not fit draws nothing.
// - Drawing selects the map-mask index once per string and then writes only
//   the sequencer data port, so the index is left at the map mask.
// - Row glyphs cost at most three map-mask and three memory writes per row;
//   an empty row costs none.
#include "X_Text.h"

#include <algorithm>
#include <array>

#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Keys.h"
#include "platform/pc.h"

uint8_t FontType = 0;
uint8_t InputMode = 0;

namespace {

// Video BIOS font query: int 10h AX=1130h, BH = which table; ES:BP answers.
constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint16_t VIDEO_GET_FONT_INFO = 0x1130;
constexpr uint8_t FONT_INFO_8X14 = 0x02;
constexpr uint8_t FONT_INFO_8X8 = 0x03;

constexpr uint8_t BIOS_FONT_WIDTH = 8;
constexpr uint8_t BIOS_8X8_HEIGHT = 8;
constexpr uint8_t BIOS_8X14_HEIGHT = 14;

constexpr uint8_t FONT_TYPE_8X14 = 1;
constexpr uint8_t FONT_TYPE_USER = 2;

// User font header.
constexpr std::size_t HEADER_FIRST = 0;
constexpr std::size_t HEADER_LAYOUT = 1;
constexpr std::size_t HEADER_HEIGHT = 2;
constexpr std::size_t HEADER_WIDTH = 3;
constexpr std::size_t HEADER_BYTES = 4;

// Column layout table entry: low 12 bits offset, high 4 bits column count.
constexpr uint16_t COLUMN_OFFSET_MASK = 0x0FFF;
constexpr unsigned COLUMN_COUNT_SHIFT = 12;
constexpr unsigned COLUMN_WORD_BITS = 16;

constexpr unsigned PLANE_BITS = 4;  // plane-mask bits per video byte
constexpr unsigned ROW_BYTES_TOUCHED = 3;  // 8 pixels shifted by up to 3 span 3 bytes
constexpr std::size_t WORD_BYTES = 2;
constexpr std::size_t SEGMENT_BYTES = 0x10000;
constexpr uint8_t PLANE_MASK = 0x0F;
constexpr unsigned PIXELS_PER_BYTE_SHIFT = 2;  // x div 4
constexpr int16_t PIXEL_PLANE_MASK = 3;        // x mod 4

constexpr std::size_t MAX_STRING = 255;
constexpr std::size_t PAD_CHARS = 2;  // CenterPad adds a space on each side

// Text panels: the box reaches two pixels past the text width and one past a
// line; the text sits one pixel in, or two when the panel is pressed.
constexpr int16_t PANEL_EXTRA_WIDTH = 2;
constexpr int16_t PANEL_EXTRA_HEIGHT = 1;
constexpr int16_t TEXT_INSET = 1;
constexpr int16_t TEXT_INSET_PRESSED = 2;
constexpr uint8_t FIRST_MAPPED_CODE = 0x80;
constexpr uint8_t SPACE = ' ';

// Keys and marks of the line editor.
constexpr uint8_t KEY_EXTENDED = 0;
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t MARK_SELECTED = 7;  // drawn after a text shown as selected
constexpr uint8_t MARK_CURSOR = 17;   // the cursor after the text
constexpr uint8_t FIRST_PRINTABLE = 32;
constexpr uint8_t LAST_PRINTABLE = 127;
constexpr std::size_t SHORT_TEXT = 4;  // below this the whole field is redrawn
constexpr int16_t MIN_FIELD_SPAN = 12;  // a narrower field is not edited at all
constexpr uint8_t INPUT_ANY = 0;
constexpr uint8_t INPUT_NUMERIC = 1;
constexpr uint8_t INPUT_FILE_NAME = 2;
constexpr uint8_t FILE_NAME_REJECTED_CONTROL = 0x15;

// The umlauts of the PC character set and their places in a user font.
struct UmlautMap {
    uint8_t code, glyph;
};
constexpr std::array<UmlautMap, 7> UMLAUTS{{
    {0x84, 128},  // a umlaut
    {0x8E, 129},  // A umlaut
    {0x94, 130},  // o umlaut
    {0x99, 131},  // O umlaut
    {0x81, 132},  // u umlaut
    {0x9A, 133},  // U umlaut
    {0xE1, 134},  // sharp s
}};

// Entry n holds n with its eight bits in reverse order: BIOS rows have bit 7
// leftmost, the drawing wants bit 0 leftmost.
constexpr std::array<uint8_t, 256> make_reverse_table() {
    std::array<uint8_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (n & (1u << b)) r |= 0x80u >> b;
        t[n] = uint8_t(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> REVERSE = make_reverse_table();

// A bounded run of font bytes.
struct Bytes {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct CurrentFont {
    Bytes glyphs;  // the glyph data (after the header for a user font)
    uint8_t height = 0;
    uint8_t width = 0;  // fixed advance; 0 = proportional
    uint8_t first = 0;
    uint8_t layout = FONT_LAYOUT_ROWS;
    bool reverse = false;
};

CurrentFont cur;
pc::FarPtr bios_8x8, bios_8x14;
Bytes user_block;
std::array<uint8_t, HEADER_BYTES> user_header{};

// The bytes a BIOS far pointer can reach without wrapping its segment.
Bytes bios_bytes(pc::FarPtr p) {
    const uint32_t lin = pc::linear(p);
    const std::size_t in_segment = SEGMENT_BYTES - p.off;
    const std::size_t in_memory = pc::REAL_MEMORY_BYTES - lin;
    return {pc::real_memory() + lin, std::min(in_segment, in_memory)};
}

void select_bios(pc::FarPtr p, uint8_t height) {
    cur.glyphs = bios_bytes(p);
    cur.height = height;
    cur.width = BIOS_FONT_WIDTH;
    cur.reverse = true;
}

pc::FarPtr ask_bios_font(uint8_t which) {
    pc::Regs r;
    r.ax = VIDEO_GET_FONT_INFO;
    r.set_bh(which);
    pc::intr(INT_VIDEO, r);
    return {r.es, r.bp};
}

uint8_t map_char(uint8_t c) {
    if (c < FIRST_MAPPED_CODE) return c;
    for (const UmlautMap& m : UMLAUTS)
        if (m.code == c) return m.glyph;
    return SPACE;
}

// --- glyph lookup, every access bounded by cur.glyphs -----------------------

bool proportional() { return cur.width == 0; }

// Rows of the row-layout glyph of c, or nullptr if they lie outside the font.
const uint8_t* row_glyph(uint8_t c) {
    const std::size_t stride = std::size_t(cur.height) + (proportional() ? 1 : 0);
    const std::size_t start = std::size_t(uint8_t(c - cur.first)) * stride;
    if (start + stride > cur.glyphs.size) return nullptr;
    return cur.glyphs.data + start;
}

uint8_t row_advance(const uint8_t* rows) {
    if (!proportional()) return cur.width;
    return rows ? rows[cur.height] : 0;
}

uint16_t word_at(std::size_t pos) {
    return uint16_t(cur.glyphs.data[pos] | (cur.glyphs.data[pos + 1] << 8));
}

// The column-table entry of c; false if the table entry lies outside the font.
bool column_entry(uint8_t c, uint16_t& entry) {
    const std::size_t pos = std::size_t(uint8_t(c - cur.first - 1)) * WORD_BYTES;
    if (pos + WORD_BYTES > cur.glyphs.size) return false;
    entry = word_at(pos);
    return true;
}

unsigned column_count(uint16_t entry) { return entry >> COLUMN_COUNT_SHIFT; }

// --- drawing ----------------------------------------------------------------

uint16_t row_start(int16_t x, int16_t y) {
    return uint16_t(ScreenOfs + int32_t(y) * BytesPerLine + (x >> PIXELS_PER_BYTE_SHIFT));
}

void write_masked(uint16_t ofs, uint8_t mask, uint8_t color) {
    pc::outb(pc::SC_DATA, mask);
    pc::vga_write(ofs, color);
}

uint8_t draw_row_glyph(int16_t x, int16_t y, uint8_t color, uint8_t c) {
    const uint8_t* rows = row_glyph(c);
    if (rows) {
        const unsigned shift = unsigned(x & PIXEL_PLANE_MASK);
        uint16_t ofs = row_start(x, y);
        for (unsigned r = 0; r < cur.height; ++r, ofs = uint16_t(ofs + BytesPerLine)) {
            const uint8_t bits = cur.reverse ? REVERSE[rows[r]] : rows[r];
            if (bits == 0) continue;
            const unsigned v = unsigned(bits) << shift;
            for (unsigned b = 0; b < ROW_BYTES_TOUCHED; ++b) {
                const uint8_t mask = uint8_t((v >> (b * PLANE_BITS)) & PLANE_MASK);
                if (mask) write_masked(uint16_t(ofs + b), mask, color);
            }
        }
    }
    return row_advance(rows);
}

uint8_t draw_column_glyph(int16_t x, int16_t y, uint8_t color, uint8_t c) {
    uint16_t entry = 0;
    if (!column_entry(c, entry)) return 0;
    const std::size_t offset = entry & COLUMN_OFFSET_MASK;
    if (offset == 0) return 0;
    const unsigned n = column_count(entry);
    const uint8_t advance = uint8_t(n + 1);
    if (offset + WORD_BYTES * n > cur.glyphs.size) return advance;
    const unsigned rows = std::min<unsigned>(unsigned(cur.height) + 1, COLUMN_WORD_BITS);
    for (unsigned i = 0; i < n; ++i) {
        const int16_t px = int16_t(x + int16_t(i));
        pc::outb(pc::SC_DATA, uint8_t(1u << (px & PIXEL_PLANE_MASK)));
        const uint16_t column = word_at(offset + WORD_BYTES * i);
        uint16_t ofs = row_start(px, y);
        for (unsigned k = 0; k < rows; ++k, ofs = uint16_t(ofs + BytesPerLine))
            if (column & (1u << k)) pc::vga_write(ofs, color);
    }
    return advance;
}

// --- strings ----------------------------------------------------------------

std::string truncated(std::string s) {
    if (s.size() > MAX_STRING) s.resize(MAX_STRING);
    return s;
}

std::string with_char(const std::string& s, uint8_t c) { return truncated(s + char(c)); }

std::string without_color_codes(const std::string& s) {
    std::string out;
    bool in_code = false;
    for (char ch : s) {
        const uint8_t c = uint8_t(ch);
        if (in_code) {
            if (c == COLOR_CODE_CLOSE) in_code = false;
        } else if (c == COLOR_CODE_OPEN) {
            in_code = true;
        } else {
            out += ch;
        }
    }
    return out;
}

// Reads s as a decimal number after leading spaces: one optional sign, then
// digits only, within 32 bits.
bool parse_decimal(const std::string& s, int32_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

bool accepted_key(uint8_t c) {
    if (c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE) return true;
    for (const UmlautMap& m : UMLAUTS)
        if (m.code == c) return true;
    return false;
}

bool passes_filter(uint8_t c) {
    switch (InputMode) {
        case INPUT_ANY: return true;
        case INPUT_NUMERIC: return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
        case INPUT_FILE_NAME:
            return c != '"' && c != ',' && c != '/' && c != '<' && c != '>' &&
                   c != FILE_NAME_REJECTED_CONTROL;
        default: return false;
    }
}

// Drops characters from the end until s followed by mark fits into width.
void fit(std::string& s, uint8_t mark, int16_t width) {
    while (!s.empty() && int32_t(TextWidth(with_char(s, mark))) > width) s.pop_back();
}

}  // namespace

// --- fonts ------------------------------------------------------------------

void InitFonts() {
    bios_8x8 = ask_bios_font(FONT_INFO_8X8);
    bios_8x14 = ask_bios_font(FONT_INFO_8X14);
    select_bios(bios_8x8, BIOS_8X8_HEIGHT);
    FontType = 0;
}

void SetFont(uint8_t font_type) {
    FontType = font_type;
    if (font_type == FONT_TYPE_USER) {
        cur.glyphs = user_block.size > HEADER_BYTES
                         ? Bytes{user_block.data + HEADER_BYTES, user_block.size - HEADER_BYTES}
                         : Bytes{};
        cur.first = user_header[HEADER_FIRST];
        cur.layout = user_header[HEADER_LAYOUT];
        cur.height = user_header[HEADER_HEIGHT];
        cur.width = user_header[HEADER_WIDTH];
        cur.reverse = false;
        return;
    }
    if (font_type == FONT_TYPE_8X14)
        select_bios(bios_8x14, BIOS_8X14_HEIGHT);
    else
        select_bios(bios_8x8, BIOS_8X8_HEIGHT);
    cur.first = 0;
}

void RegisterFont(const uint8_t* font, std::size_t size) {
    user_block = font ? Bytes{font, size} : Bytes{};
    // A block too short for its header reads as a header of zeros: no glyphs.
    user_header.fill(0);
    std::copy_n(font ? font : user_header.data(), std::min(user_block.size, HEADER_BYTES),
                user_header.begin());
}

// --- measuring --------------------------------------------------------------

uint8_t CharWidth(uint8_t c) {
    if (!proportional()) return cur.width;
    if (cur.layout != FONT_LAYOUT_ROWS) {
        uint16_t entry = 0;
        return column_entry(c, entry) ? uint8_t(column_count(entry) + 1) : 0;
    }
    return row_advance(row_glyph(c));
}

uint8_t LineHeight() { return uint8_t(cur.height + 1); }

uint16_t TextWidth(const std::string& s) {
    // Most strings have no colour codes: they are measured in place, not copied.
    if (s.find(char(COLOR_CODE_OPEN)) != std::string::npos) return TextWidth(without_color_codes(s));
    uint16_t w = 0;
    for (char ch : s) w = uint16_t(w + CharWidth(map_char(uint8_t(ch))));
    return w;
}

std::string IntStr(int32_t L) { return std::to_string(L); }

std::string CenterPad(const std::string& s, uint16_t Width) {
    std::string t = truncated(s);
    // A padded string cannot grow past 255 characters, which also ends the
    // loop for a font whose space is zero pixels wide.
    while (t.size() + PAD_CHARS <= MAX_STRING) {
        std::string padded = " " + t + " ";
        if (TextWidth(padded) > Width) break;
        t = std::move(padded);
    }
    return t;
}

// --- drawing strings --------------------------------------------------------

void OutText(int16_t x, int16_t y, uint8_t Color, const std::string& s) {
    const bool user = FontType >= FONT_TYPE_USER;
    const bool columns = user && cur.layout != FONT_LAYOUT_ROWS;
    pc::outb(pc::SC_INDEX, pc::SC_MAP_MASK);
    const std::size_t n = std::min(s.size(), MAX_STRING);
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t c = uint8_t(s[i]);
        if (user) c = map_char(c);
        const uint8_t advance =
            columns ? draw_column_glyph(x, y, Color, c) : draw_row_glyph(x, y, Color, c);
        x = int16_t(x + advance);
    }
}

void OutTextShadow(int16_t x, int16_t y, uint8_t Color, uint8_t Shadow, const std::string& s) {
    OutText(int16_t(x + 1), int16_t(y + 1), Shadow, s);
    OutText(x, y, Color, s);
}

void OutNumber(int16_t x, int16_t y, uint8_t Color, uint8_t Shadow, int32_t L) {
    OutTextShadow(x, y, Color, Shadow, IntStr(L));
}

void OutColorText(int16_t x, int16_t y, uint8_t Color, uint8_t Shadow, const std::string& s) {
    uint8_t color = Color;
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        OutTextShadow(x, y, color, Shadow, pending);
        x = int16_t(x + TextWidth(pending));
        pending.clear();
    };
    const std::size_t n = std::min(s.size(), MAX_STRING);
    for (std::size_t i = 0; i < n;) {
        if (uint8_t(s[i]) != COLOR_CODE_OPEN) {
            pending += s[i++];
            continue;
        }
        flush();
        const std::size_t close = std::min(s.find(char(COLOR_CODE_CLOSE), i + 1), n);
        int32_t value = 0;
        color = parse_decimal(s.substr(i + 1, close - i - 1), value) ? uint8_t(value) : Color;
        i = close + 1;
    }
    flush();
}

namespace {
// The panel behind a text box: edges C1 top-left and C3 bottom-right.
void text_panel(int16_t x, int16_t y, uint8_t c1, uint8_t face, uint8_t c3, const std::string& s) {
    const uint16_t w = TextWidth(s);
    Shadow_Box(uint16_t(x), uint16_t(y), uint16_t(x + w + PANEL_EXTRA_WIDTH),
               uint16_t(y + LineHeight() + PANEL_EXTRA_HEIGHT), c1, face, c3);
}
}  // namespace

void OutTextBox(int16_t x, int16_t y, uint8_t Light, uint8_t Dark, uint8_t Face, uint8_t Color,
                uint8_t Shadow, const std::string& s) {
    text_panel(x, y, Light, Face, Dark, s);
    OutColorText(int16_t(x + TEXT_INSET), int16_t(y + TEXT_INSET), Color, Shadow, s);
}

void OutTextBoxDown(int16_t x, int16_t y, uint8_t Light, uint8_t Dark, uint8_t Face,
                    uint8_t Color, uint8_t Shadow, const std::string& s) {
    text_panel(x, y, Dark, Face, Light, s);
    OutColorText(int16_t(x + TEXT_INSET_PRESSED), int16_t(y + TEXT_INSET_PRESSED), Color, Shadow,
                 s);
}

// --- line editor ------------------------------------------------------------

namespace {
// Fills the field from x_from to x2 over the text row and one row above it.
void fill_field(int16_t x_from, int16_t y, int16_t x2, uint8_t color) {
    box(uint16_t(x_from), uint16_t(y - 1), uint16_t(x2), uint16_t(y + LineHeight()), color);
}

// Applies one key (not Enter or ESC) to the text being edited.
void edit(std::string& s, uint8_t key, bool first) {
    if (key == KEY_EXTENDED) {
        (void)GetKey();  // the scan code of an extended key, ignored
    } else if (key == KEY_BACKSPACE) {
        if (first)
            s.clear();
        else if (!s.empty())
            s.pop_back();
    } else if (accepted_key(key) && passes_filter(key)) {
        s = with_char(s, key);
    }
}
}  // namespace

void InputString(int16_t x1, int16_t y, int16_t x2, uint8_t Color, uint8_t Back, std::string& s) {
    if (int16_t(x2 - MIN_FIELD_SPAN) < x1) return;
    const int16_t width = int16_t(x2 - x1);
    const int16_t left = int16_t(x1 - 1);
    s = truncated(s);
    fit(s, MARK_SELECTED, width);
    fill_field(left, y, x2, Color);
    OutText(x1, y, Back, with_char(s, MARK_SELECTED));

    uint8_t key = 0;
    for (bool first = true;; first = false) {
        key = GetKey();
        if (key == KEY_ENTER || key == KEY_ESC) break;
        edit(s, key, first);
        fit(s, MARK_CURSOR, width);
        if (s.size() < SHORT_TEXT || first) {
            fill_field(left, y, x2, Back);
            OutText(x1, y, Color, with_char(s, MARK_CURSOR));
        } else {
            // Only the last character and the cursor change.
            const int16_t w = int16_t(x1 + TextWidth(s.substr(0, s.size() - 1)));
            fill_field(w, y, x2, Back);
            OutText(w, y, Color, std::string(1, s.back()) + char(MARK_CURSOR));
        }
    }
    if (key == KEY_ESC) {
        s.clear();
        fill_field(left, y, x2, Back);
    } else {
        fill_field(int16_t(x1 + TextWidth(s)), y, x2, Back);  // removes the cursor
    }
}

void PromptString(int16_t x, int16_t y, int16_t x2, uint8_t PromptColor, uint8_t PromptShadow,
                  uint8_t Color, uint8_t Back, const std::string& Prompt, std::string& s) {
    OutTextShadow(x, y, PromptColor, PromptShadow, Prompt);
    InputString(int16_t(x + TextWidth(Prompt)), y, x2, Color, Back, s);
}

void InputNumber(int16_t x1, int16_t y, int16_t x2, uint8_t Color, uint8_t Back, int32_t& L) {
    std::string t = IntStr(L);
    InputMode = INPUT_NUMERIC;
    InputString(x1, y, x2, Color, Back, t);
    InputMode = INPUT_ANY;
    int32_t value = 0;
    L = parse_decimal(t, value) ? value : 0;
}

void PromptNumber(int16_t x, int16_t y, int16_t x2, uint8_t PromptColor, uint8_t PromptShadow,
                  uint8_t Color, uint8_t Back, const std::string& Prompt, int32_t& L) {
    OutTextShadow(x, y, PromptColor, PromptShadow, Prompt);
    InputNumber(int16_t(x + TextWidth(Prompt)), y, x2, Color, Back, L);
}
