// Mode table, mode setting, pages, pixels, fills and outline primitives.
//
// Every routine leaves the sequencer index at the map mask. Offsets are Word
// and wrap modulo 65536 like the card's 16-bit addresses.
#include "Planor.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "platform/cpu.h"
#include "platform/memory.h"

using namespace pc;
using planar::ALL_PLANES;
using planar::BYTE_OF_X_SHIFT;
using planar::PLANE_OF_X;
using planar::set_map_mask;

namespace {

// Sequencer values of the mode set.
constexpr Byte SEQ_MEMORY_UNCHAINED = 0x06;  // chain-4 and odd/even off, 256 KB
constexpr Byte SEQ_RESET_SYNC = 0x01;        // synchronous reset while the clock changes
constexpr Byte SEQ_RESET_RUN = 0x03;

// Misc-output value meaning "keep what the BIOS mode set chose".
constexpr Byte MISC_KEEP = 0x00;

// Video BIOS.
constexpr uint8_t INT_VIDEO = 0x10;
constexpr Word BIOS_SET_MODE_13H = 0x0013;   // AH 00h set mode, AL 13h 320x200x256
constexpr Word BIOS_SET_MODE_TEXT = 0x0003;  // AH 00h set mode, AL 03h 80x25 text

// The offset register gives the row stride in units of two bytes per
// plane, that is 8 pixels.
constexpr Word PIXELS_PER_OFFSET_UNIT = 8;
constexpr Word BYTES_PER_OFFSET_UNIT = 2;

// Pel-panning values for x mod 4 in unchained 256-colour modes.
constexpr std::array<Byte, 4> PEL_PAN = {0, 2, 4, 6};
// Attribute index for pel panning with palette access left enabled.
constexpr Byte ATTR_PEL_PAN_INDEX = ATTR_PAS | ATTR_PEL_PAN;

// Bytes of a plane that rows of the virtual screen may cover.
constexpr Word PLANE_ROW_BYTES = 0xFFFF;

constexpr Word LAST_CLEARED_OFFSET = 0xFFFE;  // x_clear_vram leaves 65535 alone

struct CrtcWrite {
    Byte index;
    Byte value;
};

constexpr CrtcWrite MODE0_CRTC[] = {{0x14, 0x00}, {0x17, 0xE3}};
constexpr CrtcWrite MODE1_CRTC[] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA},
                                    {0x11, 0xAC}, {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7},
                                    {0x16, 0x06}, {0x17, 0xE3}};
constexpr CrtcWrite MODE2_CRTC[] = {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E},
                                    {0x04, 0x5E}, {0x05, 0x8A}, {0x14, 0x00}, {0x17, 0xE3}};
constexpr CrtcWrite MODE3_CRTC[] = {
    {0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
    {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
    {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}};
constexpr CrtcWrite MODE4_CRTC[] = {
    {0x00, 0x6E}, {0x01, 0x5D}, {0x02, 0x5E}, {0x03, 0x91}, {0x04, 0x62}, {0x05, 0x8F},
    {0x06, 0x62}, {0x07, 0xF0}, {0x09, 0x61}, {0x0F, 0x31}, {0x10, 0x37}, {0x11, 0x89},
    {0x12, 0x33}, {0x13, 0x2F}, {0x14, 0x00}, {0x15, 0x3C}, {0x16, 0x5C}, {0x17, 0xE3}};
constexpr CrtcWrite MODE5_CRTC[] = {{0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}};
constexpr CrtcWrite MODE6_CRTC[] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA},
                                    {0x11, 0xAC}, {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7},
                                    {0x16, 0x06}, {0x17, 0xE3}};
constexpr CrtcWrite MODE7_CRTC[] = {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A},
                                    {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
                                    {0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}};
constexpr CrtcWrite MODE8_CRTC[] = {
    {0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
    {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
    {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}};
constexpr CrtcWrite MODE9_CRTC[] = {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E},
                                    {0x04, 0x5E}, {0x05, 0x8A}, {0x09, 0x40}, {0x10, 0x88},
                                    {0x11, 0x85}, {0x12, 0x67}, {0x13, 0x2D}, {0x14, 0x00},
                                    {0x15, 0x6D}, {0x16, 0xBA}, {0x17, 0xE3}};
constexpr CrtcWrite MODE10_CRTC[] = {
    {0x00, 0x6E}, {0x01, 0x5D}, {0x02, 0x5E}, {0x03, 0x91}, {0x04, 0x62}, {0x05, 0x8F},
    {0x06, 0x62}, {0x07, 0x0F}, {0x09, 0x40}, {0x0F, 0x31}, {0x10, 0x37}, {0x11, 0x89},
    {0x12, 0x33}, {0x13, 0x2F}, {0x14, 0x00}, {0x15, 0x3C}, {0x16, 0x5C}, {0x17, 0xE3}};
constexpr CrtcWrite MODE11_CRTC[] = {
    {0x00, 0x6E}, {0x01, 0x5D}, {0x02, 0x5E}, {0x03, 0x91}, {0x04, 0x62}, {0x05, 0x8F},
    {0x06, 0x62}, {0x07, 0xF0}, {0x09, 0x60}, {0x0F, 0x31}, {0x10, 0x37}, {0x11, 0x89},
    {0x12, 0x33}, {0x13, 0x2F}, {0x14, 0x00}, {0x15, 0x3C}, {0x16, 0x5C}, {0x17, 0xE3}};
constexpr CrtcWrite MODE12_CRTC[] = {{0x00, 0x5F}, {0x01, 0x3F}, {0x02, 0x42}, {0x03, 0x9F},
                                     {0x04, 0x4C}, {0x05, 0x00}, {0x14, 0x00}, {0x17, 0xE3}};
constexpr CrtcWrite MODE13_CRTC[] = {{0x00, 0x5F}, {0x01, 0x3F}, {0x02, 0x42}, {0x03, 0x9F},
                                     {0x04, 0x4C}, {0x05, 0x00}, {0x06, 0x0D}, {0x07, 0x3E},
                                     {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                                     {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}};

struct ModeEntry {
    Byte misc;                        // MISC_KEEP or the misc-output value
    std::span<const CrtcWrite> crtc;  // written in this order
    Word width, height;               // visible size in pixels
};

// The fourteen resolutions. Every CRTC list ends with byte addressing
// (14h = 00h, 17h = E3h); the offset register (13h) is rewritten afterwards
// by x_set_logical_width.
constexpr std::array<ModeEntry, MAX_XMODE + 1> MODES = {{
    {MISC_KEEP, MODE0_CRTC, 320, 200},
    {0xE3, MODE1_CRTC, 320, 240},
    {0xE7, MODE2_CRTC, 360, 200},
    {0xE7, MODE3_CRTC, 360, 240},
    {0xE7, MODE4_CRTC, 376, 282},
    {0xE3, MODE5_CRTC, 320, 400},
    {0xE3, MODE6_CRTC, 320, 480},
    {0xE7, MODE7_CRTC, 360, 400},
    {0xE7, MODE8_CRTC, 360, 480},
    {0xE7, MODE9_CRTC, 360, 360},
    {0xE7, MODE10_CRTC, 376, 308},
    {0xE7, MODE11_CRTC, 376, 564},
    {0xE3, MODE12_CRTC, 256, 200},
    {0xE3, MODE13_CRTC, 256, 240},
}};

void bios_set_mode(Word ax) {
    Regs r;
    r.ax = ax;
    intr(INT_VIDEO, r);
}

void write_crtc(Byte index, Byte value) { outw(CRTC_INDEX, Word(index | (value << 8))); }

// Clears the write protect of CRTC 00h-07h, keeping the other bits of 11h.
void unlock_crtc() {
    outb(CRTC_INDEX, CRTC_V_RETRACE_END);
    const Byte v = inb(CRTC_DATA);
    outb(CRTC_DATA, Byte(v & ~CRTC_PROTECT_BIT));
}

void clear_state() {
    InGraphics = false;
    CurrXMode = GetMaxX = GetMaxY = PhysBytesPerLine = BytesPerLine = 0;
    VirtualWidth = VirtualHeight = MaxScrollX = MaxScrollY = 0;
    ScreenOfs = PageMode = VisiblePageOfs = VisibleX4 = 0;
    ClipTop = ClipBottom = ClipLeft = ClipRight = 0;
}

// Chain-4 off and the entry's dot clock, inside a synchronous reset.
void program_sequencer(const ModeEntry& m) {
    outw(SC_INDEX, Word(SC_MEMORY_MODE | (SEQ_MEMORY_UNCHAINED << 8)));
    outw(SC_INDEX, Word(SC_RESET | (SEQ_RESET_SYNC << 8)));
    if (m.misc != MISC_KEEP) outb(MISC_OUTPUT, m.misc);
    outw(SC_INDEX, Word(SC_RESET | (SEQ_RESET_RUN << 8)));
}

// Current position of MoveTo / LineTo.
Integer g_cur_x = 0;
Integer g_cur_y = 0;

}  // namespace

Word x_set_mode(Word mode, Word Screen_Width) {
    clear_state();
    if (mode > MAX_XMODE) return MODE_REFUSED;
    CurrXMode = mode;
    InGraphics = true;
    bios_set_mode(BIOS_SET_MODE_13H);
    const ModeEntry& m = MODES[mode];
    program_sequencer(m);
    unlock_crtc();
    for (const CrtcWrite& w : m.crtc) write_crtc(w.index, w.value);
    set_map_mask(ALL_PLANES);
    vga_fill(0, 0, VGA_PLANE_BYTES);
    GetMaxX = m.width;
    PhysBytesPerLine = Word(m.width >> BYTE_OF_X_SHIFT);
    GetMaxY = m.height;
    x_set_logical_width(Screen_Width);
    poke16(BDA_SEG, BDA_COLUMNS, BytesPerLine);
    return Word(BytesPerLine * GetMaxY);
}

void x_set_logical_width(Word Screen_Width) {
    Integer w = Integer(Screen_Width);
    if (w < Integer(GetMaxX)) w = Integer(GetMaxX);
    const Word units = Word(w / PIXELS_PER_OFFSET_UNIT);
    write_crtc(CRTC_OFFSET, Byte(units));  // the register holds units mod 256
    BytesPerLine = Word(units * BYTES_PER_OFFSET_UNIT);
    ClipRight = BytesPerLine;
    MaxScrollX = Word((BytesPerLine - PhysBytesPerLine) * planar::PIXELS_PER_BYTE);
    VirtualWidth = Word(BytesPerLine * planar::PIXELS_PER_BYTE);
    // Without a width (no mode set yet) there are no rows.
    VirtualHeight = BytesPerLine ? Word(PLANE_ROW_BYTES / BytesPerLine) : 0;
    ClipBottom = VirtualHeight;
    MaxScrollY = Word(VirtualHeight - GetMaxY);
}

void x_text_mode() { bios_set_mode(BIOS_SET_MODE_TEXT); }

Byte x_max_mode() { return MAX_XMODE; }

void x_get_mode_size(Word mode, Word& Width, Word& Height) {
    if (mode > MAX_XMODE) {
        Width = Height = 0;
        return;
    }
    Width = MODES[mode].width;
    Height = MODES[mode].height;
}

void x_set_clip_rect(Integer x1, Integer y1, Integer x2, Integer y2) {
    // "Smaller" by the sign of the 16-bit difference, as the card's code did.
    const bool x_swapped = Integer(Word(x2) - Word(x1)) < 0;
    const bool y_swapped = Integer(Word(y2) - Word(y1)) < 0;
    const Word left = Word(x_swapped ? x2 : x1), right = Word(x_swapped ? x1 : x2);
    ClipLeft = Word(left >> BYTE_OF_X_SHIFT);
    ClipRight = Word(right >> BYTE_OF_X_SHIFT);
    ClipTop = Word(y_swapped ? y2 : y1);
    ClipBottom = Word(y_swapped ? y1 : y2);
}

void x_set_activ_start_addr(Word x, Word y) {
    constexpr Word SCROLL_X_ALIGN = 0xFFF8;  // clamped x keeps 8-pixel steps
    const Word max_x = Word(VirtualWidth - GetMaxX);
    const Word max_y = Word(VirtualHeight - GetMaxY);
    if (x > max_x) x = Word(max_x & SCROLL_X_ALIGN);
    if (y > max_y) y = max_y;
    ScreenOfs = Word(y * BytesPerLine + (x >> BYTE_OF_X_SHIFT));
}

void x_set_visible_start_addr(Word x, Word y) {
    const Word base = PageMode == 1 ? ScreenOfs : VisiblePageOfs;
    const Word a = Word(BytesPerLine * y + (x >> BYTE_OF_X_SHIFT) + base);
    VisibleX4 = Word(x >> BYTE_OF_X_SHIFT);
    // Write the start inside displayed lines, so that no retrace falls
    // between the two halves.
    while (inb(STATUS_1) & STATUS_DISPLAY_DISABLED) {
    }
    write_crtc(CRTC_START_LOW, Byte(a));
    write_crtc(CRTC_START_HIGH, Byte(a >> 8));
    (void)inb(STATUS_1);  // attribute flip-flop to index
    outb(ATTR_INDEX, ATTR_PEL_PAN_INDEX);
    outb(ATTR_INDEX, PEL_PAN[x & PLANE_OF_X]);
    wait_for_retrace();
}

Byte GetPixel(Word x, Word y) {
    outw(GC_INDEX, Word(GC_READ_MAP | ((x & PLANE_OF_X) << 8)));
    return vga_read(planar::pixel_offset(x, y));
}

void x_select_plane(Word p) {
    const Word plane = Word(p & PLANE_OF_X);
    set_map_mask(Byte(1u << plane));
    outw(GC_INDEX, Word(GC_READ_MAP | (plane << 8)));
}

void x_clear_vram() {
    set_map_mask(ALL_PLANES);
    vga_fill(0, 0, uint32_t(LAST_CLEARED_OFFSET) + 1);
}

void x_fill_lines(Word y1, Word y2, Byte Color) {
    set_map_mask(ALL_PLANES);
    if (y2 <= y1) return;  // an inverted range would wrap into a near-full plane
    const uint32_t count = uint32_t(y2 - y1) * BytesPerLine;
    vga_fill(Word(y1 * BytesPerLine), Color, count < VGA_PLANE_BYTES ? count : VGA_PLANE_BYTES);
}

namespace {

// |d| of a 16-bit signed difference, as a 32-bit count.
int32_t magnitude(Integer d) { return d < 0 ? -int32_t(d) : int32_t(d); }

void vertical_line(Word x, Word y1, Word y2, Byte c) {
    const Integer d = Integer(y2 - y1);
    Word off = planar::pixel_offset(x, d < 0 ? y2 : y1);
    set_map_mask(Byte(1u << (x & PLANE_OF_X)));
    for (int32_t n = magnitude(d); n >= 0; --n) {
        vga_write(off, c);
        off = Word(off + BytesPerLine);
    }
}

// Row y from x1 to x2 >= x1: partial first and last bytes, whole bytes
// between as one run.
void horizontal_line(Word x1, Word x2, Word y, Byte c) {
    const Word off = planar::pixel_offset(x1, y);
    const int32_t span = int32_t(x1 & PLANE_OF_X) + magnitude(Integer(x2 - x1));
    const int32_t last = span >> BYTE_OF_X_SHIFT;  // byte steps from first to last
    const Byte first_mask = Byte((ALL_PLANES << (x1 & PLANE_OF_X)) & ALL_PLANES);
    const Byte last_mask = Byte((2u << (x2 & PLANE_OF_X)) - 1);
    if (last == 0) {
        set_map_mask(first_mask & last_mask);
        vga_write(off, c);
        return;
    }
    set_map_mask(first_mask);
    vga_write(off, c);
    if (last > 1) {
        set_map_mask(ALL_PLANES);
        vga_fill(Word(off + 1), c, uint32_t(last - 1));
    }
    set_map_mask(last_mask);
    vga_write(Word(off + last), c);
}

// Bresenham along x: the pixels sharing one byte and one row are written
// with one map-mask write and one memory write.
void x_major_line(Word off, Word plane, int32_t major, int32_t minor, Word row_step, Byte c) {
    int32_t e = 2 * minor - major;
    Byte mask = 0;
    for (int32_t i = 0; i <= major; ++i) {
        mask = Byte(mask | (1u << plane));
        const bool next_row = e >= 0;
        e += next_row ? 2 * (minor - major) : 2 * minor;
        const bool next_byte = plane == PLANE_OF_X;
        if (next_row || next_byte || i == major) {
            set_map_mask(mask);
            vga_write(off, c);
            mask = 0;
        }
        plane = Word((plane + 1) & PLANE_OF_X);
        if (next_byte) off = Word(off + 1);
        if (next_row) off = Word(off + row_step);
    }
}

// Bresenham along y: one row per pixel; the map mask changes only with x.
void y_major_line(Word off, Word plane, int32_t major, int32_t minor, Word row_step, Byte c) {
    int32_t e = 2 * minor - major;
    set_map_mask(Byte(1u << plane));
    for (int32_t i = 0; i <= major; ++i) {
        vga_write(off, c);
        off = Word(off + row_step);
        if (e >= 0) {
            e += 2 * (minor - major);
            if (plane == PLANE_OF_X) off = Word(off + 1);
            plane = Word((plane + 1) & PLANE_OF_X);
            set_map_mask(Byte(1u << plane));
        } else {
            e += 2 * minor;
        }
    }
}

}  // namespace

void Line(Word x1, Word y1, Word x2, Word y2, Word Color) {
    const Byte c = Byte(Color);
    if (x2 == x1) {
        vertical_line(x1, y1, y2, c);
        return;
    }
    if (Integer(x2 - x1) < 0) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y2 == y1) {
        horizontal_line(x1, x2, y1, c);
        return;
    }
    const int32_t dx = magnitude(Integer(x2 - x1));
    const Integer dy = Integer(y2 - y1);
    const int32_t ady = magnitude(dy);
    const Word row_step = dy > 0 ? BytesPerLine : Word(-BytesPerLine);
    const Word off = planar::pixel_offset(x1, y1);
    const Word plane = Word(x1 & PLANE_OF_X);
    if (dx >= ady)
        x_major_line(off, plane, dx, ady, row_step, c);
    else
        y_major_line(off, plane, ady, dx, row_step, c);
}

void rectangle(Word x1, Word y1, Word x2, Word y2, Word Color) {
    Line(x1, y1, x2, y1, Color);
    Line(x1, y1, x1, y2, Color);
    Line(x1, y2, x2, y2, Color);
    Line(x2, y1, x2, y2, Color);
}

void MoveTo(Integer x, Integer y) {
    g_cur_x = x;
    g_cur_y = y;
}

void LineTo(Integer x, Integer y, Integer Color) {
    Line(Word(g_cur_x), Word(g_cur_y), Word(x), Word(y), Word(Color));
    g_cur_x = x;
    g_cur_y = y;
}

void triangle(Word x1, Word y1, Word x2, Word y2, Word x3, Word y3, Word Color) {
    Line(x1, y1, x2, y2, Color);
    Line(x2, y2, x3, y3, Color);
    Line(x3, y3, x1, y1, Color);
}

namespace {

bool on_virtual_screen(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < VirtualWidth && y < VirtualHeight;
}

void plot_clipped(int32_t x, int32_t y, Byte c) {
    if (on_virtual_screen(x, y)) PutPixel(Word(x), Word(y), c);
}

// Row y from xa to xb (xa <= xb), cut to the virtual screen.
void span_clipped(int32_t xa, int32_t xb, int32_t y, Byte c) {
    if (y < 0 || y >= VirtualHeight) return;
    if (xa < 0) xa = 0;
    if (xb >= VirtualWidth) xb = VirtualWidth - 1;
    if (xa > xb) return;
    horizontal_line(Word(xa), Word(xb), Word(y), c);
}

// Midpoint circle: calls visit(dx, dy) for the first octant's points, from
// (r, 0) until dy passes dx.
template <typename Visit>
void midpoint_octant(int32_t r, Visit visit) {
    int32_t dx = r, dy = 0, d = 1 - r;
    while (dy <= dx) {
        visit(dx, dy);
        ++dy;
        if (d < 0) {
            d += 2 * dy + 1;
        } else {
            --dx;
            d += 2 * (dy - dx) + 1;
        }
    }
}

}  // namespace

void x_circle(Integer x1, Integer y1, Word r, Word Color) {
    const Byte c = Byte(Color);
    midpoint_octant(r, [&](int32_t dx, int32_t dy) {
        for (int32_t sx : {-1, 1})
            for (int32_t sy : {-1, 1}) {
                plot_clipped(x1 + sx * dx, y1 + sy * dy, c);
                plot_clipped(x1 + sx * dy, y1 + sy * dx, c);
            }
    });
}

void x_filled_circle(Integer x1, Integer y1, Word r, Word Color) {
    const Byte c = Byte(Color);
    // Half-width of each row offset; the octant walk visits every row offset
    // at least once, keeping the widest.
    std::vector<int32_t> half(size_t(r) + 1, -1);
    midpoint_octant(r, [&](int32_t dx, int32_t dy) {
        half[size_t(dy)] = std::max(half[size_t(dy)], dx);
        half[size_t(dx)] = std::max(half[size_t(dx)], dy);
    });
    for (int32_t dy = 0; dy <= int32_t(r); ++dy) {
        const int32_t h = half[size_t(dy)];
        span_clipped(x1 - h, x1 + h, y1 + dy, c);
        if (dy) span_clipped(x1 - h, x1 + h, y1 - dy, c);
    }
}
