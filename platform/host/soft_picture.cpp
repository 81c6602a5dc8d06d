/*
 * Scales a packed RGB frame into a window-sized buffer of 32-bit pixels on the CPU. layout() must
 * come first: it sizes the buffers and works out, for each output column and row, which frame
 * pixels feed it. draw_rows() then finds the output rows that the changed frame rows reach, has
 * scale_line() stretch the needed frame rows sideways, and blends two such lines for each output
 * row that falls between them.
 */
#include "platform/host/soft_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc {

namespace {
constexpr int WEIGHT_ONE = 256;
constexpr int BYTES_PER_RGB = 3;

uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Mixes two packed pixels channel by channel, b weighing w of 256.
uint32_t mix(uint32_t p, uint32_t q, int w) {
    const uint32_t iw = uint32_t(WEIGHT_ONE - w), uw = uint32_t(w);
    // Red and blue share one multiply: the weights add up to 256, so a channel reaches at most 255
    // * 256 + 128 = 65408 and cannot carry into its neighbour. The added 0x80 per channel rounds
    // to nearest.
    const uint32_t rb = ((p & 0xFF00FF) * iw + (q & 0xFF00FF) * uw + 0x800080) >> 8;
    const uint32_t g = ((p & 0x00FF00) * iw + (q & 0x00FF00) * uw + 0x008000) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}
}  // namespace

std::vector<AxisTap> axis_taps(int n, int len, int f, bool smooth) {
    std::vector<AxisTap> taps(size_t(std::max(len, 0)));
    if (n <= 0 || len <= 0) return taps;
    f = std::max(f, 1);
    const int m = n * f;  // the whole-factor step's size
    for (int x = 0; x < len; ++x) {
        AxisTap& t = taps[size_t(x)];
        // When the whole-factor step already has the output's size there is nothing left to
        // smooth.
        if (!smooth || m == len) {
            // Nearest: the step's pixel whose span holds this pixel's centre.
            const int i = std::min(int((int64_t(2 * x + 1) * m) / (2 * int64_t(len))), m - 1);
            t.a = t.b = i / f;
            continue;
        }
        // Linear between the two step pixels around this pixel's centre.
        const double u = std::clamp((x + 0.5) * m / len - 0.5, 0.0, double(m - 1));
        const int i0 = int(std::floor(u));
        const int i1 = std::min(i0 + 1, m - 1);
        t.a = i0 / f;
        t.b = i1 / f;
        // Both step pixels often lie in one frame pixel, and then no mixing is needed. With n = 2,
        // f = 2, len = 5, x = 1 gives u = 0.7 and frame pixel 0 alone; x = 2 gives u = 1.5, so
        // pixels 0 and 1 with w = 128.
        t.w = t.a == t.b ? 0 : int(std::lround((u - i0) * WEIGHT_ONE));
    }
    return taps;
}

void SoftPicture::layout(DisplaySize window, PictureRect picture, int frame_w, int frame_h, ScaleMode mode) {
    window_ = DisplaySize{std::max(window.w, 0), std::max(window.h, 0)};
    // The picture is kept inside the window.
    picture.x = std::clamp(picture.x, 0, window_.w);
    // The position is clamped before the size, whose limit depends on it.
    picture.y = std::clamp(picture.y, 0, window_.h);
    picture.w = std::clamp(picture.w, 0, window_.w - picture.x);
    picture.h = std::clamp(picture.h, 0, window_.h - picture.y);
    picture_ = picture;
    frame_w_ = frame_w;
    frame_h_ = frame_h;
    const bool smooth = mode == ScaleMode::Sharp;
    const Factors f = sharp_prescale(frame_w, frame_h, picture);
    cols_ = axis_taps(frame_w, picture.w, smooth ? f.x : 1, smooth);
    rows_ = axis_taps(frame_h, picture.h, smooth ? f.y : 1, smooth);
    pixels_.assign(size_t(window_.w) * size_t(window_.h), 0);
    line_a_.assign(size_t(picture.w), 0);
    line_b_.assign(size_t(picture.w), 0);
    line_a_row_ = line_b_row_ = -1;
}

void SoftPicture::scale_line(const uint8_t* rgb, int frame_row, std::vector<uint32_t>& line) {
    const uint8_t* row = rgb + size_t(frame_row) * size_t(frame_w_) * BYTES_PER_RGB;
    for (size_t x = 0; x < cols_.size(); ++x) {
        const AxisTap& t = cols_[x];
        const uint8_t* p = row + t.a * BYTES_PER_RGB;
        const uint32_t pa = pack(p[0], p[1], p[2]);
        if (t.w == 0) {
            line[x] = pa;
            continue;
        }
        const uint8_t* q = row + t.b * BYTES_PER_RGB;
        line[x] = mix(pa, pack(q[0], q[1], q[2]), t.w);
    }
}

// rgb points at the whole frame, not at row first, because scale_line() offsets by the frame row.
RowSpan SoftPicture::draw_rows(const uint8_t* rgb, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, frame_h_ - 1);
    if (rows_.empty() || cols_.empty() || first > last) return {};
    // Taps grow with the output row, so the rows reached form one span.
    int y0 = 0;
    while (y0 < int(rows_.size()) && rows_[size_t(y0)].b < first) ++y0;
    int y1 = y0;
    while (y1 < int(rows_.size()) && rows_[size_t(y1)].a <= last) ++y1;
    line_a_row_ = line_b_row_ = -1;  // the frame's rows may have changed since
    for (int y = y0; y < y1; ++y) {
        const AxisTap& t = rows_[size_t(y)];
        // Going down, one row's b is often the next row's a: after taps 0/1, taps 1/2 swap the
        // lines and scale only frame row 2. The row numbers must be swapped along with the lines.
        if (line_a_row_ != t.a) {
            if (line_b_row_ == t.a) {
                std::swap(line_a_, line_b_);
                std::swap(line_a_row_, line_b_row_);
            } else {
                scale_line(rgb, t.a, line_a_);
                line_a_row_ = t.a;
            }
        }
        uint32_t* out = &pixels_[size_t(picture_.y + y) * size_t(window_.w) + size_t(picture_.x)];
        if (t.w == 0) {
            std::memcpy(out, line_a_.data(), line_a_.size() * sizeof(uint32_t));
            continue;
        }
        if (line_b_row_ != t.b) {
            scale_line(rgb, t.b, line_b_);
            line_b_row_ = t.b;
        }
        for (size_t x = 0; x < line_a_.size(); ++x) out[x] = mix(line_a_[x], line_b_[x], t.w);
    }
    return RowSpan{picture_.y + y0, picture_.y + y1};
}

}  // namespace pc
