// Drawing speed of the bitmap forms on the emulated card - a 64 x 64 sprite
// with about half its pixels transparent drawn as PBM, masked PBM, CBM, IBM
// (the same block again and again, and two blocks in turn) and masked IBM -
// each beside a plain linear-buffer blit of the same sprite
// (row copies for the opaque forms, a branch-free per-pixel select for the
// transparent ones). And the GIF decoder against the reference decoder on the same
// large picture, both into memory. Every benchmark times its baseline in the
// same process and reports the ratio as the counter "x_baseline".
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Const.h"
#include "X_Gif.h"
#include "bench_host.h"
#include "bench_ratio.h"
#include "platform/observe.h"
#include "platform/vga/plane_interleave.h"
#include "platform/vga/vga.h"

#if PLANOR_BENCH_GIFLIB
#include <gif_lib.h>

#include "gif_reference.h"
#endif

namespace {

constexpr Word MODE_320X200 = 0;
constexpr Word SCREEN_W = 320, SCREEN_H = 200;
constexpr int SPRITE = 64;
constexpr int SPRITE_W4 = SPRITE / 4;
constexpr Word AT_X = 101, AT_Y = 40;  // not on a byte column: the planes wrap

using Bytes = std::vector<uint8_t>;

void fresh_mode() {
    pc::inspect::reset_machine();
    pc::outw(pc::GC_INDEX, pc::GC_BIT_MASK | 0xFF00);
    x_set_mode(MODE_320X200, SCREEN_W);
}

// The sprite as linear pixels: about half of them 0, in runs of all lengths.
const Bytes& sprite_pixels() {
    static const Bytes px = [] {
        std::mt19937 rng(97);
        Bytes p(SPRITE * SPRITE);
        bool opaque = false;
        for (size_t i = 0; i < p.size();) {
            const size_t run = 1 + rng() % 9;
            for (size_t k = 0; k < run && i < p.size(); ++k, ++i) p[i] = opaque ? uint8_t(1 + rng() % 255) : 0;
            opaque = !opaque;
        }
        return p;
    }();
    return px;
}

const Bytes& sprite_pbm() {
    static const Bytes pbm = [] {
        Bytes b(2 + SPRITE * SPRITE);
        b[0] = SPRITE_W4;
        b[1] = SPRITE;
        for (int r = 0; r < SPRITE; ++r)
            for (int c = 0; c < SPRITE; ++c)
                b[2 + (c % 4) * SPRITE_W4 * SPRITE + r * SPRITE_W4 + c / 4] = sprite_pixels()[r * SPRITE + c];
        return b;
    }();
    return pbm;
}

Bytes& linear_screen() {
    static Bytes b(size_t(SCREEN_W) * SCREEN_H);
    return b;
}

void linear_blit() {
    uint8_t* dst = linear_screen().data() + AT_Y * SCREEN_W + AT_X;
    const uint8_t* src = sprite_pixels().data();
    for (int r = 0; r < SPRITE; ++r) std::memcpy(dst + r * SCREEN_W, src + r * SPRITE, SPRITE);
    benchmark::DoNotOptimize(linear_screen().data());
    benchmark::ClobberMemory();
}

// A branch-free select in 16-byte vectors, d := s where s is not 0: what
// a transparent blit costs when it is written for speed.
using Pixels16 = uint8_t __attribute__((vector_size(16)));
constexpr int VECTOR_BYTES = int(sizeof(Pixels16));
static_assert(SPRITE % VECTOR_BYTES == 0);

void linear_blit_masked() {
    uint8_t* dst = linear_screen().data() + AT_Y * SCREEN_W + AT_X;
    const uint8_t* src = sprite_pixels().data();
    for (int r = 0; r < SPRITE; ++r) {
        for (int c = 0; c < SPRITE; c += VECTOR_BYTES) {
            Pixels16 s, d;
            std::memcpy(&s, src + r * SPRITE + c, sizeof s);
            std::memcpy(&d, dst + r * SCREEN_W + c, sizeof d);
            d = s | (d & Pixels16(s == 0));
            std::memcpy(dst + r * SCREEN_W + c, &d, sizeof d);
        }
    }
    benchmark::DoNotOptimize(linear_screen().data());
    benchmark::ClobberMemory();
}

// The draw against its baseline; throughput in sprite pixels.
template <typename Body, typename Base>
void run_against(benchmark::State& state, Body body, Base baseline, int64_t pixels) {
    state.SetItemsProcessed(bench::run_against(state, body, baseline) * pixels);
}

constexpr int64_t SPRITE_PIXELS = int64_t(SPRITE) * SPRITE;

void BM_PutPBM(benchmark::State& state) {
    fresh_mode();
    run_against(state, [] { PutPBM(AT_X, AT_Y, sprite_pbm()); }, linear_blit, SPRITE_PIXELS);
}
BENCHMARK(BM_PutPBM);

// The card's interleave kernel alone on the rows of the PutPBM draw above
// (the same source planes and plane-byte start, x mod 4 = 1): what the
// draw costs beyond it is the draw's set-up.
void BM_InterleaveKernelOfPutPBM(benchmark::State& state) {
    fresh_mode();
    const uint8_t* planes = sprite_pbm().data() + 2;
    uint8_t* video = reinterpret_cast<uint8_t*>(pc::vga().mem.data());
    const uint32_t start = 4 * (uint32_t(AT_Y) * BytesPerLine + AT_X / 4) + AT_X % 4;
    const pc::InterleaveJob job{video + start, size_t(4) * BytesPerLine,
                                {planes, planes + SPRITE_PIXELS / 4, planes + SPRITE_PIXELS / 2,
                                 planes + 3 * SPRITE_PIXELS / 4},
                                SPRITE_W4, SPRITE, SPRITE};
    run_against(state, [&] { benchmark::DoNotOptimize(pc::interleave_rows<false>(job)); }, linear_blit,
                SPRITE_PIXELS);
}
BENCHMARK(BM_InterleaveKernelOfPutPBM);

void BM_PutPBMMasked(benchmark::State& state) {
    fresh_mode();
    run_against(state, [] { PutPBMMasked(AT_X, AT_Y, sprite_pbm()); }, linear_blit_masked, SPRITE_PIXELS);
}
BENCHMARK(BM_PutPBMMasked);

void BM_PutCBM(benchmark::State& state) {
    fresh_mode();
    Bytes code(CBMSize(BytesPerLine, sprite_pbm()));
    PBMtoCBM(BytesPerLine, sprite_pbm(), code);
    run_against(state, [&] { PutCBM(AT_X, AT_Y, code); }, linear_blit_masked, SPRITE_PIXELS);
    state.counters["code_bytes"] = double(code.size());
}
BENCHMARK(BM_PutCBM);

// The compiled sprite against the masked planar draw of the same sprite,
// both on the card: x_baseline is PutCBM's time over PutPBMMasked's.
void BM_PutCBMAgainstPutPBMMasked(benchmark::State& state) {
    fresh_mode();
    Bytes code(CBMSize(BytesPerLine, sprite_pbm()));
    PBMtoCBM(BytesPerLine, sprite_pbm(), code);
    run_against(
        state, [&] { PutCBM(AT_X, AT_Y, code); }, [] { PutPBMMasked(AT_X, AT_Y, sprite_pbm()); }, SPRITE_PIXELS);
}
BENCHMARK(BM_PutCBMAgainstPutPBMMasked);

Bytes sprite_ibm() {
    Bytes ibm(IBMSize(sprite_pbm()));
    PBMtoIBM(sprite_pbm(), ibm);
    return ibm;
}

void BM_PutIBM(benchmark::State& state) {
    fresh_mode();
    const Bytes ibm = sprite_ibm();
    run_against(state, [&] { PutIBM(AT_X, AT_Y, ibm); }, linear_blit, SPRITE_PIXELS);
    state.counters["ibm_bytes"] = double(ibm.size());
}
BENCHMARK(BM_PutIBM);

// Two sprites of the same size drawn in turn: no draw finds the block it
// decoded last, so every draw decodes its runs.
void BM_PutIBMAlternating(benchmark::State& state) {
    fresh_mode();
    const Bytes ibm = sprite_ibm();
    Bytes other_pbm = sprite_pbm();
    for (size_t i = 2; i < other_pbm.size(); ++i)
        if (other_pbm[i] != 0) other_pbm[i] = uint8_t(other_pbm[i] % 255 + 1);  // other colours, the same runs
    Bytes other(IBMSize(other_pbm));
    PBMtoIBM(other_pbm, other);
    bool first = true;
    run_against(
        state,
        [&] {
            PutIBM(AT_X, AT_Y, first ? ibm : other);
            first = !first;
        },
        linear_blit, SPRITE_PIXELS);
}
BENCHMARK(BM_PutIBMAlternating);

void BM_PutIBMMasked(benchmark::State& state) {
    fresh_mode();
    const Bytes ibm = sprite_ibm();
    run_against(state, [&] { PutIBMMasked(AT_X, AT_Y, ibm); }, linear_blit_masked, SPRITE_PIXELS);
}
BENCHMARK(BM_PutIBMMasked);

#if PLANOR_BENCH_GIFLIB

constexpr int PICTURE_W = 640, PICTURE_H = 480;
constexpr int PICTURE_COLOURS = 256;

// A large photograph-like picture: smooth gradients with some noise,
// encoded by the reference library.
const Bytes& large_gif() {
    static const Bytes gif = [] {
        Bytes out;
        int err = 0;
        GifFileType* g = EGifOpen(&out, [](GifFileType* gf, const GifByteType* b, int n) {
            auto* v = static_cast<Bytes*>(gf->UserData);
            v->insert(v->end(), b, b + n);
            return n;
        }, &err);
        ColorMapObject* map = GifMakeMapObject(PICTURE_COLOURS, nullptr);
        for (int i = 0; i < PICTURE_COLOURS; ++i)
            map->Colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
        EGifPutScreenDesc(g, PICTURE_W, PICTURE_H, 8, 0, map);
        EGifPutImageDesc(g, 0, 0, PICTURE_W, PICTURE_H, false, nullptr);
        std::mt19937 rng(5);
        std::vector<GifPixelType> line(PICTURE_W);
        for (int y = 0; y < PICTURE_H; ++y) {
            for (int x = 0; x < PICTURE_W; ++x)
                line[x] = GifPixelType(((x / 3 + y / 2) + (rng() % 8 == 0 ? rng() % 5 : 0)) % PICTURE_COLOURS);
            EGifPutLine(g, line.data(), PICTURE_W);
        }
        EGifCloseFile(g, &err);
        GifFreeMapObject(map);
        return out;
    }();
    return gif;
}

void BM_GifDecodeToMemory(benchmark::State& state) {
    bench::use_waiting_host();
    fresh_mode();
    Bytes ours(size_t(PICTURE_W) * PICTURE_H);
    bench::Image theirs;  // reused, so the baseline allocates nothing
    GifPixelProc = [&](uint16_t x, uint16_t y, uint8_t c) { ours[size_t(y) * PICTURE_W + x] = c; };
    run_against(
        state,
        [&] {
            LoadGIFImage(large_gif(), 0, 0, GIF_WRITER_PROC, 1, 0, 0);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] { bench::reference_decode(large_gif(), theirs); }, int64_t(PICTURE_W) * PICTURE_H);
    if (ours != theirs.pixels) state.SkipWithError("the two decoders disagree");
    state.counters["gif_bytes"] = double(large_gif().size());
}
BENCHMARK(BM_GifDecodeToMemory)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
