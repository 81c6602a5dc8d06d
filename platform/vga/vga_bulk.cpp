// Bulk paths of the emulated VGA (see vga_bulk.h).
//
// Invariants:
// - a fast form runs only under the register settings its byte sequence
//   would meet on every step, and it leaves the same memory, latches,
//   registers, port-write count and bus time as that sequence;
// - no kernel touches video memory across the 64 KB wrap: runs are cut
//   there and each piece is a plain array range of VgaState::mem.
#include "platform/vga/vga_bulk.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/ports.h"
#include "platform/vga/plane_interleave.h"
#include "platform/vga/vga.h"

static_assert(std::endian::native == std::endian::little, "plane k is byte k of a memory word");

namespace pc {

namespace {

constexpr uint32_t BYTE_IN_EVERY_PLANE = 0x01010101u;
constexpr int PLANES = 4;
constexpr uint8_t MAP_MASK_BITS = 0x0F;
constexpr uint8_t MODEX_PLANE_OF_X = 3;
constexpr unsigned MODEX_BYTE_OF_X_SHIFT = 2;
constexpr unsigned DATA_SHIFT = 8;  // outw: index low, data high
constexpr uint64_t PORT_WRITES_PER_OUTW = 2;
#if defined(__SSE2__)
constexpr uint32_t BLOCK_WORDS = 8;  // memory words composed per step from 8 bytes of each plane

// Bits set in a 16-bit mask, without relying on a popcount instruction.
inline uint32_t bits_set(unsigned m) {
    m = m - ((m >> 1) & 0x5555u);
    m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
    m = (m + (m >> 4)) & 0x0F0Fu;
    return (m + (m >> 8)) & 0x1Fu;
}
#endif

bool fast_allowed() { return !g_vga_byte_paths_forced && !port_log_on(); }

// Whether a planar draw may take its fast form: plain writes, and its
// map-mask writes (to SC_DATA) reaching the map mask.
bool planar_fast(const VgaState& v) {
    return v.write_fast && v.sc_index == SC_MAP_MASK && fast_allowed();
}

// The kernels of vga_put_plane_bytes, for spans that do not cross the
// wrap: span s starts at base + s.rel - lo, its values (and masks) follow
// the span before's. A byte is taken where its mask is FFh, or without
// masks where its value is not 0.
struct SpanJob {
    uint8_t* base;
    const PlaneBytes& draw;
};

#if defined(__SSE2__)
void blend_spans(const SpanJob& job) {
    const uint8_t* val = job.draw.values;
    const uint8_t* msk = job.draw.masks;
    const __m128i zero = _mm_setzero_si128();
    for (const PlaneByteSpan* s = job.draw.spans; s != job.draw.spans + job.draw.count; ++s) {
        uint8_t* d = job.base + (s->rel - job.draw.lo);
        for (uint32_t i = 0; i < s->len; i += PLANE_SPAN_STEP) {
            auto* q = reinterpret_cast<__m128i*>(d + i);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(val + i));
            const __m128i keep =
                _mm_cmpeq_epi8(msk ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(msk + i)) : v, zero);
            _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(q)), _mm_andnot_si128(keep, v)));
        }
        val += s->len;
        if (msk) msk += s->len;
    }
}
#else
void blend_spans(const SpanJob& job) {
    const uint8_t* val = job.draw.values;
    const uint8_t* msk = job.draw.masks;
    for (const PlaneByteSpan* s = job.draw.spans; s != job.draw.spans + job.draw.count; ++s) {
        uint8_t* d = job.base + (s->rel - job.draw.lo);
        for (uint32_t i = 0; i < s->len; ++i)
            if (msk ? msk[i] != 0 : val[i] != 0) d[i] = val[i];
        val += s->len;
        if (msk) msk += s->len;
    }
}
#endif

// Spans of a draw that crosses the wrap, byte by byte.
void blend_spans_wrapping(uint8_t* bytes, uint32_t first, const PlaneBytes& draw) {
    const uint8_t* val = draw.values;
    const uint8_t* msk = draw.masks;
    for (const PlaneByteSpan* s = draw.spans; s != draw.spans + draw.count; ++s) {
        const uint32_t at = first + uint32_t(s->rel);
        for (uint32_t i = 0; i < s->len; ++i)
            if (msk ? msk[i] != 0 : val[i] != 0) bytes[(at + i) % (PLANES * VGA_PLANE_BYTES)] = val[i];
        val += s->len;
        if (msk) msk += s->len;
    }
}

#if defined(__x86_64__)
constexpr uint32_t WIDE_SPAN_STEP = 2 * PLANE_SPAN_STEP;
constexpr uint32_t WIDEST_SPAN_STEP = 4 * PLANE_SPAN_STEP;

// blend_spans in 64-byte steps, the last one under a mask of the span's
// bytes; the stores write only the bytes taken, so the old ones are not read.
template <bool Masks>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void blend_spans_widest_as(const SpanJob& job) {
    const uint8_t* val = job.draw.values;
    const uint8_t* msk = job.draw.masks;
    uint8_t* const base = job.base - job.draw.lo;
    const PlaneByteSpan* const end = job.draw.spans + job.draw.count;
    for (const PlaneByteSpan* s = job.draw.spans; s != end; ++s) {
        uint8_t* d = base + s->rel;
        const uint32_t len = s->len;
        uint32_t i = 0;
        for (; i + WIDEST_SPAN_STEP <= len; i += WIDEST_SPAN_STEP) {
            const __m512i v = _mm512_loadu_si512(val + i);
            const __m512i m = Masks ? _mm512_loadu_si512(msk + i) : v;
            _mm512_mask_storeu_epi8(d + i, _mm512_test_epi8_mask(m, m), v);
        }
        if (i < len) {
            const __mmask64 in_span = (__mmask64(1) << (len - i)) - 1;
            const __m512i v = _mm512_maskz_loadu_epi8(in_span, val + i);
            const __m512i m = Masks ? _mm512_maskz_loadu_epi8(in_span, msk + i) : v;
            _mm512_mask_storeu_epi8(d + i, _mm512_test_epi8_mask(m, m), v);
        }
        val += len;
        if (Masks) msk += len;
    }
}

__attribute__((target("avx512f,avx512bw"))) void blend_spans_widest(const SpanJob& job) {
    if (job.draw.masks)
        blend_spans_widest_as<true>(job);
    else
        blend_spans_widest_as<false>(job);
}

// blend_spans in 32-byte steps, and one of 16 where a span's length calls for it.
__attribute__((target("avx2"))) void blend_spans_wide(const SpanJob& job) {
    const uint8_t* val = job.draw.values;
    const uint8_t* msk = job.draw.masks;
    const __m256i zero = _mm256_setzero_si256();
    for (const PlaneByteSpan* s = job.draw.spans; s != job.draw.spans + job.draw.count; ++s) {
        uint8_t* d = job.base + (s->rel - job.draw.lo);
        const uint32_t len = s->len;
        uint32_t i = 0;
        // blendv takes the old byte where the keep mask is FFh.
        for (; i + WIDE_SPAN_STEP <= len; i += WIDE_SPAN_STEP) {
            auto* q = reinterpret_cast<__m256i*>(d + i);
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(val + i));
            const __m256i m = msk ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(msk + i)) : v;
            _mm256_storeu_si256(q, _mm256_blendv_epi8(v, _mm256_loadu_si256(q), _mm256_cmpeq_epi8(m, zero)));
        }
        if (i < len) {
            auto* q = reinterpret_cast<__m128i*>(d + i);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(val + i));
            const __m128i m = msk ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(msk + i)) : v;
            _mm_storeu_si128(q, _mm_blendv_epi8(v, _mm_loadu_si128(q), _mm_cmpeq_epi8(m, _mm_setzero_si128())));
        }
        val += len;
        if (msk) msk += len;
    }
}
#endif

// Plane bytes of video memory: plane k of offset o is byte 4 * o + k.
uint8_t* plane_bytes(VgaState& v) { return reinterpret_cast<uint8_t*>(v.mem.data()); }

// Offsets from off up to the wrap.
uint32_t room_before_wrap(uint32_t off) { return VGA_PLANE_BYTES - off; }

// n plain writes of src into words w under planes; returns the bytes written.
template <bool SkipZero>
uint32_t store_run(uint32_t* w, const uint8_t* src, uint32_t n, uint32_t planes) {
    uint32_t written = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t b = src[i];
        const uint32_t m = (!SkipZero || b != 0) ? planes : 0;
        w[i] = (w[i] & ~m) | (b * BYTE_IN_EVERY_PLANE & m);
        written += (!SkipZero || b != 0) ? 1 : 0;
    }
    return written;
}

// n plain writes of one value into words w under planes.
void fill_words(uint32_t* w, uint8_t value, uint32_t n, uint32_t planes) {
    if (planes == ~0u) {
        std::memset(w, value, size_t(n) * sizeof(uint32_t));  // every byte of every word is value
        return;
    }
    const uint32_t put = value * BYTE_IN_EVERY_PLANE & planes;
    for (uint32_t i = 0; i < n; ++i) w[i] = (w[i] & ~planes) | put;
}

// count plain writes of value from offset on, wrapping; the caller charges them.
void fill_span(VgaState& v, uint32_t off, uint8_t value, uint64_t count) {
    while (count) {
        const uint32_t run = uint32_t(std::min<uint64_t>(count, room_before_wrap(off)));
        fill_words(&v.mem[off], value, run, v.write_planes);
        count -= run;
        off = 0;
    }
}

// Video memory seen as plane bytes wraps after the last byte of plane 3 of
// offset FFFFh, back to plane 0 of offset 0: offsets wrap at 64 KB.
constexpr uint32_t ALL_PLANE_BYTES = PLANES * VGA_PLANE_BYTES;

// n plane bytes of value from plane byte `start` on, wrapping.
void fill_plane_bytes(VgaState& v, uint32_t start, uint64_t n, uint8_t value) {
    uint8_t* bytes = plane_bytes(v);
    start %= ALL_PLANE_BYTES;
    const uint32_t total = uint32_t(std::min<uint64_t>(n, ALL_PLANE_BYTES));
    const uint32_t first = std::min(total, ALL_PLANE_BYTES - start);
    std::memset(bytes + start, value, first);
    std::memset(bytes, value, total - first);
}

#if defined(__x86_64__)
// Rows of at least one 32-byte store are filled with AVX2 stores, where the
// processor has them: a call per row would cost as much as the row.
constexpr size_t WIDE_STORE = 32;

// n aligned 32-byte stores of v from q on: eight to a step, then four, two
// and one as n's bits say, so every row of a box takes the same few
// branches. A loop of one store a step, left after a few steps on every
// row, made the box of 318-byte rows a third slower than these stores.
__attribute__((target("avx2"), always_inline)) inline void store_blocks(__m256i* q, size_t n,
                                                                        __m256i v) {
    for (; n >= 8; n -= 8, q += 8)
        for (int i = 0; i < 8; ++i) _mm256_store_si256(q + i, v);
    for (size_t part = 4; part > 0; part /= 2) {
        if (n & part) {
            for (size_t i = 0; i < part; ++i) _mm256_store_si256(q + i, v);
            q += part;
        }
    }
}

// rows runs of width >= 32 bytes of value, run r at p + r * pitch; the last
// store of a run ends at its end and overlaps the one before.
__attribute__((target("avx2"))) void fill_runs_wide(uint8_t* p, uint8_t value, size_t width, uint32_t rows,
                                                    size_t pitch) {
    const __m256i v = _mm256_set1_epi8(char(value));
    for (uint32_t r = 0; r < rows; ++r, p += pitch) {
        // One store at each end, aligned ones between: a store across a
        // cache line costs two.
        uint8_t* const end = p + width;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
        uint8_t* const q = p + (WIDE_STORE - reinterpret_cast<uintptr_t>(p) % WIDE_STORE);
        store_blocks(reinterpret_cast<__m256i*>(q), size_t(end - q) / WIDE_STORE, v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - WIDE_STORE), v);
    }
}
#endif

// rows runs of width bytes of value, run r at p + r * pitch, none wrapping.
void fill_runs(uint8_t* p, uint8_t value, size_t width, uint32_t rows, size_t pitch) {
#if defined(__x86_64__)
    if (width >= WIDE_STORE && cpu_has_avx2()) {
        fill_runs_wide(p, value, width, rows, pitch);
        return;
    }
#endif
    for (uint32_t r = 0; r < rows; ++r) std::memset(p + size_t(r) * pitch, value, width);
}

// `rows` runs of `width` plane bytes of value, run r from start + r * pitch
// on, wrapping.
void fill_plane_rows(VgaState& v, uint32_t start, uint32_t width, uint32_t rows, uint32_t pitch, uint8_t value) {
    if (rows == 0 || width == 0) return;
    start %= ALL_PLANE_BYTES;
    if (pitch <= width) {  // the rows join up or overlap
        fill_plane_bytes(v, start, uint64_t(pitch) * (rows - 1) + width, value);
        return;
    }
    for (uint32_t r = 0; r < rows;) {
        const uint32_t at = uint32_t((start + uint64_t(r) * pitch) % ALL_PLANE_BYTES);
        if (at + width > ALL_PLANE_BYTES) {  // this run wraps
            fill_plane_bytes(v, at, width, value);
            ++r;
            continue;
        }
        const uint32_t fit = std::min((ALL_PLANE_BYTES - width - at) / pitch + 1, rows - r);
        fill_runs(plane_bytes(v) + at, value, width, fit, pitch);
        r += fit;
    }
}

// The planes of a map mask as plane bytes [lo, hi) of its word; false when
// the mask is empty or its planes are not adjacent.
bool mask_span(uint8_t mask, uint32_t& lo, uint32_t& hi) {
    const uint32_t m = mask & MAP_MASK_BITS;
    if (m == 0) return false;
    lo = uint32_t(std::countr_zero(m));
    hi = uint32_t(std::bit_width(m));
    return ((m >> lo) & ((m >> lo) + 1)) == 0;
}

// The plane bytes of one box row relative to plane byte 0 of its offset,
// when its parts join up into one range [lo, hi); a mask of planes that
// are not adjacent, or parts with a gap between them, give false.
bool box_row_span(const BoxRow& row, uint32_t& lo, uint32_t& hi) {
    uint32_t from[3], to[3];
    int parts = 0;
    if (row.left_mask != 0) {
        if (!mask_span(row.left_mask, from[parts], to[parts])) return false;
        ++parts;
    }
    if (row.whole > 0) {
        if (row.whole > VGA_PLANE_BYTES) return false;
        from[parts] = PLANES * uint32_t(row.whole_first);
        to[parts++] = PLANES * (uint32_t(row.whole_first) + row.whole);
    }
    if (row.right_mask != 0) {
        uint32_t a = 0, b = 0;
        if (!mask_span(row.right_mask, a, b)) return false;
        from[parts] = PLANES * uint32_t(row.right_at) + a;
        to[parts++] = PLANES * uint32_t(row.right_at) + b;
    }
    if (parts == 0) return false;
    for (int k = 1; k < parts; ++k)
        if (from[k] != to[k - 1]) return false;
    lo = from[0];
    hi = to[parts - 1];
    return hi - lo <= ALL_PLANE_BYTES;
}

void select_mask(uint8_t mask) { outw(SC_INDEX, uint16_t(SC_MAP_MASK | (mask << DATA_SHIFT))); }

// The box's byte sequence, part by part down its columns.
void fill_box_bytewise(uint16_t offset, const BoxRow& row, uint32_t rows, uint16_t stride, uint8_t value) {
    if (row.left_mask != 0) {
        select_mask(row.left_mask);
        vga_fill_rows(offset, 1, rows, stride, value);
    }
    if (row.whole > 0) {
        select_mask(MAP_MASK_BITS);
        vga_fill_rows(uint16_t(offset + row.whole_first), row.whole, rows, stride, value);
    }
    if (row.right_mask != 0) {
        select_mask(row.right_mask);
        vga_fill_rows(uint16_t(offset + row.right_at), 1, rows, stride, value);
    }
}

#if defined(__SSE2__)
// Eight words w[0..8) from eight bytes of each plane; the first `done` words
// were composed already (a block that overlaps the one before, which
// composes them again to the same value). Returns the bytes written among
// the others.
template <bool SkipZero>
uint32_t compose_block(uint32_t* w, const uint8_t* const (&p)[PLANES], uint32_t at, uint32_t done) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[0] + at));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[1] + at));
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2] + at));
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[3] + at));
    const __m128i ab = _mm_unpacklo_epi8(a, b), cd = _mm_unpacklo_epi8(c, d);
    const __m128i lo = _mm_unpacklo_epi16(ab, cd), hi = _mm_unpackhi_epi16(ab, cd);
    __m128i* out = reinterpret_cast<__m128i*>(w);
    if (!SkipZero) {
        _mm_storeu_si128(out, lo);
        _mm_storeu_si128(out + 1, hi);
        return (BLOCK_WORDS - done) * PLANES;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i clear_lo = _mm_cmpeq_epi8(lo, zero), clear_hi = _mm_cmpeq_epi8(hi, zero);  // FFh at a 0 byte
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(clear_lo, _mm_loadu_si128(out)), _mm_andnot_si128(clear_lo, lo)));
    _mm_storeu_si128(out + 1,
                     _mm_or_si128(_mm_and_si128(clear_hi, _mm_loadu_si128(out + 1)), _mm_andnot_si128(clear_hi, hi)));
    const uint32_t kept = uint32_t(_mm_movemask_epi8(clear_lo)) | uint32_t(_mm_movemask_epi8(clear_hi)) << 16;
    const uint32_t fresh = ~kept & (~0u << (PLANES * done));
    return bits_set(fresh & 0xFFFFu) + bits_set(fresh >> 16);
}
#endif

// Words w[0..n) := plane bytes p[0..3] at the same index; with SkipZero
// only the non-zero bytes replace the word's. Returns the bytes written.
template <bool SkipZero>
uint32_t compose_planes(uint32_t* w, const uint8_t* const (&p)[PLANES], uint32_t n) {
    uint32_t written = 0;
#if defined(__SSE2__)
    if (n >= BLOCK_WORDS) {
        // Whole blocks; the last one ends at n and overlaps the one before.
        for (uint32_t i = 0; i < n;) {
            const uint32_t at = std::min(i, n - BLOCK_WORDS);
            written += compose_block<SkipZero>(w + at, p, at, i - at);
            i = at + BLOCK_WORDS;
        }
        return written;
    }
#endif
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t word = w[i];
        for (int k = 0; k < PLANES; ++k) {
            const uint8_t b = p[k][i];
            if (SkipZero && b == 0) continue;
            word = (word & ~(0xFFu << (8 * k))) | (uint32_t(b) << (8 * k));
            ++written;
        }
        w[i] = word;
    }
    return written;
}

// The plane (0..3) of a one-plane map mask, or -1.
int single_plane(uint8_t map_mask) {
    const unsigned m = map_mask & MAP_MASK_BITS;
    return m != 0 && (m & (m - 1)) == 0 ? std::countr_zero(m) : -1;
}

// One pass's row as single-plane byte stores, wrapping; returns bytes written.
template <bool SkipZero>
uint32_t store_plane_row(uint8_t* planes, int plane, const uint8_t* src, uint32_t dst, int32_t count) {
    uint32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = src[i];
        if (SkipZero && b == 0) continue;
        planes[PLANES * uint16_t(dst + uint32_t(i)) + plane] = b;
        ++written;
    }
    return written;
}

// One row of all four passes when each writes its own plane: the columns all
// four cover are composed whole, the ragged ends byte by byte. Per plane the
// bytes land in the order of the pass, which is all that order can change.
// Out of line: it takes only the rows an interleave cannot (across the wrap),
// and inlined it would crowd the registers of the draw's row loop.
template <bool SkipZero>
[[gnu::noinline]] uint32_t put_row_fused(VgaState& v, const int (&plane)[PLANES],
                                         const uint8_t* const (&src)[PLANES], const uint32_t (&dst)[PLANES],
                                         const int32_t (&count)[PLANES]) {
    uint32_t lo = 0, hi = UINT32_MAX;
    bool plain = true;
    for (int k = 0; k < PLANES; ++k) {
        lo = std::max(lo, dst[k]);
        hi = std::min(hi, dst[k] + uint32_t(count[k]));
        plain = plain && dst[k] + uint32_t(count[k]) <= VGA_PLANE_BYTES;
    }
    uint8_t* planes = plane_bytes(v);
    uint32_t written = 0;
    if (!plain || lo >= hi) {  // wraps, or no column is shared by all four
        for (int k = 0; k < PLANES; ++k)
            written += store_plane_row<SkipZero>(planes, plane[k], src[k], dst[k], count[k]);
        return written;
    }
    const uint8_t* by_plane[PLANES];
    for (int k = 0; k < PLANES; ++k) {
        by_plane[plane[k]] = src[k] + (lo - dst[k]);
        written += store_plane_row<SkipZero>(planes, plane[k], src[k], dst[k], int32_t(lo - dst[k]));
        const uint32_t done = hi - dst[k];
        written += store_plane_row<SkipZero>(planes, plane[k], src[k] + done, hi, count[k] - int32_t(done));
    }
    return written + compose_planes<SkipZero>(&v.mem[lo], by_plane, hi - lo);
}

// Where the rows of a fused draw go when its passes start in four
// consecutive plane bytes and end in four: then each row that does not wrap
// is one range of plane bytes, the interleave of the passes' source rows.
struct InterleaveLayout {
    bool usable = false;
    int32_t first = 0;   // the range's first plane byte, from 4 * pass 0's offset
    uint32_t bytes = 0;  // the range's length: the passes' counts added up
    int lane_pass[PLANE_PASSES] = {};  // the pass of each lane (plane byte mod 4 from first)
};

// The layout of a fused draw (the same on every row); unusable when the
// passes do not start and end in four consecutive plane bytes.
[[gnu::always_inline]] inline InterleaveLayout interleave_layout(const PlanePass (&passes)[PLANE_PASSES],
                                                                 const int (&plane)[PLANE_PASSES],
                                                                 const int32_t (&count)[PLANE_PASSES]) {
    int32_t start[PLANE_PASSES], end[PLANE_PASSES];
    int32_t first = INT32_MAX, last = INT32_MAX;
    for (int k = 0; k < PLANE_PASSES; ++k) {
        const int32_t rel = int16_t(uint16_t(passes[k].dst - passes[0].dst));  // the short way across the wrap
        start[k] = PLANES * rel + plane[k];
        end[k] = start[k] + PLANES * count[k];
        first = std::min(first, start[k]);
        last = std::min(last, end[k]);
    }
    InterleaveLayout l;
    unsigned starts = 0, ends = 0;
    for (int k = 0; k < PLANE_PASSES; ++k) {
        const uint32_t s = uint32_t(start[k] - first), e = uint32_t(end[k] - last);
        if (s >= PLANES || e >= PLANES) return l;
        starts |= 1u << s;
        ends |= 1u << e;
        l.lane_pass[s] = k;
    }
    l.usable = starts == MAP_MASK_BITS && ends == MAP_MASK_BITS;
    l.first = first;
    l.bytes = uint32_t(last - first);
    return l;
}

// All rows of a draw whose four passes each write their own plane: a row
// clear of the wrap as one interleave where the layout allows, any other
// row by put_row_fused. Returns the bytes written.
template <bool SkipZero>
uint64_t put_fused(VgaState& v, const PlanePass (&passes)[PLANE_PASSES], const int (&plane)[PLANE_PASSES],
                   uint32_t rows, uint32_t src_stride, uint16_t dst_stride) {
    int32_t count[PLANE_PASSES];
    for (int k = 0; k < PLANE_PASSES; ++k) count[k] = std::max(passes[k].count, 0);
    const InterleaveLayout layout = interleave_layout(passes, plane, count);
    const int64_t room = int64_t(ALL_PLANE_BYTES) - layout.bytes;  // the last start that fits
    InterleaveJob job{nullptr, size_t(PLANES) * dst_stride, {}, src_stride, layout.bytes, 0};
    uint64_t written = 0;
    uint32_t line = passes[0].dst;  // pass 0's offset on row r
    for (uint32_t r = 0; r < rows;) {
        const size_t from = size_t(r) * src_stride;
        const int64_t at = int64_t(PLANES) * line + layout.first;
        uint32_t run = 1;
        if (layout.usable && at >= 0 && at <= room) {
            // The rows from r on that stay clear of the wrap, each one stride on.
            run = rows - r;
            const int64_t span = int64_t(run - 1) * dst_stride;  // from this row's line to the last one's
            if (line + span >= VGA_PLANE_BYTES || at + PLANES * span > room)
                run = uint32_t(std::min<int64_t>((VGA_PLANE_BYTES - 1 - line) / dst_stride,
                                                 (room - at) / (PLANES * dst_stride)) +
                               1);
            job.out = plane_bytes(v) + at;
            for (int m = 0; m < PLANE_PASSES; ++m) job.lane[m] = passes[layout.lane_pass[m]].src + from;
            job.rows = run;
            written += interleave_rows<SkipZero>(job);
        } else {
            const uint8_t* src[PLANE_PASSES];
            uint32_t dst[PLANE_PASSES];
            for (int k = 0; k < PLANE_PASSES; ++k) {
                src[k] = passes[k].src + from;
                dst[k] = uint16_t(passes[k].dst + r * dst_stride);
            }
            written += put_row_fused<SkipZero>(v, plane, src, dst, count);
        }
        r += run;
        line = uint16_t(line + run * dst_stride);
    }
    return written;
}

template <bool SkipZero>
void put_planes_bytewise(const PlanePass (&passes)[PLANE_PASSES], uint32_t rows, uint32_t src_stride,
                         uint16_t dst_stride) {
    for (const PlanePass& p : passes) {
        outb(SC_DATA, p.map_mask);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* s = p.src + size_t(r) * src_stride;
            const uint16_t d = uint16_t(p.dst + r * dst_stride);
            for (int32_t i = 0; i < p.count; ++i)
                if (!SkipZero || s[i] != 0) vga_write(uint16_t(d + i), s[i]);
        }
    }
}

}  // namespace

void vga_force_byte_paths(bool on) { g_vga_byte_paths_forced = on; }
bool vga_byte_paths_forced() { return g_vga_byte_paths_forced; }

template <bool SkipZero>
void vga_write_run_general(uint16_t offset, const uint8_t* src, uint32_t count) {
    VgaState& v = vga();
    if (!v.write_fast || g_vga_byte_paths_forced) {
        for (uint32_t i = 0; i < count; ++i)
            if (!SkipZero || src[i] != 0) vga_write(uint16_t(offset + i), src[i]);
        return;
    }
    if (count == 0) return;
    v.picture_dirty = true;
    uint32_t written = 0;
    uint32_t off = offset;
    while (count) {
        const uint32_t run = std::min(count, room_before_wrap(off));
        written += store_run<SkipZero>(&v.mem[off], src, run, v.write_planes);
        src += run;
        count -= run;
        off = 0;
    }
    g_bus_ns += int64_t(written) * VRAM_CYCLE_NS;
}
template void vga_write_run_general<false>(uint16_t, const uint8_t*, uint32_t);
template void vga_write_run_general<true>(uint16_t, const uint8_t*, uint32_t);

void vga_fill(uint16_t offset, uint8_t value, uint32_t count) {
    VgaState& v = vga();
    if (!v.write_fast || g_vga_byte_paths_forced) {
        for (uint32_t i = 0; i < count; ++i) vga_write(uint16_t(offset + i), value);
        return;
    }
    if (count == 0) return;
    v.picture_dirty = true;
    g_bus_ns += int64_t(count) * VRAM_CYCLE_NS;
    fill_span(v, offset, value, count);
}

void vga_fill_rows(uint16_t offset, uint32_t count, uint32_t rows, uint16_t stride, uint8_t value) {
    VgaState& v = vga();
    if (!v.write_fast || !fast_allowed()) {
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t i = 0; i < count; ++i) vga_write(uint16_t(offset + r * stride + i), value);
        return;
    }
    if (count == 0 || rows == 0) return;
    v.picture_dirty = true;
    g_bus_ns += int64_t(count) * rows * VRAM_CYCLE_NS;
    if (count == stride) {  // the rows join up
        fill_span(v, offset, value, uint64_t(count) * rows);
        return;
    }
    if (count == 1) {  // a column: one word per row
        const uint32_t planes = v.write_planes;
        const uint32_t put = value * BYTE_IN_EVERY_PLANE & planes;
        for (uint32_t r = 0; r < rows; ++r) {
            uint32_t& w = v.mem[uint16_t(offset + r * stride)];
            w = (w & ~planes) | put;
        }
        return;
    }
    if (v.write_planes == ~0u) {  // every plane: each row is one run of plane bytes
        fill_plane_rows(v, PLANES * uint32_t(offset), PLANES * count, rows, PLANES * uint32_t(stride), value);
        return;
    }
    for (uint32_t r = 0; r < rows; ++r) fill_span(v, uint16_t(offset + r * stride), value, count);
}

void vga_fill_box(uint16_t offset, const BoxRow& row, uint32_t rows, uint16_t stride, uint8_t value) {
    VgaState& v = vga();
    uint32_t lo = 0, hi = 0;
    if (!v.write_fast || !fast_allowed() || !box_row_span(row, lo, hi)) {
        fill_box_bytewise(offset, row, rows, stride, value);
        return;
    }
    // The mask writes change only the registers, so they can all go first;
    // then each row's parts are one run of plane bytes.
    const uint32_t per_row = (row.left_mask ? 1 : 0) + row.whole + (row.right_mask ? 1 : 0);
    if (row.left_mask) select_mask(row.left_mask);
    if (row.whole) select_mask(MAP_MASK_BITS);
    if (row.right_mask) select_mask(row.right_mask);
    if (rows == 0) return;
    v.picture_dirty = true;
    g_bus_ns += int64_t(per_row) * rows * VRAM_CYCLE_NS;
    fill_plane_rows(v, PLANES * uint32_t(offset) + lo, hi - lo, rows, PLANES * uint32_t(stride), value);
}

void vga_latch_copy(uint16_t src, uint16_t dst, uint32_t count) {
    VgaState& v = vga();
    if (v.write_fast || !v.write_latch_copy || !v.read_fast || !fast_allowed()) {
        for (uint32_t i = 0; i < count; ++i) {
            (void)vga_read(uint16_t(src + i));
            vga_write(uint16_t(dst + i), 0);
        }
        return;
    }
    if (count == 0) return;
    v.picture_dirty = true;
    g_bus_ns += 2 * int64_t(count) * VRAM_CYCLE_NS;  // a read and a write per byte
    const uint32_t planes = v.write_planes;
    uint32_t s = src, d = dst;
    while (count) {
        const uint32_t n = std::min({count, room_before_wrap(s), room_before_wrap(d)});
        uint32_t* to = &v.mem[d];
        const uint32_t* from = &v.mem[s];
        if (planes != ~0u) {
            for (uint32_t i = 0; i < n; ++i) to[i] = (to[i] & ~planes) | (from[i] & planes);
        } else if (d <= s || d >= s + n) {
            std::memmove(to, from, size_t(n) * sizeof(uint32_t));  // no byte is read after it was written
        } else {
            // The destination starts inside the source: the bytes repeat with
            // period d - s, as the forward copy makes them.
            const uint32_t period = d - s;
            for (uint32_t c = 0; c < n; c += period)
                std::memcpy(to + c, from + c, size_t(std::min(period, n - c)) * sizeof(uint32_t));
        }
        v.latch = v.mem[s + n - 1];  // the last read; the writes after it went elsewhere (or wrote it back)
        count -= n;
        s = (s + n) % VGA_PLANE_BYTES;
        d = (d + n) % VGA_PLANE_BYTES;
    }
}

void vga_modex_pixels(uint32_t line, uint16_t x, const uint8_t* px, size_t n) {
    VgaState& v = vga();
    if (!v.write_fast || !fast_allowed()) {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t xi = uint16_t(x + i);
            outw(SC_INDEX, uint16_t(SC_MAP_MASK | ((1u << (xi & MODEX_PLANE_OF_X)) << DATA_SHIFT)));
            vga_write(uint16_t(line + (xi >> MODEX_BYTE_OF_X_SHIFT)), px[i]);
        }
        return;
    }
    if (n == 0) return;
    v.picture_dirty = true;
    uint8_t* planes = plane_bytes(v);
    const uint32_t first = uint16_t(line);
    const uint32_t last_x = uint32_t(x) + uint32_t(n) - 1;
    if (last_x < VGA_PLANE_BYTES && first + (last_x >> MODEX_BYTE_OF_X_SHIFT) < VGA_PLANE_BYTES) {
        // Pixel xi is plane xi mod 4 of offset line + xi div 4: plane byte
        // 4 * line + xi, so a row that does not wrap is one straight copy.
        std::memcpy(planes + PLANES * first + x, px, n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t xi = uint16_t(x + i);
            planes[PLANES * uint16_t(line + (xi >> MODEX_BYTE_OF_X_SHIFT)) + (xi & MODEX_PLANE_OF_X)] = px[i];
        }
    }
    count_port_writes(PORT_WRITES_PER_OUTW * n);
    g_bus_ns += int64_t(n) * VRAM_CYCLE_NS;
    const uint8_t last_mask = uint8_t(1u << (uint16_t(x + n - 1) & MODEX_PLANE_OF_X));
    v.sc_index = SC_MAP_MASK;
    vga_set_map_mask(v, last_mask);
}

template <bool SkipZero>
void vga_put_planes(const PlanePass (&passes)[PLANE_PASSES], uint32_t rows, uint32_t src_stride,
                    uint16_t dst_stride) {
    VgaState& v = vga();
    if (!planar_fast(v)) {
        put_planes_bytewise<SkipZero>(passes, rows, src_stride, dst_stride);
        return;
    }
    // The map-mask writes change nothing else, so they can all go first:
    // with the map mask selected each sets the mask and the planes written.
    count_port_writes(PLANE_PASSES);
    vga_set_map_mask(v, passes[PLANE_PASSES - 1].map_mask);
    int plane[PLANE_PASSES];
    bool fused = true;
    unsigned seen = 0;
    for (int k = 0; k < PLANE_PASSES; ++k) {
        plane[k] = single_plane(passes[k].map_mask);
        fused = fused && plane[k] >= 0 && !(seen & (1u << plane[k]));
        if (plane[k] >= 0) seen |= 1u << plane[k];
    }
    v.picture_dirty = true;
    uint64_t written = 0;
    if (fused) {
        written = put_fused<SkipZero>(v, passes, plane, rows, src_stride, dst_stride);
    } else {  // pass after pass, as the byte sequence goes
        for (const PlanePass& p : passes) {
            const uint32_t planes = expand_plane_mask(p.map_mask & MAP_MASK_BITS);
            for (uint32_t r = 0; r < rows && p.count > 0; ++r) {
                const uint8_t* s = p.src + size_t(r) * src_stride;
                uint32_t off = uint16_t(p.dst + r * dst_stride);
                for (uint32_t left = uint32_t(p.count); left > 0;) {
                    const uint32_t run = std::min(left, room_before_wrap(off));
                    written += store_run<SkipZero>(&v.mem[off], s, run, planes);
                    s += run;
                    left -= run;
                    off = 0;
                }
            }
        }
    }
    g_bus_ns += int64_t(written) * VRAM_CYCLE_NS;
}
template void vga_put_planes<false>(const PlanePass (&)[PLANE_PASSES], uint32_t, uint32_t, uint16_t);
template void vga_put_planes<true>(const PlanePass (&)[PLANE_PASSES], uint32_t, uint32_t, uint16_t);

bool vga_planar_fast() { return planar_fast(vga()); }

void vga_put_plane_bytes(uint32_t first, const PlaneBytes& draw, uint64_t stores) {
    VgaState& v = vga();
    v.picture_dirty = true;
    uint8_t* bytes = plane_bytes(v);
    const uint32_t lo = (first + uint32_t(draw.lo)) % ALL_PLANE_BYTES;
    if (lo + uint32_t(draw.hi - draw.lo) > ALL_PLANE_BYTES) {
        blend_spans_wrapping(bytes, first, draw);
    } else {
        const SpanJob job{bytes + lo, draw};
#if defined(__x86_64__)
        const KernelWidth width = kernel_width();
        if (width == KernelWidth::avx512)
            blend_spans_widest(job);
        else if (width == KernelWidth::avx2)
            blend_spans_wide(job);
        else
#endif
            blend_spans(job);
    }
    g_bus_ns += int64_t(stores) * VRAM_CYCLE_NS;
}

template <bool SkipZero>
void vga_put_bitmap(uint16_t line, uint16_t x, const uint8_t* planes, uint32_t w4, uint32_t rows,
                    uint16_t dst_stride) {
    VgaState& v = vga();
    // Pass k's first byte is plane byte 4 * line + x + k: the passes start
    // in four consecutive plane bytes and end in four, so a row of them is
    // one range of plane bytes, and none wraps if the last row ends in time.
    const uint32_t first = PLANES * uint32_t(line) + x;
    const uint64_t end = first + uint64_t(PLANES) * (uint64_t(rows) * dst_stride - dst_stride + w4);
    const size_t plane = size_t(w4) * rows;
    if (rows == 0 || w4 == 0 || end > ALL_PLANE_BYTES || !planar_fast(v)) {
        PlanePass passes[PLANE_PASSES];
        for (int k = 0; k < PLANE_PASSES; ++k) {
            const uint32_t xk = uint32_t(x) + uint32_t(k);
            passes[k] = {uint8_t(1u << (xk % PLANES)), planes + size_t(k) * plane,
                         uint16_t(line + xk / PLANES), int32_t(w4)};
        }
        vga_put_planes<SkipZero>(passes, rows, w4, dst_stride);
        return;
    }
    count_port_writes(PLANE_PASSES);
    vga_set_map_mask(v, uint8_t(1u << ((x + PLANE_PASSES - 1) % PLANES)));
    v.picture_dirty = true;
    const InterleaveJob job{plane_bytes(v) + first,
                            size_t(PLANES) * dst_stride,
                            {planes, planes + plane, planes + 2 * plane, planes + 3 * plane},
                            w4,
                            PLANES * w4,
                            rows};
    g_bus_ns += int64_t(interleave_rows<SkipZero>(job)) * VRAM_CYCLE_NS;
}
template void vga_put_bitmap<false>(uint16_t, uint16_t, const uint8_t*, uint32_t, uint32_t,
                                    uint16_t);
template void vga_put_bitmap<true>(uint16_t, uint16_t, const uint8_t*, uint32_t, uint32_t,
                                   uint16_t);

}  // namespace pc
