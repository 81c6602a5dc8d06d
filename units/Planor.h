// The Mode X core: the mode table and mode setting, pages and scrolling,
// pixels, raw video-memory fills and the outline primitives.
//
// Invariants:
// - Every routine leaves the sequencer index at the map mask (02h); some
//   routines elsewhere write only the sequencer data port and rely on it.
//   GetPixel and x_select_plane also leave the graphics-controller index at
//   the read map (04h).
// - Pixel (x, y) of the active page lies in plane x mod 4 at offset
//   ScreenOfs + y * BytesPerLine + x div 4, modulo 65536. Nothing here clips.
// - x_fill_lines and x_clear_vram work on absolute offsets; everything else
//   adds ScreenOfs.
#pragma once
#include "X_Const.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"

// Value x_set_mode returns for a mode it refuses.
constexpr Word MODE_REFUSED = 0xFFFF;
// Highest mode number of the table.
constexpr Byte MAX_XMODE = 13;

// Sets mode `mode` with a virtual screen `Screen_Width` pixels wide. Returns
// BytesPerLine * GetMaxY (16-bit), or MODE_REFUSED for a mode above 13.
Word x_set_mode(Word mode, Word Screen_Width);
// Sets the virtual width (at least the visible width, rounded down to a
// multiple of 8) and derives the geometry from it.
void x_set_logical_width(Word Screen_Width);
// Back to 80 x 25 text through the BIOS; no state variable changes.
void x_text_mode();
// Highest valid mode number.
Byte x_max_mode();
// Visible size of a mode from the table, without touching the card. A mode
// above 13 gives 0 x 0.
void x_get_mode_size(Word mode, Word& Width, Word& Height);
// Sets the clip window from two corners in any order; x bounds become byte
// columns.
void x_set_clip_rect(Integer x1, Integer y1, Integer x2, Integer y2);

// Makes (x, y) of video memory the origin of all drawing, kept so that a
// whole visible screen stays inside the virtual screen.
void x_set_activ_start_addr(Word x, Word y);
// Shows the virtual screen from (x, y); returns at the start of the next
// vertical retrace, when the new start is in use.
void x_set_visible_start_addr(Word x, Word y);

// Planar helpers shared by the drawing units.
namespace planar {
constexpr Byte ALL_PLANES = 0x0F;
constexpr int PIXELS_PER_BYTE = 4;
constexpr Word PLANE_OF_X = 3;      // x & PLANE_OF_X is the plane
constexpr int BYTE_OF_X_SHIFT = 2;  // x >> BYTE_OF_X_SHIFT is the byte column

// Selects the map mask index and writes `mask` to it.
inline void set_map_mask(Byte mask) { pc::outw(pc::SC_INDEX, Word(pc::SC_MAP_MASK | (mask << 8))); }
// Offset of pixel (x, y) of the active page.
inline Word pixel_offset(Word x, Word y) {
    return Word(ScreenOfs + y * BytesPerLine + (x >> BYTE_OF_X_SHIFT));
}
}  // namespace planar

// One pixel on the active page: one port write and one memory write.
inline void PutPixel(Word x, Word y, Byte Color) {
    planar::set_map_mask(Byte(1u << (x & planar::PLANE_OF_X)));
    pc::vga_write(planar::pixel_offset(x, y), Color);
}
// One pixel of the active page.
Byte GetPixel(Word x, Word y);
// Plane p mod 4 becomes the only plane written and the plane read.
void x_select_plane(Word p);
// Offsets 0 to 65534 of all four planes become colour 0.
void x_clear_vram();
// Rows y1 to y2 - 1 of video memory, counted from offset 0, all planes,
// become Color. Nothing is filled unless y1 < y2.
void x_fill_lines(Word y1, Word y2, Byte Color);

// A line with both endpoints included; the pixel set does not depend on the
// order of the endpoints.
void Line(Word x1, Word y1, Word x2, Word y2, Word Color);
// Outline of the rectangle with corners (x1, y1) and (x2, y2), included.
void rectangle(Word x1, Word y1, Word x2, Word y2, Word Color);
// Sets the current position of LineTo.
void MoveTo(Integer x, Integer y);
// Line from the current position to (x, y), which becomes the current
// position. Coordinates must not be negative.
void LineTo(Integer x, Integer y, Integer Color);
// Outline of a triangle: the three Lines 1-2, 2-3, 3-1.
void triangle(Word x1, Word y1, Word x2, Word y2, Word x3, Word y3, Word Color);
// Circle outline of radius r around (x1, y1), by the midpoint rule: the
// pixels nearest to the true circle, one per step along the faster-moving
// axis of each octant. r = 0 is a single pixel. Pixels outside the virtual
// screen are skipped.
void x_circle(Integer x1, Integer y1, Word r, Word Color);
// Filled disk: the outline of x_circle and every pixel between its left and
// right edge on each row. Pixels outside the virtual screen are skipped.
void x_filled_circle(Integer x1, Integer y1, Word r, Word Color);
