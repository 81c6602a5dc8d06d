// Boxes and latch copies as byte runs: a partial first byte, whole bytes
// with map mask 0Fh, a partial last byte.
//
// Every routine leaves the sequencer index at the map mask.
#include "X_Box.h"

#include "Planor.h"
#include "platform/vga/vga_bulk.h"

using namespace pc;
using planar::ALL_PLANES;
using planar::BYTE_OF_X_SHIFT;
using planar::PLANE_OF_X;

namespace {

constexpr Byte BIT_MASK_LATCHES = 0x00;  // written bytes come wholly from the latches
constexpr Byte BIT_MASK_CPU = 0xFF;      // written bytes come from the CPU

// One row of a box or copy: bytes first .. first + steps.
struct RowRun {
    Byte left_mask, right_mask;
    int32_t steps;  // byte steps from the first to the last byte
};

// Masks and byte steps for x1 <= x < x2, with x1 < x2 (signed).
RowRun row_run(Word x1, Word x2) {
    RowRun r;
    r.left_mask = LEFT_MASKS[x1 & PLANE_OF_X];
    r.right_mask = RIGHT_MASKS[x2 & PLANE_OF_X];
    r.steps = (int32_t(Integer(x2)) - 1 - (int32_t(Integer(x1)) & ~int32_t(PLANE_OF_X))) >>
              BYTE_OF_X_SHIFT;
    if (r.steps == 0) r.left_mask = r.right_mask = Byte(r.left_mask & r.right_mask);
    return r;
}

// Whole-byte span of a run: the bytes that take map mask 0Fh, with partial
// edges left out. Edges whose mask is already 0Fh join the span.
struct WholeSpan {
    int32_t first, count;
    bool left_edge, right_edge;  // partial edges still to write
};

WholeSpan whole_span(const RowRun& r) {
    if (r.steps == 0) {
        const bool whole = r.left_mask == ALL_PLANES;
        return WholeSpan{0, whole ? 1 : 0, !whole, false};
    }
    WholeSpan s{1, r.steps - 1, true, true};
    if (r.left_mask == ALL_PLANES) {
        s.first = 0;
        ++s.count;
        s.left_edge = false;
    }
    if (r.right_mask == ALL_PLANES) {
        ++s.count;
        s.right_edge = false;
    }
    return s;
}

}  // namespace

void box(Word x1, Word y1, Word x2, Word y2, Word Color) {
    if (Integer(x2) <= Integer(x1) || Integer(y2) <= Integer(y1)) return;
    const Byte c = Byte(Color);
    const RowRun r = row_run(x1, x2);
    const WholeSpan s = whole_span(r);
    const Word rows = Word(Integer(y2) - Integer(y1));
    const Word off = planar::pixel_offset(x1, y1);
    // Column by column: one map-mask write per column instead of three per row.
    BoxRow row;
    if (s.left_edge) row.left_mask = r.left_mask;
    row.whole_first = Word(s.first);
    row.whole = uint32_t(s.count);
    if (s.right_edge) {
        row.right_mask = r.right_mask;
        row.right_at = Word(r.steps);
    }
    vga_fill_box(off, row, rows, BytesPerLine, c);
}

void Shadow_Box(Word x1, Word y1, Word x2, Word y2, Word C1, Word C2, Word C3) {
    box(x1, y1, x2, y2, C2);
    Line(x1, y1, x2, y1, C1);
    Line(x1, y1, x1, y2, C1);
    Line(Word(x1 + 1), y2, x2, y2, C3);
    Line(x2, Word(y1 + 1), x2, y2, C3);
}

void x_copy_box(Word sx1, Word sy1, Word sx2, Word sy2, Word dx, Word dy) {
    if (Integer(sx2) <= Integer(sx1) || Integer(sy2) <= Integer(sy1)) return;
    const Word stride = Word(VirtualWidth >> BYTE_OF_X_SHIFT);
    Word src = Word(sy1 * stride + (sx1 >> BYTE_OF_X_SHIFT));
    Word dst = Word(dy * stride + (dx >> BYTE_OF_X_SHIFT));
    const RowRun r = row_run(sx1, sx2);
    const WholeSpan s = whole_span(r);
    const Word rows = Word(Integer(sy2) - Integer(sy1));
    outw(GC_INDEX, Word(GC_BIT_MASK | (BIT_MASK_LATCHES << 8)));
    // Row by row, left to right: an overlapping destination further down or
    // to the right reads bytes already copied. The map mask is written only
    // when it changes, through the data port alone.
    int current_mask = -1;
    Word rows_done = 0;
    auto mask = [&](Byte m) {
        if (current_mask != m) outb(SC_DATA, m);
        current_mask = m;
    };
    if (!s.left_edge && !s.right_edge && s.first == 0 && s.count == stride) {
        // Whole lines: the rows join up into one run of latch copies.
        mask(ALL_PLANES);
        vga_latch_copy(src, dst, uint32_t(rows) * stride);
        rows_done = rows;
    }
    for (Word y = rows_done; y < rows; ++y) {
        if (s.left_edge) {
            mask(r.left_mask);
            vga_latch_copy(src, dst, 1);
        }
        if (s.count > 0) {
            mask(ALL_PLANES);
            vga_latch_copy(Word(src + s.first), Word(dst + s.first), uint32_t(s.count));
        }
        if (s.right_edge) {
            mask(r.right_mask);
            vga_latch_copy(Word(src + r.steps), Word(dst + r.steps), 1);
        }
        src = Word(src + stride);
        dst = Word(dst + stride);
    }
    outw(GC_INDEX, Word(GC_BIT_MASK | (BIT_MASK_CPU << 8)));
}
