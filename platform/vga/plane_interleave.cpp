// The interleave kernel of planar draws (see plane_interleave.h).
//
// Invariants: a row of n bytes takes steps of s lane bytes (16, 8 or 4,
// the widest that fits in n div 4, the bytes lane 3 holds): at 0, s, 2s,
// ... and a last one that ends at lane byte n div 4, overlapping the one
// before when s does not divide it (it stores the same bytes again, which
// are counted once). So no load reaches past a lane's bytes; the last
// n mod 4 bytes go one by one, so no store reaches past the row.
#include "platform/vga/plane_interleave.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define PLANOR_KERNEL [[gnu::always_inline]] inline

namespace pc {

namespace {

constexpr uint32_t LANES = INTERLEAVE_LANES;

// The four lanes of one row.
struct Lanes {
    const uint8_t *a, *b, *c, *d;
};

// out[j] := v unless SkipZero and v is 0; returns the bytes written.
template <bool SkipZero>
PLANOR_KERNEL uint32_t put(uint8_t* out, uint32_t j, uint8_t v) {
    if (SkipZero && v == 0) return 0;
    out[j] = v;
    return 1;
}

// The first `bytes` (0..3) output bytes of lane byte i; returns the bytes written.
template <bool SkipZero>
PLANOR_KERNEL uint32_t tail(uint8_t* out, Lanes l, uint32_t i, uint32_t bytes) {
    uint32_t written = 0;
    if (bytes > 0) written += put<SkipZero>(out, LANES * i, l.a[i]);
    if (bytes > 1) written += put<SkipZero>(out, LANES * i + 1, l.b[i]);
    if (bytes > 2) written += put<SkipZero>(out, LANES * i + 2, l.c[i]);
    return written;
}

// A row of fewer than 16 bytes (or any row without vector steps), byte by byte.
template <bool SkipZero>
PLANOR_KERNEL uint32_t bytewise_row(uint8_t* out, Lanes l, uint32_t n) {
    uint32_t written = 0;
    uint32_t i = 0;
    for (; LANES * (i + 1) <= n; ++i) {
        written += put<SkipZero>(out, LANES * i, l.a[i]) + put<SkipZero>(out, LANES * i + 1, l.b[i]) +
                   put<SkipZero>(out, LANES * i + 2, l.c[i]) + put<SkipZero>(out, LANES * i + 3, l.d[i]);
    }
    return written + tail<SkipZero>(out, l, i, n % LANES);
}

#if defined(__SSE2__)
constexpr uint32_t WIDE = 16;    // lane bytes per step: one 16-byte load each, 64 bytes out
constexpr uint32_t HALF = 8;     // one 8-byte load each, 32 bytes out
constexpr uint32_t QUARTER = 4;  // one 4-byte load each, 16 bytes out
constexpr uint32_t VECTOR_BYTES = 16;

// Bits set in a 64-bit word, without relying on a popcount instruction.
PLANOR_KERNEL uint32_t bits_set(uint64_t m) {
    m = m - ((m >> 1) & 0x5555555555555555ull);
    m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return uint32_t((m * 0x0101010101010101ull) >> 56);
}

// Stores v at out; with SkipZero its 0 bytes keep out's. Returns the mask
// of the bytes kept.
template <bool SkipZero>
PLANOR_KERNEL uint64_t store(uint8_t* out, __m128i v) {
    __m128i* at = reinterpret_cast<__m128i*>(out);
    if (!SkipZero) {
        _mm_storeu_si128(at, v);
        return 0;
    }
    const __m128i keep = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(at)), _mm_andnot_si128(keep, v)));
    return uint32_t(_mm_movemask_epi8(keep));
}

PLANOR_KERNEL __m128i load(const uint8_t* p, uint32_t bytes) {
    if (bytes == WIDE) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (bytes == HALF) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return _mm_cvtsi32_si128(v);
}

// 4 * Step bytes out from lane bytes i..i+Step-1; returns the mask of the
// bytes kept (bit j for output byte j).
template <bool SkipZero, uint32_t Step>
PLANOR_KERNEL uint64_t step(uint8_t* out, Lanes l, uint32_t i) {
    const __m128i a = load(l.a + i, Step), b = load(l.b + i, Step), c = load(l.c + i, Step),
                  d = load(l.d + i, Step);
    const __m128i ab_lo = _mm_unpacklo_epi8(a, b), cd_lo = _mm_unpacklo_epi8(c, d);
    uint64_t kept = store<SkipZero>(out, _mm_unpacklo_epi16(ab_lo, cd_lo));
    if (Step == QUARTER) return kept;
    kept |= store<SkipZero>(out + VECTOR_BYTES, _mm_unpackhi_epi16(ab_lo, cd_lo)) << 16;
    if (Step == HALF) return kept;
    const __m128i ab_hi = _mm_unpackhi_epi8(a, b), cd_hi = _mm_unpackhi_epi8(c, d);
    kept |= store<SkipZero>(out + 2 * VECTOR_BYTES, _mm_unpacklo_epi16(ab_hi, cd_hi)) << 32;
    return kept | store<SkipZero>(out + 3 * VECTOR_BYTES, _mm_unpackhi_epi16(ab_hi, cd_hi)) << 48;
}

// A row of n bytes, n div 4 at least Step, in steps (see the invariants);
// returns the bytes written.
template <bool SkipZero, uint32_t Step>
PLANOR_KERNEL uint32_t stepped_row(uint8_t* out, Lanes l, uint32_t n) {
    const uint32_t end = n / LANES, last = end - Step;
    uint32_t kept = 0;
    uint32_t i = 0;
    for (; i < last; i += Step) {
        const uint64_t k = step<SkipZero, Step>(out + LANES * i, l, i);
        if (SkipZero) kept += bits_set(k);
    }
    // The bytes the last step stores again were counted by the one before.
    const uint64_t k = step<SkipZero, Step>(out + LANES * last, l, last);
    if (SkipZero) kept += bits_set(k >> (LANES * (i - last)));
    return LANES * end - kept + tail<SkipZero>(out, l, end, n % LANES);
}
#endif

// Row after row, each one stride on; Row is the kernel for one row.
template <typename Row>
PLANOR_KERNEL uint64_t each_row(uint8_t* out, size_t out_stride, Lanes l, size_t src_stride, uint32_t rows, Row row) {
    uint64_t written = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        written += row(out, l);
        out += out_stride;
        l.a += src_stride;
        l.b += src_stride;
        l.c += src_stride;
        l.d += src_stride;
    }
    return written;
}

template <bool SkipZero>
PLANOR_KERNEL uint64_t rows_of(uint8_t* out, size_t out_stride, Lanes l, size_t src_stride, uint32_t n,
                               uint32_t rows) {
#if defined(__SSE2__)
    if (n >= LANES * WIDE)
        return each_row(out, out_stride, l, src_stride, rows,
                        [n](uint8_t* o, Lanes s) { return stepped_row<SkipZero, WIDE>(o, s, n); });
    if (n >= LANES * HALF)
        return each_row(out, out_stride, l, src_stride, rows,
                        [n](uint8_t* o, Lanes s) { return stepped_row<SkipZero, HALF>(o, s, n); });
    if (n >= LANES * QUARTER)
        return each_row(out, out_stride, l, src_stride, rows,
                        [n](uint8_t* o, Lanes s) { return stepped_row<SkipZero, QUARTER>(o, s, n); });
#endif
    return each_row(out, out_stride, l, src_stride, rows,
                    [n](uint8_t* o, Lanes s) { return bytewise_row<SkipZero>(o, s, n); });
}

// Built twice, the wider instruction set chosen at load time where the CPU has it.
[[gnu::target_clones("avx2", "default")]] uint64_t opaque_rows(uint8_t* out, size_t out_stride, Lanes l,
                                                                size_t src_stride, uint32_t n, uint32_t rows) {
    return rows_of<false>(out, out_stride, l, src_stride, n, rows);
}
[[gnu::target_clones("avx2", "default")]] uint64_t masked_rows(uint8_t* out, size_t out_stride, Lanes l,
                                                                size_t src_stride, uint32_t n, uint32_t rows) {
    return rows_of<true>(out, out_stride, l, src_stride, n, rows);
}

}  // namespace

template <bool SkipZero>
uint64_t interleave_rows(uint8_t* out, size_t out_stride, const uint8_t* const (&lanes)[INTERLEAVE_LANES],
                         size_t from, size_t src_stride, uint32_t n, uint32_t rows) {
    const Lanes l{lanes[0] + from, lanes[1] + from, lanes[2] + from, lanes[3] + from};
    return SkipZero ? masked_rows(out, out_stride, l, src_stride, n, rows)
                    : opaque_rows(out, out_stride, l, src_stride, n, rows);
}
template uint64_t interleave_rows<false>(uint8_t*, size_t, const uint8_t* const (&)[INTERLEAVE_LANES], size_t,
                                         size_t, uint32_t, uint32_t);
template uint64_t interleave_rows<true>(uint8_t*, size_t, const uint8_t* const (&)[INTERLEAVE_LANES], size_t,
                                        size_t, uint32_t, uint32_t);

}  // namespace pc
