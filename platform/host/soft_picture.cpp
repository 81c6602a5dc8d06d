#include "platform/host/soft_picture.h"

#include "platform/vga/plane_interleave.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PLANOR_SOFT_AVX2 1
#else
#define PLANOR_SOFT_AVX2 0
#endif

namespace pc {

namespace {
constexpr int WEIGHT_ONE = 256;
constexpr int BYTES_PER_RGB = 3;
constexpr size_t PACK_SLACK = 8;  // packed pixels after a row's last, for eight-pixel loads

uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Mixes two packed pixels channel by channel, b weighing w of 256.
uint32_t mix(uint32_t p, uint32_t q, int w) {
    const uint32_t iw = uint32_t(WEIGHT_ONE - w), uw = uint32_t(w);
    const uint32_t rb = ((p & 0xFF00FF) * iw + (q & 0xFF00FF) * uw + 0x800080) >> 8;
    const uint32_t g = ((p & 0x00FF00) * iw + (q & 0x00FF00) * uw + 0x008000) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

// out[x] := mix(a[x], b[x], w) for x < n. The same sum channel by channel
// in 16-bit lanes: (p * (256 - w) + q * w + 128) >> 8 never passes 65535.
void mix_rows(uint32_t* out, const uint32_t* a, const uint32_t* b, int w, size_t n) {
    size_t x = 0;
#if defined(__SSE2__)
    constexpr size_t PIXELS_A_STEP = 4;
    const __m128i iw = _mm_set1_epi16(int16_t(WEIGHT_ONE - w)), uw = _mm_set1_epi16(int16_t(w));
    const __m128i half = _mm_set1_epi16(WEIGHT_ONE / 2), zero = _mm_setzero_si128();
    auto lanes = [&](__m128i p, __m128i q) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p, iw), _mm_mullo_epi16(q, uw)), half), 8);
    };
    for (; x + PIXELS_A_STEP <= n; x += PIXELS_A_STEP) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i lo = lanes(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero));
        const __m128i hi = lanes(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) out[x] = mix(a[x], b[x], w);
}

// line[x] := mix(px[a[x]], px[b[x]], w[x]) for x < n (a weight of 0 gives
// px[a[x]] itself).
void scale_taps(uint32_t* line, const uint32_t* px, const int32_t* a, const int32_t* b, const int32_t* w,
                size_t n, size_t from) {
    for (size_t x = from; x < n; ++x) line[x] = w[x] == 0 ? px[a[x]] : mix(px[a[x]], px[b[x]], w[x]);
}

#if PLANOR_SOFT_AVX2
#define PLANOR_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

// A weight in both 16-bit halves of each 32-bit lane.
PLANOR_AVX2_HELPER __m256i weight_pairs(__m256i w) { return _mm256_or_si256(w, _mm256_slli_epi32(w, 16)); }

// (p * iw + q * uw + 128) >> 8 in 16-bit lanes.
PLANOR_AVX2_HELPER __m256i mix_lanes(__m256i p, __m256i q, __m256i iw, __m256i uw) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(p, iw), _mm256_mullo_epi16(q, uw));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(WEIGHT_ONE / 2)), 8);
}

// A frame row of n RGB pixels packed, eight pixels (24 bytes) a step: each
// 16-byte half of a load holds four pixels, which a byte shuffle spreads.
__attribute__((target("avx2"))) void pack_row_wide(uint32_t* out, const uint8_t* rgb, size_t n) {
    constexpr size_t PIXELS_A_STEP = 8, BYTES_A_STEP = PIXELS_A_STEP * BYTES_PER_RGB;
    constexpr int8_t NONE = -1;  // a shuffle index with the high bit set gives 0
    // Lane 0 takes bytes 0..11, lane 1 bytes 12..23, as (B, G, R, 0) words.
    const __m256i spread = _mm256_setr_epi8(2, 1, 0, NONE, 5, 4, 3, NONE, 8, 7, 6, NONE, 11, 10, 9, NONE,  //
                                            2, 1, 0, NONE, 5, 4, 3, NONE, 8, 7, 6, NONE, 11, 10, 9, NONE);
    size_t x = 0;
    // Each step loads 16 bytes at 0 and at 12: the last full step must still have 28 bytes to read.
    for (; (x + PIXELS_A_STEP) * BYTES_PER_RGB + 4 <= n * BYTES_PER_RGB; x += PIXELS_A_STEP) {
        const uint8_t* p = rgb + x * BYTES_PER_RGB;
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + BYTES_A_STEP / 2)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(v, spread));
    }
    for (; x < n; ++x) out[x] = pack(rgb[x * BYTES_PER_RGB], rgb[x * BYTES_PER_RGB + 1], rgb[x * BYTES_PER_RGB + 2]);
}

// Pixels before out's first 64-byte boundary (out is 4-byte aligned), at
// most n: the widest kernels store the rest whole lines at a time, past
// the cache. The window's surface is read next by the display server, not
// by us, so its lines need not be fetched before they are written over.
constexpr size_t LINE_BYTES = 64;
size_t pixels_to_line(const uint32_t* out, size_t n) {
    const size_t off = reinterpret_cast<uintptr_t>(out) % LINE_BYTES;
    return std::min(n, off == 0 ? 0 : (LINE_BYTES - off) / sizeof(uint32_t));
}

// out[x] := src[x] for x < n, the whole lines past the cache.
__attribute__((target("avx512f"))) void copy_row_widest(uint32_t* out, const uint32_t* src, size_t n) {
    constexpr size_t PIXELS_A_STEP = LINE_BYTES / sizeof(uint32_t);
    size_t x = pixels_to_line(out, n);
    std::memcpy(out, src, x * sizeof(uint32_t));
    for (; x + PIXELS_A_STEP <= n; x += PIXELS_A_STEP) _mm512_stream_si512(reinterpret_cast<__m512i*>(out + x), _mm512_loadu_si512(src + x));
    std::memcpy(out + x, src + x, (n - x) * sizeof(uint32_t));
}

// mix_rows sixteen pixels a step, the whole lines past the cache.
__attribute__((target("avx512f,avx512bw"))) void mix_rows_widest(uint32_t* out, const uint32_t* a, const uint32_t* b,
                                                                int w, size_t n) {
    constexpr size_t PIXELS_A_STEP = 16;
    const __m512i iw = _mm512_set1_epi16(int16_t(WEIGHT_ONE - w)), uw = _mm512_set1_epi16(int16_t(w));
    const __m512i half = _mm512_set1_epi16(WEIGHT_ONE / 2), zero = _mm512_setzero_si512();
    size_t x = 0;
    for (const size_t head = pixels_to_line(out, n); x < head; ++x) out[x] = mix(a[x], b[x], w);
    for (; x + PIXELS_A_STEP <= n; x += PIXELS_A_STEP) {
        const __m512i p = _mm512_loadu_si512(a + x), q = _mm512_loadu_si512(b + x);
        const __m512i lo = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(p, zero), iw),
                                              _mm512_mullo_epi16(_mm512_unpacklo_epi8(q, zero), uw)),
                             half),
            8);
        const __m512i hi = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(p, zero), iw),
                                              _mm512_mullo_epi16(_mm512_unpackhi_epi8(q, zero), uw)),
                             half),
            8);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out + x), _mm512_packus_epi16(lo, hi));
    }
    for (; x < n; ++x) out[x] = mix(a[x], b[x], w);
}

// mix_rows eight pixels a step.
__attribute__((target("avx2"))) void mix_rows_wide(uint32_t* out, const uint32_t* a, const uint32_t* b, int w,
                                                   size_t n) {
    constexpr size_t PIXELS_A_STEP = 8;
    const __m256i iw = _mm256_set1_epi16(int16_t(WEIGHT_ONE - w)), uw = _mm256_set1_epi16(int16_t(w));
    const __m256i zero = _mm256_setzero_si256();
    size_t x = 0;
    for (; x + PIXELS_A_STEP <= n; x += PIXELS_A_STEP) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        const __m256i lo = mix_lanes(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero), iw, uw);
        const __m256i hi = mix_lanes(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero), iw, uw);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    for (; x < n; ++x) out[x] = mix(a[x], b[x], w);
}

// scale_taps eight pixels a step: each lane mixed by its own weight in
// 16-bit lanes as mix_rows does. When upscaling, the eight pixels' taps lie
// within eight frame pixels from the first one's, which one load and a
// lane permute fetch; else they are gathered. px has PACK_SLACK pixels
// after its last.
__attribute__((target("avx2"))) void scale_taps_wide(uint32_t* line, const uint32_t* px, const int32_t* a,
                                                     const int32_t* b, const int32_t* w, size_t n) {
    constexpr size_t PIXELS_A_STEP = 8;
    const __m256i one = _mm256_set1_epi32(WEIGHT_ONE), zero = _mm256_setzero_si256();
    const int* table = reinterpret_cast<const int*>(px);
    size_t x = 0;
    for (; x + PIXELS_A_STEP <= n; x += PIXELS_A_STEP) {
        const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + x));
        const int32_t first = a[x];
        __m256i p, q;
        if (b[x + PIXELS_A_STEP - 1] - first < int32_t(PIXELS_A_STEP) && a[x + PIXELS_A_STEP - 1] >= first) {
            const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + first));
            const __m256i base = _mm256_set1_epi32(first);
            p = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(ia, base));
            q = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(ib, base));
        } else {
            p = _mm256_i32gather_epi32(table, ia, sizeof(uint32_t));
            q = _mm256_i32gather_epi32(table, ib, sizeof(uint32_t));
        }
        if (_mm256_testz_si256(wb, wb)) {  // eight nearest pixels (the most common step): no mixing
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x), p);
            continue;
        }
        const __m256i uw = weight_pairs(wb), iw = weight_pairs(_mm256_sub_epi32(one, wb));
        const __m256i lo = mix_lanes(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero),
                                     _mm256_unpacklo_epi32(iw, iw), _mm256_unpacklo_epi32(uw, uw));
        const __m256i hi = mix_lanes(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero),
                                     _mm256_unpackhi_epi32(iw, iw), _mm256_unpackhi_epi32(uw, uw));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x), _mm256_packus_epi16(lo, hi));
    }
    scale_taps(line, px, a, b, w, n, x);
}

// The wide forms run where the CPU has them, unless tests hold the kernels narrower.
bool wide() { return kernel_width() >= KernelWidth::avx2; }
#endif
}  // namespace

namespace {
// Bytes [0, n) of a and b: the first index at which they differ, or n. Eight
// bytes are compared at a time; on a little-endian machine the lowest set
// bit of their difference lies in the first differing byte.
static_assert(std::endian::native == std::endian::little, "the word compares read bytes in memory order");
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
        uint64_t p, q;
        std::memcpy(&p, a + i, sizeof p);
        std::memcpy(&q, b + i, sizeof q);
        if (p != q) return i + size_t(std::countr_zero(p ^ q)) / 8;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}

// The last index below n at which a and b differ; they differ somewhere.
size_t last_difference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = n;
    for (; i >= sizeof(uint64_t); i -= sizeof(uint64_t)) {
        uint64_t p, q;
        std::memcpy(&p, a + i - sizeof p, sizeof p);
        std::memcpy(&q, b + i - sizeof q, sizeof q);
        if (p != q) return i - 1 - size_t(std::countl_zero(p ^ q)) / 8;
    }
    while (i > 0 && a[i - 1] == b[i - 1]) --i;
    return i - 1;
}
}  // namespace

ColumnSpan changed_columns(const uint8_t* now, const uint8_t* shown, int w) {
    const size_t n = size_t(std::max(w, 0)) * BYTES_PER_RGB;
    const size_t lo = first_difference(now, shown, n);
    if (lo == n) return {};
    return ColumnSpan{int(lo / BYTES_PER_RGB), int(last_difference(now, shown, n) / BYTES_PER_RGB)};
}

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
    col_a_.resize(cols_.size());
    col_b_.resize(cols_.size());
    col_w_.resize(cols_.size());
    for (size_t x = 0; x < cols_.size(); ++x) {
        col_a_[x] = cols_[x].a;
        col_b_[x] = cols_[x].b;
        col_w_[x] = cols_[x].w;
    }
    // Taps grow with the output column, so the columns showing a frame
    // column form one span: from the first whose b reaches it to the last
    // whose a does.
    const int fw = std::max(frame_w, 0), ow = int(cols_.size());
    out_from_.assign(size_t(fw), ow);
    out_end_.assign(size_t(fw), 0);
    for (int f = 0, x = 0; f < fw; ++f) {
        while (x < ow && cols_[size_t(x)].b < f) ++x;
        out_from_[size_t(f)] = x;
    }
    for (int f = fw - 1, x = ow; f >= 0; --f) {
        while (x > 0 && cols_[size_t(x - 1)].a > f) --x;
        out_end_[size_t(f)] = x;
    }
    packed_.assign(size_t(fw) + PACK_SLACK, 0);
    pixels_.assign(size_t(window_.w) * size_t(window_.h), 0);
    for (ScaledLine* line : {&line_a_, &line_b_}) {
        line->px.assign(size_t(picture.w), 0);
        line->row = -1;
    }
}

ColumnSpan SoftPicture::output_columns(ColumnSpan c) const {
    if (c.empty()) return {};
    return ColumnSpan{out_from_[size_t(c.from)], out_end_[size_t(c.to)] - 1};
}

// Output columns [from, end) of frame row frame_row, scaled into line.
void SoftPicture::scale_line(const uint8_t* rgb, int frame_row, ScaledLine& line, int from, int end) {
    line.row = frame_row;
    line.from = from;
    line.end = end;
    if (from >= end) return;
    // The frame pixels those columns take, packed once: most of them are
    // shown several times.
    const int c0 = cols_[size_t(from)].a, c1 = cols_[size_t(end - 1)].b;
    const size_t count = size_t(c1 - c0 + 1);
    const uint8_t* row = rgb + (size_t(frame_row) * size_t(frame_w_) + size_t(c0)) * BYTES_PER_RGB;
    uint32_t* packed = packed_.data() + c0;
#if PLANOR_SOFT_AVX2
    if (wide()) {
        pack_row_wide(packed, row, count);
    } else
#endif
    {
        for (size_t i = 0; i < count; ++i, row += BYTES_PER_RGB) packed[i] = pack(row[0], row[1], row[2]);
    }
    const size_t n = size_t(end - from);
#if PLANOR_SOFT_AVX2
    if (wide()) {
        scale_taps_wide(line.px.data() + from, packed_.data(), col_a_.data() + from, col_b_.data() + from,
                        col_w_.data() + from, n);
        return;
    }
#endif
    scale_taps(line.px.data() + from, packed_.data(), col_a_.data() + from, col_b_.data() + from,
               col_w_.data() + from, n, 0);
}

// Makes line hold frame row frame_row in at least columns [from, end).
void SoftPicture::ensure_line(const uint8_t* rgb, int frame_row, ScaledLine& line, int from, int end) {
    if (line.row == frame_row && line.from <= from && end <= line.end) return;
    if (line.row == frame_row && line.from < line.end) {  // widen what is there
        from = std::min(from, line.from);
        end = std::max(end, line.end);
    }
    scale_line(rgb, frame_row, line, from, end);
}

DrawnArea SoftPicture::draw_rows(const uint8_t* rgb, int first, int last, const ColumnSpan* changed) {
    return draw_rows(rgb, first, last, PixelTarget{pixels_.data(), size_t(window_.w)}, changed);
}

DrawnArea SoftPicture::draw_rows(const uint8_t* rgb, int first, int last, PixelTarget target,
                                 const ColumnSpan* changed) {
    const int given = first;
    first = std::max(first, 0);
    last = std::min(last, frame_h_ - 1);
    if (rows_.empty() || cols_.empty() || first > last) return {};
    // The frame columns of row r that changed.
    auto columns_of = [&](int r) {
        if (r < first || r > last) return ColumnSpan{};
        return changed ? changed[r - given] : ColumnSpan{0, frame_w_ - 1};
    };
    // Taps grow with the output row, so the rows reached form one span.
    int y0 = 0;
    while (y0 < int(rows_.size()) && rows_[size_t(y0)].b < first) ++y0;
    int y1 = y0;
    while (y1 < int(rows_.size()) && rows_[size_t(y1)].a <= last) ++y1;
    line_a_.row = line_b_.row = -1;  // the frame's rows may have changed since
    DrawnArea drawn{INT_MAX, 0, INT_MAX, 0};
    for (int y = y0; y < y1; ++y) {
        const AxisTap& t = rows_[size_t(y)];
        ColumnSpan c = columns_of(t.a);
        if (t.w != 0) {
            const ColumnSpan cb = columns_of(t.b);
            if (c.empty()) c = cb;
            else if (!cb.empty()) c = ColumnSpan{std::min(c.from, cb.from), std::max(c.to, cb.to)};
        }
        const ColumnSpan x = output_columns(c);
        if (x.empty()) continue;
        const int from = x.from, end = x.to + 1;
        drawn = DrawnArea{std::min(drawn.first, y), y + 1, std::min(drawn.left, from), std::max(drawn.right, end)};
        if (line_a_.row != t.a && line_b_.row == t.a) std::swap(line_a_, line_b_);
        ensure_line(rgb, t.a, line_a_, from, end);
        uint32_t* out = target.pixels + size_t(picture_.y + y) * target.pitch + size_t(picture_.x + from);
        const uint32_t* a = line_a_.px.data() + from;
        const size_t n = size_t(end - from);
        if (t.w == 0) {
#if PLANOR_SOFT_AVX2
            if (kernel_width() == KernelWidth::avx512) {
                copy_row_widest(out, a, n);
                continue;
            }
#endif
            std::memcpy(out, a, n * sizeof(uint32_t));
            continue;
        }
        ensure_line(rgb, t.b, line_b_, from, end);
        const uint32_t* b = line_b_.px.data() + from;
#if PLANOR_SOFT_AVX2
        if (kernel_width() == KernelWidth::avx512) {
            mix_rows_widest(out, a, b, t.w, n);
            continue;
        }
        if (wide()) {
            mix_rows_wide(out, a, b, t.w, n);
            continue;
        }
#endif
        mix_rows(out, a, b, t.w, n);
    }
#if PLANOR_SOFT_AVX2
    if (kernel_width() == KernelWidth::avx512) _mm_sfence();  // the lines stored past the cache are out
#endif
    if (drawn.first == INT_MAX) return {};
    return DrawnArea{picture_.y + drawn.first, picture_.y + drawn.end, picture_.x + drawn.left,
                     picture_.x + drawn.right};
}

}  // namespace pc
