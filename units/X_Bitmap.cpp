// X_Bitmap: PBM and BM sizes, conversions, drawing and the PCX reader.
//
// Invariants:
// - A block is read only below its size; a PBM whose header promises more
//   bytes than its block holds is never drawn or converted.
// - Video offsets are 16-bit and wrap within the plane, as on the card.
// - Every drawing routine leaves the sequencer index at the map mask.
#include "X_Bitmap.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "X_Bitmap_Internal.h"
#include "X_Const.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"
#include "platform/vga/plane_interleave.h"
#include "platform/vga/vga_bulk.h"

namespace xbm {

PbmHeader pbm_header(BitmapBlock b) {
    if (b.size() < HEADER_BYTES) return {};
    return {b[0], b[1]};
}

bool pbm_complete(BitmapBlock b) {
    const PbmHeader h = pbm_header(b);
    return b.size() >= HEADER_BYTES + size_t(PLANES) * h.w4 * h.h;
}

void select_map_mask() { pc::outb(pc::SC_INDEX, pc::SC_MAP_MASK); }

namespace {
#if defined(__x86_64__) && defined(__GNUC__)
constexpr size_t LINE = 64;
constexpr size_t LINES_A_STEP = 4;

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i line_diff(const uint8_t* a, const uint8_t* b) {
    return _mm512_xor_si512(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
}

// The bytes of a and b under mask that differ (masked loads read nothing else).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i part_diff(const uint8_t* a, const uint8_t* b,
                                                                                  __mmask64 mask) {
    return _mm512_xor_si512(_mm512_maskz_loadu_epi8(mask, a), _mm512_maskz_loadu_epi8(mask, b));
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __mmask64 first_bytes(size_t n) {
    return n >= LINE ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
}

// Comparing a cached block is bound by loads: the widest ones, aligned,
// take the least time.
__attribute__((target("avx512f,avx512bw"))) bool same_bytes_wide(const uint8_t* a, const uint8_t* b, size_t n) {
    // Up to a's next line first: then a's loads (and b's, at the same offset in its line) are aligned.
    size_t i = std::min(n, (LINE - uintptr_t(a) % LINE) % LINE);
    __m512i diff = part_diff(a, b, first_bytes(i));
    for (; i + LINES_A_STEP * LINE <= n; i += LINES_A_STEP * LINE)
        diff = _mm512_or_si512(
            diff, _mm512_or_si512(_mm512_or_si512(line_diff(a + i, b + i), line_diff(a + i + LINE, b + i + LINE)),
                                  _mm512_or_si512(line_diff(a + i + 2 * LINE, b + i + 2 * LINE),
                                                  line_diff(a + i + 3 * LINE, b + i + 3 * LINE))));
    for (; i + LINE <= n; i += LINE) diff = _mm512_or_si512(diff, line_diff(a + i, b + i));
    diff = _mm512_or_si512(diff, part_diff(a + i, b + i, first_bytes(n - i)));
    return _mm512_test_epi64_mask(diff, diff) == 0;
}
#endif
}  // namespace

bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
    if (n == 0) return true;
#if defined(__x86_64__) && defined(__GNUC__)
    if (pc::kernel_width() == pc::KernelWidth::avx512) return same_bytes_wide(a, b, n);
#endif
    return std::memcmp(a, b, n) == 0;
}

}  // namespace xbm

using namespace xbm;

namespace {

// The plane mask carries the plane bit twice (11h, 22h, 44h, 88h) so that a
// rotate keeps a valid mask in the low nibble and its carry tells when the
// screen plane wraps from 3 back to 0.
constexpr uint8_t PLANE_MASK_BASE = 0x11;
constexpr uint8_t PLANE_MASK_WRAP_BIT = 0x80;
constexpr uint8_t MAP_MASK_BITS = 0x0F;

constexpr uint8_t plane_mask_for(unsigned x) { return uint8_t(PLANE_MASK_BASE << (x % PLANES)); }
constexpr uint8_t rotate_left(uint8_t m) { return uint8_t((m << 1) | (m >> 7)); }

// Which part of each plane row is drawn, and how it shifts once the screen
// plane wraps: +1 clipped on the left, -1 clipped on the right, 0 neither.
struct Window {
    unsigned first_row = 0;
    unsigned rows = 0;
    int skip = 0;   // source bytes skipped at the start of each row
    int count = 0;  // bytes drawn per row
    int correction = 0;
};

// Draws the four data planes of a complete PBM starting at screen offset
// `screen` with plane mask `mask` (PLANE_MASK_BASE shifted by x mod 4): plane
// after plane, each under its map mask, in one call to the card.
template <bool Masked>
void draw_planes(uint16_t screen, uint8_t mask, BitmapBlock pbm, Window w) {
    const PbmHeader h = pbm_header(pbm);
    const size_t plane_bytes = size_t(h.w4) * h.h;
    const uint8_t* planes = pbm.data() + HEADER_BYTES;
    pc::PlanePass passes[PLANES];
    for (int k = 0; k < PLANES; ++k) {
        passes[k] = {uint8_t(mask & MAP_MASK_BITS), planes + k * plane_bytes + size_t(w.first_row) * h.w4 + w.skip,
                     screen, w.count};
        const bool wrapped = mask & PLANE_MASK_WRAP_BIT;
        mask = rotate_left(mask);
        if (!wrapped) continue;
        // The next data plane's pixels lie one byte column further right.
        if (w.correction > 0) {
            ++w.count;
            --w.skip;
        } else {
            if (w.correction < 0) --w.count;
            screen = uint16_t(screen + 1);
        }
    }
    select_map_mask();
    pc::vga_put_planes<Masked>(passes, w.rows, h.w4, BytesPerLine);
}

uint16_t row_offset(int32_t y) { return uint16_t(uint32_t(y) * BytesPerLine + ScreenOfs); }

template <bool Masked>
void put_unclipped(uint16_t x, uint16_t y, BitmapBlock pbm) {
    if (!pbm_complete(pbm)) return;
    // Unclipped, the planes go whole: the card's bitmap form of the passes.
    const PbmHeader h = pbm_header(pbm);
    select_map_mask();
    pc::vga_put_bitmap<Masked>(row_offset(y), x, pbm.data() + HEADER_BYTES, h.w4, h.h,
                               BytesPerLine);
}

// Vertical clip; false when no row is visible.
bool clip_rows(int32_t y, unsigned height, Window& w, int32_t& first_y) {
    const int32_t above = int32_t(ClipTop) - y;
    if (above > 0) {
        if (above >= int32_t(height)) return false;
        w.first_row = unsigned(above);
        w.rows = height - unsigned(above);
        first_y = ClipTop;
        return true;
    }
    const int32_t room = int32_t(ClipBottom) - y;
    if (room < 0) return false;
    w.rows = unsigned(std::min<int32_t>(height, room + 1));
    first_y = y;
    return true;
}

// Horizontal clip in byte columns; false when no column is visible.
bool clip_columns(int32_t x, unsigned w4, Window& w, int32_t& first_col) {
    const int32_t c = x >> 2;  // rounds towards minus infinity
    const int32_t left = int32_t(ClipLeft) - c;
    if (left > 0) {
        if (left >= int32_t(w4)) return false;
        w.skip = left;
        w.count = int(w4) - left;
        w.correction = 1;
        first_col = ClipLeft;
        return true;
    }
    const int32_t right = int32_t(ClipRight) - c;
    if (right < 0) return false;
    first_col = c;
    if (right >= int32_t(w4)) {
        w.count = int(w4);
        w.correction = 0;
    } else {
        w.count = right + 1;
        w.correction = -1;
    }
    return true;
}

constexpr uint16_t NOTHING_DRAWN = 1;
constexpr uint16_t DRAWN = 0;

template <bool Masked, bool ClipX, bool ClipY>
uint16_t put_clipped(int16_t x, int16_t y, BitmapBlock pbm) {
    if (!pbm_complete(pbm)) return NOTHING_DRAWN;
    const PbmHeader h = pbm_header(pbm);
    if (h.w4 == 0 || h.h == 0) return NOTHING_DRAWN;
    Window w;
    w.rows = h.h;
    w.count = h.w4;
    int32_t first_y = y;
    int32_t first_col = int32_t(x) >> 2;
    if (ClipY && !clip_rows(y, h.h, w, first_y)) return NOTHING_DRAWN;
    if (ClipX && !clip_columns(x, h.w4, w, first_col)) return NOTHING_DRAWN;
    const uint16_t screen = uint16_t(row_offset(first_y) + uint32_t(first_col));
    draw_planes<Masked>(screen, plane_mask_for(uint16_t(x)), pbm, w);
    return DRAWN;
}

}  // namespace

uint16_t PBMSize(BitmapBlock pbm) {
    const PbmHeader h = pbm_header(pbm);
    return uint16_t(PLANES * h.w4 * h.h + HEADER_BYTES);
}

void PBMDim(BitmapBlock pbm, uint16_t& width, uint16_t& height) {
    const PbmHeader h = pbm_header(pbm);
    width = uint8_t(PLANES * h.w4);
    height = h.h;
}

uint16_t BMSize(BitmapBlock bm) {
    const PbmHeader h = pbm_header(bm);  // same two header bytes: W, H
    return uint16_t(h.w4 * (h.h + 1) + HEADER_BYTES);
}

bool PBMtoBM(BitmapBlock pbm, BitmapDest bm) {
    const PbmHeader h = pbm_header(pbm);
    const unsigned width = PLANES * h.w4;
    const size_t pixels = size_t(width) * h.h;
    if (width > UINT8_MAX || !pbm_complete(pbm) || bm.size() < HEADER_BYTES + pixels) return false;
    bm[0] = uint8_t(width);
    bm[1] = h.h;
    const uint8_t* src = pbm.data() + HEADER_BYTES;
    const size_t plane_bytes = size_t(h.w4) * h.h;
    for (int k = 0; k < PLANES; ++k)
        for (size_t i = 0; i < plane_bytes; ++i) bm[HEADER_BYTES + k + PLANES * i] = src[k * plane_bytes + i];
    return true;
}

bool BMtoPBM(BitmapBlock bm, BitmapDest pbm) {
    const PbmHeader h = pbm_header(bm);
    const unsigned width = h.w4;  // a BM's first byte is its width in pixels
    const size_t pixels = size_t(width) * h.h;
    if (width % PLANES != 0 || bm.size() < HEADER_BYTES + pixels || pbm.size() < HEADER_BYTES + pixels)
        return false;
    pbm[0] = uint8_t(width / PLANES);
    pbm[1] = h.h;
    const size_t plane_bytes = pixels / PLANES;
    for (int k = 0; k < PLANES; ++k)
        for (size_t i = 0; i < plane_bytes; ++i)
            pbm[HEADER_BYTES + k * plane_bytes + i] = bm[HEADER_BYTES + k + PLANES * i];
    return true;
}

void PutPBM(uint16_t x, uint16_t y, BitmapBlock pbm) { put_unclipped<false>(x, y, pbm); }
void PutPBMMasked(uint16_t x, uint16_t y, BitmapBlock pbm) { put_unclipped<true>(x, y, pbm); }

uint16_t PutPBMClipX(int16_t x, int16_t y, BitmapBlock pbm) {
    return put_clipped<false, true, false>(x, y, pbm);
}
uint16_t PutPBMMaskedClipY(int16_t x, int16_t y, BitmapBlock pbm) {
    return put_clipped<true, false, true>(x, y, pbm);
}
uint16_t PutPBMMaskedClip(int16_t x, int16_t y, BitmapBlock pbm) {
    return put_clipped<true, true, true>(x, y, pbm);
}

// --- PCX -------------------------------------------------------------------------

namespace {

// The decoder takes everything between the header and the last 765 bytes of
// the file, so the palette marker and the first palette bytes pass through it
// as data; a well-formed file has ended its last scan line before them.
constexpr size_t PCX_UNDECODED_TAIL = 765;
constexpr size_t PCX_MAKER = 0;
constexpr size_t PCX_VERSION = 1;
constexpr size_t PCX_XMIN = 4;
constexpr size_t PCX_YMIN = 6;
constexpr size_t PCX_XMAX = 8;
constexpr size_t PCX_YMAX = 10;
constexpr size_t PCX_BYTES_PER_LINE = 66;
constexpr uint8_t PCX_MAKER_ID = 10;
constexpr uint8_t PCX_VERSION_256_COLOURS = 5;
constexpr uint32_t PCX_MAX_WIDTH = 253;
constexpr uint32_t PCX_MAX_HEIGHT = 255;
constexpr uint8_t PCX_RUN_FLAGS = 0xC0;
constexpr uint8_t PCX_RUN_LENGTH = 0x3F;
constexpr uint32_t MAX_BLOCK_BYTES = 65535;

uint16_t word_at(BitmapBlock b, size_t off) { return uint16_t(b[off] | (b[off + 1] << 8)); }

struct PcxGeometry {
    uint32_t width = 0;   // rounded up to a multiple of 4
    uint32_t height = 0;
    uint16_t bytes_per_line = 0;
};

// False when the file is unusable for a BM.
bool pcx_geometry(BitmapBlock file, PcxGeometry& g) {
    if (file.size() < PCX_HEADER_AND_PALETTE || file.size() - PCX_HEADER_AND_PALETTE > MAX_BLOCK_BYTES)
        return false;
    if (file[PCX_VERSION] != PCX_VERSION_256_COLOURS && file[PCX_MAKER] != PCX_MAKER_ID) return false;
    // Extents are unsigned 16-bit: a maximum below the minimum wraps to a
    // huge size and is refused by the limits below.
    const uint32_t w = uint16_t(word_at(file, PCX_XMAX) - word_at(file, PCX_XMIN) + 1);
    g.width = (w + PLANES - 1) / PLANES * PLANES;
    g.height = uint16_t(word_at(file, PCX_YMAX) - word_at(file, PCX_YMIN) + 1);
    g.bytes_per_line = word_at(file, PCX_BYTES_PER_LINE);
    return g.height <= PCX_MAX_HEIGHT && g.width <= PCX_MAX_WIDTH;
}

}  // namespace

uint16_t PCXImageToBMSize(BitmapBlock file) {
    PcxGeometry g;
    if (!pcx_geometry(file, g)) return 0;
    return uint16_t(g.width * g.height + HEADER_BYTES);
}

bool PCXImageToBM(BitmapBlock file, BitmapDest bm) {
    PcxGeometry g;
    if (!pcx_geometry(file, g) || bm.size() < g.width * g.height + HEADER_BYTES) return false;
    bm[0] = uint8_t(g.width);
    bm[1] = uint8_t(g.height);
    const uint8_t* data = file.data() + PCX_HEADER_BYTES;
    const uint8_t* end = file.data() + file.size() - PCX_UNDECODED_TAIL;
    const uint32_t stored = std::min<uint32_t>(g.bytes_per_line, g.width);
    uint32_t row = 0;
    uint32_t col = 0;
    // The data run out before the last row only in a damaged file; the rows
    // not reached keep what the caller put there.
    while (row < g.height && data < end) {
        uint8_t value = *data++;
        uint32_t count = 1;
        if ((value & PCX_RUN_FLAGS) == PCX_RUN_FLAGS) {
            if (data == end) break;
            count = value & PCX_RUN_LENGTH;
            value = *data++;
        }
        for (; count > 0 && row < g.height; --count) {
            if (col < stored) bm[HEADER_BYTES + row * g.width + col] = value;
            if (++col == g.bytes_per_line) {
                col = 0;
                ++row;
            }
        }
    }
    return true;
}
