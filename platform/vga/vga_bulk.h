// Bulk paths of the emulated VGA: what the drawing units do in loops (a
// planar bitmap's four plane passes, a run of latch copies, rows of fills, a
// row of single-plane pixel stores), done in one call.
//
// Each operation has the exact effect of the byte-by-byte sequence it names
// (its comment spells the sequence out): the same video memory, latches,
// registers, port-write count and bus time. The bus time is added once per
// call, which is the same total, since nothing between the steps of a
// sequence reads the clock. Offsets wrap at 64 KB exactly as single
// accesses do; runs are split where they wrap.
//
// The fast forms run only while the card takes plain writes (write mode 0,
// bit mask FFh, no set/reset, rotate or function; or the latch-copy settings
// for vga_latch_copy), the port-write log is off and the byte paths are not
// forced; otherwise the operation performs its byte sequence, so a port log
// still records every write.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// Makes every bulk operation take its byte-by-byte sequence (tests compare
// the two), or lets them take their fast forms again.
void vga_force_byte_paths(bool on);
bool vga_byte_paths_forced();

// One plane pass of a planar draw: the map mask for it, `count` source
// bytes per row from src (row r at src + r * src_stride), stored from video
// offset dst (row r at dst + r * dst_stride). No member initialisers: a
// draw fills its passes once per call, and zeroing them first costs more
// than a small draw's rows.
struct PlanePass {
    uint8_t map_mask;
    const uint8_t* src;
    uint16_t dst;
    int32_t count;  // 0 or less: the pass writes only its map mask
};
constexpr int PLANE_PASSES = 4;

// For k = 0..3: out SC_DATA := passes[k].map_mask (the caller has selected
// the map mask index), then `rows` runs of passes[k].count CPU writes; with
// SkipZero the 0 bytes are not written (nor charged).
template <bool SkipZero>
void vga_put_planes(const PlanePass (&passes)[PLANE_PASSES], uint32_t rows, uint32_t src_stride,
                    uint16_t dst_stride);

// vga_put_planes with the passes of a planar bitmap of w4 byte columns and
// `rows` rows drawn at pixel column x from offset line: pass k has map mask
// 1 shl ((x + k) mod 4), source planes + k * w4 * rows (rows w4 apart),
// destination line + (x + k) div 4 (mod 65536), and w4 bytes a row. One
// call for the common draw, with less to work out than the general form.
template <bool SkipZero>
void vga_put_bitmap(uint16_t line, uint16_t x, const uint8_t* planes, uint32_t w4, uint32_t rows,
                    uint16_t dst_stride);

// Whether a planar draw's byte sequence may be replaced by a fast form
// now: plain writes, the map mask selected, the port log off and the byte
// paths not forced.
bool vga_planar_fast();

// Plane bytes to store (plane k of offset o is plane byte 4 * o + k), in
// spans: span s covers `len` plane bytes from plane byte first + s.rel
// (modulo 256 K), and its values (and masks) follow those of the span
// before. A byte takes its value where its mask is FFh and is left where it
// is 00h; without masks (null), every non-zero value is taken and every 0
// left. Every len is a multiple of PLANE_SPAN_STEP (spans are padded with
// bytes that are left), so the kernels take whole vector steps; every span
// lies within [lo, hi).
struct PlaneByteSpan {
    int32_t rel;
    uint32_t len;
};
struct PlaneBytes {
    const PlaneByteSpan* spans;
    size_t count;
    const uint8_t* values;
    const uint8_t* masks;
    int32_t lo, hi;
};
constexpr uint32_t PLANE_SPAN_STEP = 16;

// The video memory a translated draw leaves (a compiled sprite's stores,
// worked out once): draw's plane bytes from plane byte `first` on, and the
// bus time of its `stores` byte writes. Only while vga_planar_fast(); the
// caller accounts for the draw's map-mask writes itself.
void vga_put_plane_bytes(uint32_t first, const PlaneBytes& draw, uint64_t stores);

// One row of a box: an edge byte under left_mask (0: none) at the row's
// offset, `whole` bytes under all four planes from whole_first on, an edge
// byte under right_mask (0: none) at right_at.
struct BoxRow {
    uint8_t left_mask = 0;
    uint16_t whole_first = 0;
    uint32_t whole = 0;
    uint8_t right_mask = 0;
    uint16_t right_at = 0;
};

// A box of `rows` such rows, row r at offset + r * stride, drawn column by
// column: for each part present, left to right, out word SC_INDEX := map
// mask index, the part's mask (0Fh for the whole bytes); then the part's
// CPU writes of value down all its rows.
void vga_fill_box(uint16_t offset, const BoxRow& row, uint32_t rows, uint16_t stride, uint8_t value);

// For i = 0..count-1: a CPU read of src + i (loading the latches), then a
// CPU write of dst + i. With bit mask 00h (or write mode 1) this copies all
// four planes under the map mask; forward, so an overlapping destination
// further on reads bytes already copied.
void vga_latch_copy(uint16_t src, uint16_t dst, uint32_t count);

// For r = 0..rows-1: `count` CPU writes of value from offset + r * stride
// (a rep stosb per row).
void vga_fill_rows(uint16_t offset, uint32_t count, uint32_t rows, uint16_t stride, uint8_t value);

// For i = 0..n-1, with xi = (x + i) mod 65536: out word SC_INDEX :=
// map mask index, 1 shl (xi mod 4); then a CPU write of px[i] at
// (line + xi div 4) mod 65536. The Mode X pixel writer, one row at a time.
void vga_modex_pixels(uint32_t line, uint16_t x, const uint8_t* px, size_t n);

}  // namespace pc
