// The window's picture drawn on the CPU, for windows whose renderer would be
// a software one anyway: there a smooth scale of the whole window for every
// frame costs far more than redrawing the pixels that changed.
//
// The look is the renderer path's (see window_fit.h): sharp scaling is
// nearest-neighbour by the whole factors of sharp_prescale() followed by one
// linear step to the picture rectangle (texel centres, edges clamped);
// integer scaling is nearest-neighbour only. Each output pixel therefore
// depends on at most two frame columns and two frame rows, which are worked
// out once per layout.
//
// Invariant: after layout() the buffer is black outside the picture and
// draw_rows() keeps every output pixel that depends on a frame pixel it is
// given up to date; pixels it does not touch keep their values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/window_fit.h"

namespace pc {

// Window pixels to draw into: `pitch` pixels from one row to the next.
struct PixelTarget {
    uint32_t* pixels = nullptr;
    size_t pitch = 0;
};

// Output rows [first, end) and columns [left, right) of the window, empty
// when first >= end.
struct DrawnArea {
    int first = 0;
    int end = 0;
    int left = 0;
    int right = 0;
};

// Frame columns [from, to] of one frame row, empty when from > to.
struct ColumnSpan {
    int from = 0;
    int to = -1;
    bool empty() const { return from > to; }
};

// The columns of a row of w RGB pixels in which now differs from shown
// (from the first differing pixel to the last), empty when they are equal.
ColumnSpan changed_columns(const uint8_t* now, const uint8_t* shown, int w);

// The taps of one axis: n frame pixels shown over len output pixels, drawn
// first by the whole factor f (sharp) or by nearest-neighbour only.
// Exposed for tests.
// One output coordinate: frame pixels a and b, b weighing w of 256.
struct AxisTap {
    int a = 0, b = 0, w = 0;
};
std::vector<AxisTap> axis_taps(int n, int len, int f, bool smooth);

class SoftPicture {
public:
    // Window size, picture rectangle inside it, frame size and scaling: the
    // whole buffer is cleared and the next draw_rows() should cover all rows.
    void layout(DisplaySize window, PictureRect picture, int frame_w, int frame_h, ScaleMode mode);
    // Recomputes the output pixels that frame rows [first, last] reach, from
    // the frame's packed RGB (frame_w * 3 bytes a row); returns the area
    // drawn. With changed, only the columns changed[row - first] of each of
    // those rows count (a star that moved redraws a few pixels, not rows).
    DrawnArea draw_rows(const uint8_t* rgb, int first, int last, const ColumnSpan* changed = nullptr);
    // The same into another window-sized buffer (the window's own surface,
    // which then needs no copy), whose border the caller keeps black.
    DrawnArea draw_rows(const uint8_t* rgb, int first, int last, PixelTarget out,
                        const ColumnSpan* changed = nullptr);
    // The window's pixels, 4 bytes each (B, G, R, unused), width() a row.
    const uint32_t* pixels() const { return pixels_.data(); }
    int width() const { return window_.w; }
    int height() const { return window_.h; }

private:
    DisplaySize window_{};
    PictureRect picture_{};
    int frame_w_ = 0, frame_h_ = 0;
    std::vector<AxisTap> cols_, rows_;
    // The column taps by field, for the scaling loop.
    std::vector<int32_t> col_a_, col_b_, col_w_;
    // Per frame column f: the output columns that show it lie in
    // [out_from_[f], out_end_[f]).
    std::vector<int> out_from_, out_end_;
    std::vector<uint32_t> packed_;  // one frame row as packed pixels
    std::vector<uint32_t> pixels_;
    // A horizontally scaled frame row, valid in output columns [from, end).
    struct ScaledLine {
        std::vector<uint32_t> px;
        int row = -1;
        int from = 0, end = 0;
    };
    ScaledLine line_a_, line_b_;

    void scale_line(const uint8_t* rgb, int frame_row, ScaledLine& line, int from, int end);
    void ensure_line(const uint8_t* rgb, int frame_row, ScaledLine& line, int from, int end);
    ColumnSpan output_columns(ColumnSpan frame_columns) const;
};


}  // namespace pc
