// Scan-out of the emulated VGA.
//
// The CRTC's address counter starts each frame at the latched start address
// and advances by CRTC 13h x 2 per character row; each character clock
// fetches one interleaved word, the four planes at one plane offset. How the
// counter becomes a plane offset is the addressing mode: byte (counter as
// is), word (shifted left one, bit 13 or 15 rotated into bit 0) or
// doubleword (shifted left two, which with chain-4 writes makes pixel x come
// from plane x mod 4). Plane offsets wrap at 64 KB.
//
// In 256-colour mode a character clock gives four pixels, planes 0-3 in
// order, and pel panning 2k shifts the picture k pixels left. In 16-colour
// mode it gives eight pixels, one bit from each plane, through the attribute
// palette. Text mode reads character and attribute pairs from real memory
// at TEXT_SEG and the glyphs from the ROM's 8x14 font; a 14-line glyph sits
// centred in a taller cell. The cursor and blinking characters follow the
// retrace count, so they blink with the frame rate.
//
// Every displayed index has passed the DAC pixel mask; RGB is the 6-bit DAC
// value v scaled to 8 bits as v * 255 / 63, rounded.
#include "platform/vga/vga_scanout.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/bios/bios_fonts.h"
#include "platform/devices.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_timing.h"

namespace pc {

namespace {

// Attribute mode control bits.
constexpr uint8_t ATTR_MODE_GRAPHICS = 0x01;
constexpr uint8_t ATTR_MODE_LINE_GRAPHICS = 0x04;  // 9th dot repeats for C0h-DFh
constexpr uint8_t ATTR_MODE_BLINK = 0x08;          // attribute bit 7 blinks
constexpr uint8_t ATTR_MODE_8BIT = 0x40;
constexpr uint8_t ATTR_MODE_P54S = 0x80;  // colour select supplies bits 4-5
constexpr uint8_t COLOR_SELECT_BITS_54 = 0x03;  // to index bits 4-5 (with P54S)
constexpr uint8_t COLOR_SELECT_BITS_76 = 0x0C;  // to index bits 6-7
constexpr int COLOR_SELECT_SHIFT = 4;

// CRTC bit fields.
constexpr uint8_t MAX_SCAN_LINE_MASK = 0x1F;
constexpr uint8_t MAX_SCAN_LINE_DOUBLE_SCAN = 0x80;
constexpr uint8_t UNDERLINE_DOUBLEWORD = 0x40;
constexpr uint8_t MODE_CONTROL_BYTE = 0x40;
constexpr uint8_t MODE_CONTROL_ADDRESS_WRAP = 0x20;  // word mode: bit 15, not 13, to bit 0
constexpr int WORD_WRAP_BIT_LOW = 13, WORD_WRAP_BIT_HIGH = 15;
constexpr int RGB_BYTES = 3;

constexpr int DAC_ENTRIES = 256;
constexpr int ATTR_PALETTE_ENTRIES = 16;
constexpr uint8_t LEFTMOST_BIT = 0x80;
constexpr int PIXELS_PER_CHAR_256 = 4;
constexpr int PIXELS_PER_CHAR_16 = 8;
constexpr int PLANES = 4;
constexpr int BITS_PER_BYTE = 8;
constexpr uint8_t PEL_PAN_MASK = 0x07;
constexpr uint8_t PALETTE_ENTRY_MASK = 0x3F;
constexpr uint8_t NIBBLE = 0x0F;
constexpr int TEXT_BG_SHIFT = 4;
constexpr uint8_t TEXT_BG_NO_BLINK = 0x0F;
constexpr uint8_t TEXT_BG_BLINK = 0x07;
constexpr uint8_t LINE_GRAPHICS_FIRST = 0xC0, LINE_GRAPHICS_LAST = 0xDF;
constexpr uint16_t TEXT_BUFFER_MASK = 0x7FFF;  // the 32 KB at TEXT_SEG
constexpr uint8_t TEXT_ATTR_BLINK = 0x80;
constexpr uint8_t CURSOR_DISABLE = 0x20;  // CRTC 0Ah
constexpr uint8_t CURSOR_LINE_MASK = 0x1F;
// Blink phases in frames: the cursor is on 8 frames and off 8, blinking
// characters show their foreground 16 frames and hide it 16.
constexpr int64_t CURSOR_BLINK_FRAMES = 8;
constexpr int64_t CHAR_BLINK_FRAMES = 16;
constexpr int DAC_MAX = 63, RGB_MAX = 255;
constexpr size_t TEXT_BUFFER_BYTES = size_t(TEXT_BUFFER_MASK) + 1;

enum class Addressing { Byte, Word, Doubleword };

struct Layout {
    VgaTiming t;
    Addressing addressing = Addressing::Byte;
    bool wrap_bit15 = false;
    uint16_t start = 0;
    uint8_t pel_pan = 0;
    uint16_t row_step = 0;   // counter units per character row
    int lines_per_row = 1;   // scan lines of one character row (double scan included)
};

Layout layout() {
    const VgaState& v = vga();
    Layout l;
    l.t = vga_timing();
    if (v.crtc[CRTC_UNDERLINE] & UNDERLINE_DOUBLEWORD) l.addressing = Addressing::Doubleword;
    else if (v.crtc[CRTC_MODE_CONTROL] & MODE_CONTROL_BYTE) l.addressing = Addressing::Byte;
    else l.addressing = Addressing::Word;
    l.wrap_bit15 = v.crtc[CRTC_MODE_CONTROL] & MODE_CONTROL_ADDRESS_WRAP;
    const VgaLatched lat = vga_latched();
    l.start = lat.start_address;
    l.pel_pan = lat.pel_pan;
    l.row_step = uint16_t(v.crtc[CRTC_OFFSET] * 2);
    const uint8_t msl = v.crtc[CRTC_MAX_SCAN_LINE];
    l.lines_per_row = ((msl & MAX_SCAN_LINE_MASK) + 1) * ((msl & MAX_SCAN_LINE_DOUBLE_SCAN) ? 2 : 1);
    return l;
}

uint16_t plane_offset(const Layout& l, uint16_t counter) {
    switch (l.addressing) {
        case Addressing::Doubleword: return uint16_t(counter << 2);
        case Addressing::Word: {
            const int wrap_bit = l.wrap_bit15 ? WORD_WRAP_BIT_HIGH : WORD_WRAP_BIT_LOW;
            return uint16_t((counter << 1) | ((counter >> wrap_bit) & 1));
        }
        default: return counter;
    }
}

// What each raw index becomes: the masked index and its 8-bit RGB, packed
// little-endian in the low three bytes so that a pixel is one word store.
struct Colours {
    uint8_t mask = 0xFF;
    std::array<uint32_t, DAC_ENTRIES> rgb{};
};

Colours colours() {
    const VgaState& v = vga();
    Colours c;
    c.mask = v.dac_mask;
    auto scale = [](uint8_t dac) { return uint32_t((dac * RGB_MAX + DAC_MAX / 2) / DAC_MAX); };
    for (int raw = 0; raw < DAC_ENTRIES; ++raw) {
        const int i = raw & c.mask;
        const uint8_t* d = &v.dac[RGB_BYTES * i];
        c.rgb[raw] = scale(d[0]) | scale(d[1]) << 8 | scale(d[2]) << 16;
    }
    return c;
}

void size_frame(Frame& out, int width, int height, double refresh_hz) {
    out.width = std::max(width, 0);
    out.height = std::max(height, 0);
    out.refresh_hz = refresh_hz;
    out.index.resize(size_t(out.width) * out.height);
    out.rgb.resize(size_t(out.width) * out.height * RGB_BYTES);
}

// Writes one displayed row of raw indexes through the mask and the DAC.
// The colours go out four pixels (12 bytes) a step, as one 8-byte and one
// 4-byte store of the packed words (little-endian, as Colours packs them).
void emit_row(Frame& out, int y, const uint8_t* raw, const Colours& c) {
    constexpr int PIXELS_A_STEP = 4;
    const int w = out.width;
    if (w == 0) return;
    // The mask eight indexes a step: raw and idx may overlap as far as the
    // compiler knows, which keeps it from doing so itself.
    uint8_t* idx = &out.index[size_t(y) * w];
    const uint64_t mask8 = uint64_t(c.mask) * 0x0101010101010101u;
    int i = 0;
    for (; i + int(sizeof mask8) <= w; i += int(sizeof mask8)) {
        uint64_t v;
        std::memcpy(&v, raw + i, sizeof v);
        v &= mask8;
        std::memcpy(idx + i, &v, sizeof v);
    }
    for (; i < w; ++i) idx[i] = raw[i] & c.mask;
    uint8_t* rgb = &out.rgb[size_t(y) * w * RGB_BYTES];
    int x = 0;
    for (; x + PIXELS_A_STEP <= w; x += PIXELS_A_STEP, rgb += PIXELS_A_STEP * RGB_BYTES) {
        const uint64_t p0 = c.rgb[raw[x]], p1 = c.rgb[raw[x + 1]], p2 = c.rgb[raw[x + 2]], p3 = c.rgb[raw[x + 3]];
        const uint64_t first8 = p0 | p1 << 24 | p2 << 48;
        const uint32_t last4 = uint32_t(p2 >> 16 | p3 << 8);
        std::memcpy(rgb, &first8, sizeof first8);
        std::memcpy(rgb + sizeof first8, &last4, sizeof last4);
    }
    for (; x < w; ++x, rgb += RGB_BYTES) {
        const uint32_t p = c.rgb[raw[x]];
        rgb[0] = uint8_t(p);
        rgb[1] = uint8_t(p >> 8);
        rgb[2] = uint8_t(p >> 16);
    }
}

int rows_shown(const Layout& l) { return (l.t.v_display_lines + l.lines_per_row - 1) / l.lines_per_row; }
int display_chars(const Layout& l) { return l.t.h_display_dots / l.t.dots_per_char; }

// Attribute palette entry with the colour select bits on top.
uint8_t attribute_colour(const VgaState& v, uint8_t nibble) {
    uint8_t c = v.attr[nibble & NIBBLE] & PALETTE_ENTRY_MASK;
    const uint8_t select = v.attr[ATTR_COLOR_SELECT];
    if (v.attr[ATTR_MODE_CONTROL] & ATTR_MODE_P54S)
        c = uint8_t((c & NIBBLE) | ((select & COLOR_SELECT_BITS_54) << COLOR_SELECT_SHIFT));
    return uint8_t(c | ((select & COLOR_SELECT_BITS_76) << COLOR_SELECT_SHIFT));
}

void scan_256(Frame& out, const Layout& l, const Colours& c) {
    const VgaState& v = vga();
    const int shift = (l.pel_pan & PEL_PAN_MASK) / 2;
    size_frame(out, display_chars(l) * PIXELS_PER_CHAR_256, rows_shown(l), l.t.refresh_hz);
    const int chars = (out.width + shift + PIXELS_PER_CHAR_256 - 1) / PIXELS_PER_CHAR_256;
    std::vector<uint32_t> words(size_t(chars) + 1);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(words.data());
    for (int y = 0; y < out.height; ++y) {
        const uint16_t base = uint16_t(l.start + y * l.row_step);
        if (l.addressing == Addressing::Byte && base + chars <= int(VGA_PLANE_BYTES)) {
            std::copy_n(&v.mem[base], chars, words.begin());  // a row without wrap
        } else {
            for (int ch = 0; ch < chars; ++ch) words[ch] = v.mem[plane_offset(l, uint16_t(base + ch))];
        }
        emit_row(out, y, raw + shift, c);
    }
}

void scan_16(Frame& out, const Layout& l, const Colours& c) {
    const VgaState& v = vga();
    const int shift = l.pel_pan & PEL_PAN_MASK;
    size_frame(out, display_chars(l) * PIXELS_PER_CHAR_16, rows_shown(l), l.t.refresh_hz);
    const int chars = (out.width + shift + PIXELS_PER_CHAR_16 - 1) / PIXELS_PER_CHAR_16;
    const uint8_t enable = v.attr[ATTR_PLANE_ENABLE] & NIBBLE;
    std::array<uint8_t, ATTR_PALETTE_ENTRIES> palette;
    for (int i = 0; i < ATTR_PALETTE_ENTRIES; ++i) palette[i] = attribute_colour(v, uint8_t(i & enable));
    std::vector<uint8_t> raw(size_t(chars) * PIXELS_PER_CHAR_16);
    for (int y = 0; y < out.height; ++y) {
        const uint16_t base = uint16_t(l.start + y * l.row_step);
        for (int ch = 0; ch < chars; ++ch) {
            const uint32_t w = v.mem[plane_offset(l, uint16_t(base + ch))];
            for (int b = 0; b < BITS_PER_BYTE; ++b) {
                const int bit = BITS_PER_BYTE - 1 - b;
                int nib = 0;
                for (int p = 0; p < PLANES; ++p) nib |= ((w >> (p * BITS_PER_BYTE + bit)) & 1) << p;
                raw[size_t(ch) * PIXELS_PER_CHAR_16 + b] = palette[nib];
            }
        }
        emit_row(out, y, raw.data() + shift, c);
    }
}

// Bits of one glyph line (bit 7 leftmost), or 0 above and below the glyph.
uint8_t glyph_line(const uint8_t* font, uint8_t ch, int line, int cell_h) {
    const int pad = std::max(0, (cell_h - FONT_8X14_ROWS) / 2);
    const int row = line - pad;
    return row >= 0 && row < FONT_8X14_ROWS ? font[ch * FONT_8X14_ROWS + row] : 0;
}

bool cursor_shown(const VgaState& v) {
    const uint8_t start = v.crtc[CRTC_CURSOR_START], end = v.crtc[CRTC_CURSOR_END] & CURSOR_LINE_MASK;
    return !(start & CURSOR_DISABLE) && (start & CURSOR_LINE_MASK) <= end;
}

bool text_mode(const VgaState& v) { return !(v.attr[ATTR_MODE_CONTROL] & ATTR_MODE_GRAPHICS); }

// The blink phases the text picture shows now: bit 0 the cursor's, bit 1
// the blinking characters'.
int blink_phases(const VgaState& v) {
    const int64_t frames = vga_retrace_count();
    int phases = 0;
    if (cursor_shown(v)) phases |= int((frames / CURSOR_BLINK_FRAMES) % 2);
    if (v.attr[ATTR_MODE_CONTROL] & ATTR_MODE_BLINK) phases |= int((frames / CHAR_BLINK_FRAMES) % 2) << 1;
    return phases;
}

// What the last presented text picture was made of.
struct TextSeen {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(TEXT_BUFFER_BYTES);
    int phases = -1;
};
TextSeen g_text_seen;

const uint8_t* text_buffer() { return real_memory() + linear(TEXT_SEG, 0); }

// What a text frame was rendered from: everything that is the same for all
// character rows, and per row the character and attribute bytes shown with
// the row's cursor column and blink state. Equal keys mean equal pixels.
struct TextKey {
    int width = -1, height = -1, cell_w = 0, cell_h = 0, cols = 0;
    uint8_t mode = 0, cursor_start = 0, cursor_end = 0;
    uint8_t mask = 0;
    std::array<uint32_t, DAC_ENTRIES> rgb{};
    std::array<uint8_t, ATTR_PALETTE_ENTRIES> palette{};
    std::array<uint8_t, FONT_8X14_ROWS * DAC_ENTRIES> font{};
    bool operator==(const TextKey&) const = default;
};

// The text frame vga_scanout_again last rendered: its key and row keys.
struct TextScanCache {
    bool valid = false;
    TextKey key;
    std::vector<uint8_t> rows;  // per character row: ROW_KEY_EXTRA + cols * 2 bytes
};
TextScanCache g_text_cache;
// Per row key bytes before the characters: cursor column (2 bytes, or
// NO_CURSOR) and whether blinking characters of the row are hidden.
constexpr size_t ROW_KEY_EXTRA = 3;
constexpr uint16_t NO_CURSOR = 0xFFFF;

// Renders the text picture; with a cache that describes what out holds, only
// the character rows whose key changed are rendered again.
void scan_text(Frame& out, const Layout& l, const Colours& c, TextScanCache* cache) {
    const VgaState& v = vga();
    const uint8_t msl = v.crtc[CRTC_MAX_SCAN_LINE];
    const int cell_h = (msl & MAX_SCAN_LINE_MASK) + 1;
    const int scan_div = (msl & MAX_SCAN_LINE_DOUBLE_SCAN) ? 2 : 1;
    const int cell_w = l.t.dots_per_char;
    const int cols = display_chars(l);
    const uint8_t mode = v.attr[ATTR_MODE_CONTROL];
    const uint8_t bg_mask = (mode & ATTR_MODE_BLINK) ? TEXT_BG_BLINK : TEXT_BG_NO_BLINK;
    const uint8_t* mem = real_memory();
    const uint32_t text_base = linear(TEXT_SEG, 0);
    const uint8_t* font = mem + bios_font_linear(FONT_8X14_ROWS);
    std::array<uint8_t, ATTR_PALETTE_ENTRIES> palette;
    for (int i = 0; i < ATTR_PALETTE_ENTRIES; ++i) palette[i] = attribute_colour(v, uint8_t(i));
    const int64_t frames = vga_retrace_count();
    const bool blink_hidden = (mode & ATTR_MODE_BLINK) && (frames / CHAR_BLINK_FRAMES) % 2;
    const uint8_t cursor_start = v.crtc[CRTC_CURSOR_START], cursor_end = v.crtc[CRTC_CURSOR_END] & CURSOR_LINE_MASK;
    const bool cursor_on = cursor_shown(v) && (frames / CURSOR_BLINK_FRAMES) % 2 == 0;
    const uint16_t cursor_at = uint16_t((v.crtc[CRTC_CURSOR_HIGH] << 8) | v.crtc[CRTC_CURSOR_LOW]);

    const int width = cols * cell_w, height = l.t.v_display_lines / scan_div;
    const int char_rows = cell_h > 0 ? (std::max(height, 0) + cell_h - 1) / cell_h : 0;
    const size_t row_key_bytes = ROW_KEY_EXTRA + size_t(std::max(cols, 0)) * 2;
    bool reuse = false;
    if (cache) {
        TextKey key;
        key.width = width, key.height = height, key.cell_w = cell_w, key.cell_h = cell_h, key.cols = cols;
        key.mode = mode, key.cursor_start = cursor_start, key.cursor_end = cursor_end;
        key.mask = c.mask, key.rgb = c.rgb, key.palette = palette;
        std::memcpy(key.font.data(), font, key.font.size());
        reuse = cache->valid && cache->key == key && out.width == width && out.height == height &&
                cache->rows.size() == size_t(char_rows) * row_key_bytes;
        if (!reuse) {
            cache->key = key;
            cache->rows.assign(size_t(char_rows) * row_key_bytes, 0);
        }
        cache->valid = true;
    }
    size_frame(out, width, height, l.t.refresh_hz);

    std::vector<uint8_t> raw(size_t(out.width));
    std::vector<uint8_t> row_key(row_key_bytes);
    int rendered_from = INT_MAX, rendered_to = -1;  // character rows rendered again
    for (int row = 0; row < char_rows; ++row) {
        const uint16_t base = uint16_t(l.start + row * l.row_step);
        if (cache) {
            uint16_t cursor_col = NO_CURSOR;
            bool any_blink = false;
            for (int col = 0; col < cols; ++col) {
                const uint16_t off = uint16_t((uint16_t(base + col) * 2) & TEXT_BUFFER_MASK);
                row_key[ROW_KEY_EXTRA + size_t(col) * 2] = mem[text_base + off];
                row_key[ROW_KEY_EXTRA + size_t(col) * 2 + 1] = mem[text_base + off + 1];
                any_blink |= (mem[text_base + off + 1] & TEXT_ATTR_BLINK) != 0;
                if (cursor_on && uint16_t(base + col) == cursor_at) cursor_col = uint16_t(col);
            }
            row_key[0] = uint8_t(cursor_col), row_key[1] = uint8_t(cursor_col >> 8);
            row_key[2] = blink_hidden && any_blink;
            uint8_t* seen = &cache->rows[size_t(row) * row_key_bytes];
            if (reuse && std::memcmp(seen, row_key.data(), row_key_bytes) == 0) continue;
            std::memcpy(seen, row_key.data(), row_key_bytes);
        }
        rendered_from = std::min(rendered_from, row);
        rendered_to = row;
        const int y_end = std::min(out.height, (row + 1) * cell_h);
        for (int y = row * cell_h; y < y_end; ++y) {
            const int line = y - row * cell_h;
            const bool cursor_line =
                cursor_on && line >= (cursor_start & CURSOR_LINE_MASK) && line <= cursor_end;
            for (int col = 0; col < cols; ++col) {
                const uint16_t off = uint16_t((uint16_t(base + col) * 2) & TEXT_BUFFER_MASK);
                const uint8_t ch = mem[text_base + off];
                const uint8_t at = mem[text_base + off + 1];
                const uint8_t bg = palette[(at >> TEXT_BG_SHIFT) & bg_mask];
                const uint8_t fg = blink_hidden && (at & TEXT_ATTR_BLINK) ? bg : palette[at & NIBBLE];
                if (cursor_line && uint16_t(base + col) == cursor_at) {
                    std::fill_n(&raw[size_t(col) * cell_w], cell_w, palette[at & NIBBLE]);
                    continue;
                }
                const uint8_t bits = glyph_line(font, ch, line, cell_h);
                uint8_t* px = &raw[size_t(col) * cell_w];
                for (int b = 0; b < BITS_PER_BYTE; ++b) px[b] = (bits & (LEFTMOST_BIT >> b)) ? fg : bg;
                if (cell_w > BITS_PER_BYTE) {
                    const bool repeat = (mode & ATTR_MODE_LINE_GRAPHICS) && ch >= LINE_GRAPHICS_FIRST &&
                                        ch <= LINE_GRAPHICS_LAST && (bits & 1);
                    px[BITS_PER_BYTE] = repeat ? fg : bg;
                }
            }
            emit_row(out, y, raw.data(), c);
        }
    }
    if (reuse) {  // the rows not rendered again hold the frame before
        out.rows_from = rendered_to < 0 ? 0 : rendered_from * cell_h;
        out.rows_to = rendered_to < 0 ? -1 : (rendered_to + 1) * cell_h - 1;
    }
}

void scan(Frame& out, TextScanCache* cache) {
    static uint64_t serials = 0;
    out.serial = cache ? ++serials : 0;
    out.rows_from = 0;  // every row, unless the text scan finds fewer
    out.rows_to = INT_MAX;
    vga_sync();
    const Layout l = layout();
    const Colours c = colours();
    const uint8_t mode = vga().attr[ATTR_MODE_CONTROL];
    if (cache && (mode & ATTR_MODE_GRAPHICS)) cache->valid = false;
    if (!(mode & ATTR_MODE_GRAPHICS)) scan_text(out, l, c, cache);
    else if (mode & ATTR_MODE_8BIT) scan_256(out, l, c);
    else scan_16(out, l, c);
}

}  // namespace

void vga_scanout(Frame& out) { scan(out, nullptr); }

void vga_scanout_again(Frame& out) { scan(out, &g_text_cache); }

bool vga_picture_changed() {
    const VgaState& v = vga();
    if (v.picture_dirty) return true;
    if (!text_mode(v)) return false;
    return blink_phases(v) != g_text_seen.phases ||
           std::memcmp(text_buffer(), g_text_seen.buffer.data(), TEXT_BUFFER_BYTES) != 0;
}

int64_t vga_picture_turns_ns() {
    static_assert(CHAR_BLINK_FRAMES % CURSOR_BLINK_FRAMES == 0,
                  "the cursor's blink turns at every character blink turn");
    const VgaState& v = vga();
    if (!text_mode(v)) return INT64_MAX;
    int64_t period = 0;
    if (cursor_shown(v))
        period = CURSOR_BLINK_FRAMES;
    else if (v.attr[ATTR_MODE_CONTROL] & ATTR_MODE_BLINK)
        period = CHAR_BLINK_FRAMES;
    else
        return INT64_MAX;
    return vga_retrace_ns((vga_retrace_count() / period + 1) * period);
}

void vga_picture_presented() {
    VgaState& v = vga();
    v.picture_dirty = false;
    if (!text_mode(v)) return;
    std::memcpy(g_text_seen.buffer.data(), text_buffer(), TEXT_BUFFER_BYTES);
    g_text_seen.phases = blink_phases(v);
}

void vga_scanout_install() {
    vga_set_retrace_picture({vga_picture_changed, vga_picture_turns_ns, vga_scanout_again, vga_picture_presented});
}

}  // namespace pc
