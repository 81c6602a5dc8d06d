// X_Bitmap: the compiled (CBM) and run-length (IBM) forms of a PBM.
//
// A CBM is 16-bit real-mode code: SI points 128 bytes past the bitmap's
// top-left byte column, DX is the sequencer data port with the map mask
// selected, AL the plane mask. It uses only seven instruction forms (next
// plane, out dx,al, byte/word stores with 8/16-bit displacement, retf).
// PutCBM translates a block once into the plane bytes it stores and draws
// those in one pass; under register settings the card's fast paths do not
// cover, it runs the code with an interpreter, store by store.
//
// Invariants: the compiler and its size walk share one routine, so CBMSize
// always equals what PBMtoCBM writes (likewise IBMSize and PBMtoIBM); no
// routine reads or writes outside the blocks it is given.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "X_Bitmap.h"
#include "X_Bitmap_Internal.h"
#include "X_Const.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_bulk.h"

using namespace xbm;

namespace {

constexpr uint32_t MAX_BLOCK_BYTES = 65535;

// --- CBM instruction forms ---------------------------------------------------
constexpr uint8_t OP_NEXT_PLANE[] = {0xD0, 0xC0, 0x83, 0xD6, 0x00};  // rol al,1 / adc si,0
constexpr size_t OP_NEXT_PLANE_LEN = sizeof OP_NEXT_PLANE;
constexpr uint8_t OP_OUT_DX_AL = 0xEE;
constexpr uint8_t OP_MOV_BYTE = 0xC6;  // mov byte [si+d],imm8
constexpr uint8_t OP_MOV_WORD = 0xC7;  // mov word [si+d],imm16
constexpr uint8_t MODRM_SI_DISP8 = 0x44;
constexpr uint8_t MODRM_SI_DISP16 = 0x84;
constexpr uint8_t OP_RETF = 0xCB;
constexpr int32_t SI_BIAS = 128;  // lets the first rows use 8-bit displacements
constexpr int32_t DISP8_MIN = -128;
constexpr int32_t DISP8_MAX = 127;
constexpr uint8_t CBM_PLANE_MASKS[PLANES] = {0x11, 0x22, 0x44, 0x88};
constexpr uint8_t PLANE_MASK_WRAP_BIT = 0x80;

// Collects emitted bytes, or only counts them when there is no output.
struct Emitter {
    uint8_t* out = nullptr;
    size_t size = 0;
    void put(uint8_t b) {
        if (out) out[size] = b;
        ++size;
    }
    void put_disp(bool short_form, int32_t d) {
        put(uint8_t(d));
        if (!short_form) put(uint8_t(uint32_t(d) >> 8));
    }
};

bool opaque(uint8_t v) { return v != TRANSPARENT; }

// The compiler's walk; `out` null counts. pbm must be complete.
size_t compile(uint16_t step, BitmapBlock pbm, uint8_t* out) {
    const PbmHeader h = pbm_header(pbm);
    const size_t plane_bytes = size_t(h.w4) * h.h;
    const uint8_t* planes = pbm.data() + HEADER_BYTES;
    Emitter e{out, 0};
    int plane_in_use = 0;
    for (int j = 0; j < PLANES; ++j) {
        for (unsigned r = 0; r < h.h; ++r) {
            const uint8_t* row = planes + j * plane_bytes + size_t(r) * h.w4;
            for (unsigned c = 0; c < h.w4;) {
                if (!opaque(row[c])) {
                    ++c;
                    continue;
                }
                if (plane_in_use < j) {
                    for (; plane_in_use < j; ++plane_in_use)
                        for (uint8_t b : OP_NEXT_PLANE) e.put(b);
                    e.put(OP_OUT_DX_AL);
                }
                const int32_t d = int32_t(r) * step + int32_t(c) - SI_BIAS;
                const bool short_form = d >= DISP8_MIN && d <= DISP8_MAX;
                const bool pair = c + 1 < h.w4 && opaque(row[c + 1]);
                e.put(pair ? OP_MOV_WORD : OP_MOV_BYTE);
                e.put(short_form ? MODRM_SI_DISP8 : MODRM_SI_DISP16);
                e.put_disp(short_form, d);
                e.put(row[c]);
                if (pair) e.put(row[c + 1]);
                c += 2;  // after a byte store the next byte is transparent or past the row
            }
        }
    }
    e.put(OP_RETF);
    return e.size;
}

}  // namespace

uint16_t CBMSize(uint16_t step, BitmapBlock pbm) {
    if (!pbm_complete(pbm)) return 0;
    const size_t n = compile(step, pbm, nullptr);
    return n > MAX_BLOCK_BYTES ? 0 : uint16_t(n);
}

uint16_t PBMtoCBM(uint16_t step, BitmapBlock pbm, BitmapDest code) {
    const uint16_t n = CBMSize(step, pbm);
    if (n == 0 || code.size() < n) return 0;
    return uint16_t(compile(step, pbm, code.data()));
}

namespace {

// One instruction of a CBM: a store of `count` immediate bytes at SI + disp.
enum class CbmOp { end, next_plane, out, store };
struct CbmInstr {
    CbmOp op = CbmOp::end;
    uint16_t disp = 0;
    uint8_t count = 0;
    const uint8_t* imm = nullptr;
};

// The instruction at pc, which moves past it; end at retf, at the end of
// the block or at a byte that is not one of the seven forms (the block is
// then not a CBM).
CbmInstr next_instr(BitmapBlock code, size_t& pc) {
    const size_t n = code.size();
    auto has = [&](size_t len) { return pc + len <= n; };
    if (pc >= n) return {};
    const uint8_t op = code[pc];
    if (op == OP_OUT_DX_AL) {
        ++pc;
        return {CbmOp::out};
    }
    if (op == OP_NEXT_PLANE[0]) {
        if (!has(OP_NEXT_PLANE_LEN) ||
            !std::equal(OP_NEXT_PLANE, OP_NEXT_PLANE + OP_NEXT_PLANE_LEN, code.begin() + std::ptrdiff_t(pc)))
            return {};
        pc += OP_NEXT_PLANE_LEN;
        return {CbmOp::next_plane};
    }
    if ((op != OP_MOV_BYTE && op != OP_MOV_WORD) || !has(2)) return {};
    const uint8_t modrm = code[pc + 1];
    if (modrm != MODRM_SI_DISP8 && modrm != MODRM_SI_DISP16) return {};
    const size_t disp_len = modrm == MODRM_SI_DISP8 ? 1 : 2;
    const size_t imm_len = op == OP_MOV_WORD ? 2 : 1;
    if (!has(2 + disp_len + imm_len)) return {};
    const uint8_t* p = code.data() + pc + 2;
    const uint16_t d = disp_len == 1 ? uint16_t(int8_t(p[0])) : uint16_t(p[0] | (p[1] << 8));
    pc += 2 + disp_len + imm_len;
    return {CbmOp::store, d, uint8_t(imm_len), p + disp_len};
}

// Runs CBM code on the card, instruction by instruction.
void run_cbm(BitmapBlock code, uint16_t si, uint8_t al) {
    for (size_t pc = 0;;) {
        const CbmInstr in = next_instr(code, pc);
        switch (in.op) {
            case CbmOp::end: return;
            case CbmOp::out: pc::outb(pc::SC_DATA, al); break;
            case CbmOp::next_plane: {
                const bool carry = al & PLANE_MASK_WRAP_BIT;
                al = uint8_t((al << 1) | (al >> 7));
                si = uint16_t(si + (carry ? 1 : 0));
                break;
            }
            case CbmOp::store:
                // Plain CPU writes; only an out changes how they land.
                for (uint8_t i = 0; i < in.count; ++i) pc::vga_write(uint16_t(si + in.disp + i), in.imm[i]);
                break;
        }
    }
}

// A CBM's effect worked out once, for the host to draw in one pass. Its
// plane mask starts as 11h shifted by x mod 4 and each next-plane step
// rotates it, carrying into SI once every four steps: after t steps the
// stores land in plane (x + t) mod 4 at SI + (x mod 4 + t) div 4 + disp,
// which is plane byte 4 * SI + x mod 4 + 4 * disp + t. So the stores are
// plane bytes at fixed distances from 4 * SI + x mod 4 whatever the
// sprite's x, as long as every store follows an out of the steps before it
// (a compiler's code always does). Code that stores under an older mask is
// left to the interpreter.
struct TranslatedCbm {
    bool direct = false;  // false: the interpreter runs it
    std::vector<pc::PlaneByteSpan> spans;
    std::vector<uint8_t> values, masks;  // no masks: the non-zero values are stored
    int32_t lo = 0, hi = 0;     // the plane bytes the spans lie in
    uint64_t stores = 0;        // byte writes the code makes
    uint32_t outs = 0;          // map-mask writes it makes
    int32_t last_out_steps = -1;  // next-plane steps before its last out; -1: none
};

// Stores closer than this to the span before join it (the gap under 00h masks).
constexpr uint32_t SPAN_JOIN_GAP = pc::PLANE_SPAN_STEP;

void translate_cbm(BitmapBlock code, TranslatedCbm& t) {
    t = TranslatedCbm{};
    struct PlaneByte {
        int32_t rel;
        uint8_t value;
    };
    std::vector<PlaneByte> stored;
    int32_t steps = 0, out_steps = 0;  // PutCBM's own out comes first
    for (size_t pc = 0;;) {
        const CbmInstr in = next_instr(code, pc);
        if (in.op == CbmOp::end) break;
        if (in.op == CbmOp::out) {
            ++t.outs;
            out_steps = t.last_out_steps = steps;
        } else if (in.op == CbmOp::next_plane) {
            ++steps;
        } else {
            if (steps != out_steps) return;
            for (uint8_t i = 0; i < in.count; ++i)
                stored.push_back({PLANES * (int32_t(int16_t(in.disp)) + i) + steps, in.imm[i]});
            t.stores += in.count;
        }
    }
    // In address order; of two stores to one byte the later one counts.
    std::stable_sort(stored.begin(), stored.end(), [](const PlaneByte& a, const PlaneByte& b) { return a.rel < b.rel; });
    auto pad = [&] {
        for (pc::PlaneByteSpan& s = t.spans.back(); s.len % pc::PLANE_SPAN_STEP; ++s.len) {
            t.values.push_back(0);
            t.masks.push_back(0);
        }
    };
    for (size_t i = 0; i < stored.size(); ++i) {
        if (i + 1 < stored.size() && stored[i + 1].rel == stored[i].rel) continue;
        const int32_t rel = stored[i].rel;
        if (t.spans.empty() || rel - t.spans.back().rel >= int32_t(t.spans.back().len + SPAN_JOIN_GAP)) {
            if (!t.spans.empty()) pad();
            t.spans.push_back({rel, 0});
        }
        for (pc::PlaneByteSpan& s = t.spans.back(); s.rel + int32_t(s.len) < rel; ++s.len) {
            t.values.push_back(0);
            t.masks.push_back(0);
        }
        t.values.push_back(stored[i].value);
        t.masks.push_back(0xFF);
        ++t.spans.back().len;
    }
    if (!t.spans.empty()) {
        pad();
        t.lo = t.spans.front().rel;
        t.hi = t.spans.back().rel + int32_t(t.spans.back().len);
    }
    // A compiler's code stores no 0 (transparent) byte: its values are their own mask.
    if (std::none_of(stored.begin(), stored.end(), [](const PlaneByte& b) { return b.value == 0; })) t.masks.clear();
    t.direct = true;
}

// Sprites a game draws in turn.
constexpr size_t CACHED_SPRITES = 8;

}  // namespace

void PutCBM(int16_t x, int16_t y, BitmapBlock code) {
    const uint16_t si = uint16_t(uint32_t(int32_t(y)) * BytesPerLine + uint32_t(int32_t(x) >> 2) + ScreenOfs +
                                 SI_BIAS);
    const unsigned phase = unsigned(x) & (PLANES - 1);
    const uint8_t mask = CBM_PLANE_MASKS[phase];
    select_map_mask();
    pc::outb(pc::SC_DATA, mask);
    if (pc::vga_planar_fast()) {
        static BlockCache<TranslatedCbm, CACHED_SPRITES> translated;
        const TranslatedCbm& t = translated.find(code, translate_cbm);
        if (t.direct) {
            const pc::PlaneBytes draw{t.spans.data(), t.spans.size(), t.values.data(),
                                      t.masks.empty() ? nullptr : t.masks.data(), t.lo, t.hi};
            pc::vga_put_plane_bytes(PLANES * uint32_t(si) + phase, draw, t.stores);
            // The code's outs change only the map mask: they can be counted after its stores.
            pc::count_port_writes(t.outs);
            if (t.last_out_steps >= 0)
                pc::vga_set_map_mask(pc::vga(), std::rotl(mask, t.last_out_steps % 8));
            return;
        }
    }
    run_cbm(code, si, mask);
}

// --- IBM -----------------------------------------------------------------------------

namespace {

constexpr uint8_t TRANSPARENT_RUN = 0;

// The run coder's walk over all 4 * H plane rows; `out` null counts.
size_t code_runs(BitmapBlock pbm, uint8_t* out) {
    const PbmHeader h = pbm_header(pbm);
    Emitter e{out, 0};
    e.put(uint8_t(PLANES * h.w4));
    e.put(h.h);
    const uint8_t* row = pbm.data() + HEADER_BYTES;
    for (unsigned r = 0; r < unsigned(PLANES) * h.h; ++r, row += h.w4) {
        unsigned s = 0;
        for (unsigned c = 1; c <= h.w4; ++c) {
            if (c < h.w4 && opaque(row[c]) == opaque(row[s])) continue;
            if (opaque(row[s])) {
                e.put(uint8_t(c - s));
                for (unsigned i = s; i < c; ++i) e.put(row[i]);
            } else {
                e.put(TRANSPARENT_RUN);
                e.put(uint8_t(c - s));
            }
            s = c;
        }
    }
    return e.size;
}

// Runs are short: up to RUN_CHUNK bytes move as one fixed-size copy, which
// may write past the run (the decode buffer has the slack, and later runs
// overwrite it); the source is never read past the block.
constexpr unsigned RUN_CHUNK = 16;

void copy_run(uint8_t* out, const uint8_t* p, unsigned n, const uint8_t* end) {
    if (n <= RUN_CHUNK && unsigned(end - p) >= RUN_CHUNK) std::memcpy(out, p, RUN_CHUNK);
    else std::memcpy(out, p, n);
}

void clear_run(uint8_t* out, unsigned n) {
    if (n <= RUN_CHUNK) std::memset(out, TRANSPARENT, RUN_CHUNK);
    else std::memset(out, TRANSPARENT, n);
}

// The plane rows of an IBM decoded into `planes` (4 planes of H rows of W4
// bytes, transparent runs as 0), with every run cut at its row's end as the
// drawing does; opaque_bytes counts the bytes of the opaque runs. False when
// the draw would not run to its end (the block ends inside the runs): the
// caller then draws run by run.
bool decode_ibm(const uint8_t* p, const uint8_t* end, unsigned w4, unsigned h, uint8_t* planes,
                size_t& opaque_bytes) {
    uint8_t* out = planes;
    opaque_bytes = 0;
    for (unsigned r = 0; r < unsigned(PLANES) * h; ++r, out += w4) {
        for (unsigned covered = 0; covered < w4;) {
            if (p == end) return false;
            const uint8_t n = *p++;
            if (n != TRANSPARENT_RUN) {
                if (unsigned(end - p) < n) return false;
                const unsigned take = std::min<unsigned>(n, w4 - covered);
                copy_run(out + covered, p, take, end);
                p += n;
                covered += take;
                opaque_bytes += take;
            } else {
                if (p == end) return false;
                const unsigned take = std::min<unsigned>(*p++, w4 - covered);
                clear_run(out + covered, take);
                covered += take;
            }
        }
    }
    return true;
}

// Draws the decoded planes: plane k of the IBM is screen plane (x + k) mod 4.
template <bool Masked>
void put_decoded(uint16_t x, uint16_t row_start, unsigned w4, unsigned h, const uint8_t* planes) {
    select_map_mask();
    pc::vga_put_bitmap<Masked>(row_start, x, planes, w4, h, BytesPerLine);
}

// Run by run: the draw of a block that ends early stops where it ends.
template <bool Masked>
void put_runs(uint16_t x, uint16_t row_start, unsigned w4, unsigned h, const uint8_t* p, const uint8_t* end) {
    const uint16_t step = BytesPerLine;
    select_map_mask();
    for (int k = 0; k < PLANES; ++k) {
        const unsigned xk = unsigned(x) + unsigned(k);
        pc::outb(pc::SC_DATA, uint8_t(1u << (xk % PLANES)));
        uint16_t line = uint16_t(row_start + xk / PLANES);
        for (unsigned r = 0; r < h; ++r, line = uint16_t(line + step)) {
            for (unsigned covered = 0; covered < w4;) {
                if (p == end) return;
                const uint8_t n = *p++;
                if (n != TRANSPARENT_RUN) {
                    // Opaque run: never more than the row has left or the block holds.
                    const unsigned take = std::min<unsigned>({n, w4 - covered, unsigned(end - p)});
                    write_run<false>(uint16_t(line + covered), p, int(take));
                    if (unsigned(end - p) < n) return;
                    p += n;
                    covered += take;
                } else {
                    if (p == end) return;
                    const unsigned take = std::min<unsigned>(*p++, w4 - covered);
                    if (!Masked) fill_run(uint16_t(line + covered), TRANSPARENT, int(take));
                    covered += take;
                }
            }
        }
    }
}

// The decoded planes of an IBM, kept with the block (BlockCache): a block
// drawn again with the same bytes decodes to the same planes, and the runs
// decode one after the other, each waiting for the length before it.
struct DecodedIbm {
    bool complete = false;        // false: the block ends inside its runs
    std::vector<uint8_t> planes;  // 4 planes of H rows of W4 bytes, and the run copies' slack
    size_t bytes = 0;             // of the planes
    size_t opaque_bytes = 0;      // in opaque runs
    std::optional<bool> zero_in_opaque_run;  // found at the first transparent draw
};

// The decoded planes of ibm (w4 by h, runs from p), or null when the draw
// must go run by run: the block ends inside its runs, or for a transparent
// draw an opaque run holds a 0, which the run-by-run draw writes and a
// transparent store of the planes would skip.
const uint8_t* decoded_planes(BitmapBlock ibm, unsigned w4, unsigned h, const uint8_t* p, bool masked) {
    static BlockCache<DecodedIbm, CACHED_SPRITES> decoded;
    DecodedIbm& d = decoded.find(ibm, [&](BitmapBlock block, DecodedIbm& f) {
        f.bytes = size_t(PLANES) * w4 * h;
        f.planes.resize(f.bytes + RUN_CHUNK);
        f.complete = decode_ibm(p, block.data() + block.size(), w4, h, f.planes.data(), f.opaque_bytes);
        f.zero_in_opaque_run.reset();
    });
    if (!d.complete) return nullptr;
    if (!masked) return d.planes.data();
    if (!d.zero_in_opaque_run) {
        // Every byte outside the opaque runs is 0.
        const auto planes_end = d.planes.begin() + std::ptrdiff_t(d.bytes);
        const size_t non_zero = d.bytes - size_t(std::count(d.planes.begin(), planes_end, 0));
        d.zero_in_opaque_run = non_zero != d.opaque_bytes;
    }
    return *d.zero_in_opaque_run ? nullptr : d.planes.data();
}

// Both draws store the decoded planes whole where they can: the opaque one
// writes every byte, the transparent one the bytes of its opaque runs, which
// are then exactly the planes' non-zero bytes.
template <bool Masked>
void put_ibm(uint16_t x, uint16_t y, BitmapBlock ibm) {
    if (ibm.size() < HEADER_BYTES) return;
    const PbmHeader h = pbm_header(ibm);
    const unsigned w4 = h.w4 / PLANES;  // the IBM header holds the width in pixels
    const uint16_t row_start = uint16_t(uint32_t(y) * BytesPerLine + ScreenOfs);
    const uint8_t* p = ibm.data() + HEADER_BYTES;
    if (const uint8_t* planes = decoded_planes(ibm, w4, h.h, p, Masked))
        put_decoded<Masked>(x, row_start, w4, h.h, planes);
    else
        put_runs<Masked>(x, row_start, w4, h.h, p, ibm.data() + ibm.size());
}

}  // namespace

uint16_t IBMSize(BitmapBlock pbm) {
    // The IBM header holds the width in pixels in one byte.
    if (!pbm_complete(pbm) || PLANES * pbm_header(pbm).w4 > UINT8_MAX) return 0;
    const size_t n = code_runs(pbm, nullptr);
    return n > MAX_BLOCK_BYTES ? 0 : uint16_t(n);
}

bool PBMtoIBM(BitmapBlock pbm, BitmapDest ibm) {
    const uint16_t n = IBMSize(pbm);
    if (n == 0 || ibm.size() < n) return false;
    code_runs(pbm, ibm.data());
    return true;
}

void PutIBM(uint16_t x, uint16_t y, BitmapBlock ibm) { put_ibm<false>(x, y, ibm); }
void PutIBMMasked(uint16_t x, uint16_t y, BitmapBlock ibm) { put_ibm<true>(x, y, ibm); }
