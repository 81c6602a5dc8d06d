// The card's bulk paths against its byte-by-byte sequences: every drawing
// routine that uses them, and the card operations themselves, run twice on
// the same random machine - once as they run normally, once with the byte
// paths forced - and must leave the same video memory, latches, registers,
// port-write count and machine time. Positions, sizes, masks and page
// offsets are random, with many runs across the 64 KB wrap.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Gif.h"
#include "platform/host/host_headless.h"
#include "platform/machine.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/vga/plane_interleave.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_bulk.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr Word MODE_320X200 = 0;
constexpr int CASES = 100;

// What a bulk path may touch.
struct Outcome {
    std::vector<uint32_t> mem;
    uint32_t latch = 0;
    std::vector<uint8_t> regs;
    uint64_t port_writes = 0;
    int64_t elapsed_ns = 0;
    bool operator==(const Outcome&) const = default;
};

std::vector<uint8_t> registers() {
    const pc::VgaState& v = pc::vga();
    std::vector<uint8_t> r;
    for (uint8_t b : v.sc) r.push_back(b);
    for (uint8_t b : v.gc) r.push_back(b);
    r.push_back(v.sc_index);
    r.push_back(v.gc_index);
    return r;
}

// A fresh machine in a Mode X mode with random video memory.
void random_machine(uint32_t seed) {
    pc::inspect::reset_machine();
    x_set_mode(MODE_320X200, 320);
    uint32_t r = seed | 1;  // xorshift: fast enough for 64 K words per run
    for (uint32_t& w : pc::vga().mem) {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        w = r;
    }
}

// Runs draw on the machine setup made, bulk or byte by byte.
Outcome run(const std::function<void()>& setup, const std::function<void()>& draw, bool bytewise) {
    setup();
    pc::vga_force_byte_paths(bytewise);
    const uint64_t writes = pc::port_writes();
    const int64_t t0 = pc::now_ns();
    draw();
    const int64_t t1 = pc::now_ns();
    pc::vga_force_byte_paths(false);
    return Outcome{std::vector<uint32_t>(pc::vga().mem.begin(), pc::vga().mem.end()), pc::vga().latch, registers(),
                   pc::port_writes() - writes, t1 - t0};
}

void expect_same(const std::function<void()>& setup, const std::function<void()>& draw, const std::string& what) {
    const Outcome bulk = run(setup, draw, false);
    const Outcome bytes = run(setup, draw, true);
    EXPECT_EQ(bulk.mem == bytes.mem, true) << what << ": video memory differs";
    EXPECT_EQ(bulk.latch, bytes.latch) << what;
    EXPECT_EQ(bulk.regs, bytes.regs) << what;
    EXPECT_EQ(bulk.port_writes, bytes.port_writes) << what;
    EXPECT_EQ(bulk.elapsed_ns, bytes.elapsed_ns) << what;
}

// A PBM of random size whose pixels are 0 about a third of the time.
Bytes random_pbm(std::mt19937& rng) {
    const int w4 = 1 + int(rng() % 24), h = 1 + int(rng() % 40);
    Bytes b(2 + size_t(4) * w4 * h);
    b[0] = uint8_t(w4);
    b[1] = uint8_t(h);
    for (size_t i = 2; i < b.size(); ++i) b[i] = rng() % 3 == 0 ? 0 : uint8_t(1 + rng() % 255);
    return b;
}

// A page offset that often puts the drawing across the 64 KB wrap.
Word random_page(std::mt19937& rng) { return rng() % 2 ? Word(0x10000 - rng() % 4000) : Word(rng()); }

}  // namespace

TEST(BulkPaths, PlanarAndRunLengthDrawsMatchTheByteByByteDraws) {
    std::mt19937 rng(12);
    for (int i = 0; i < CASES; ++i) {
        const uint32_t seed = rng();
        const Bytes pbm = random_pbm(rng);
        Bytes ibm(IBMSize(pbm));
        ASSERT_TRUE(PBMtoIBM(pbm, ibm));
        Bytes cut_ibm(ibm.begin(), ibm.begin() + std::ptrdiff_t(2 + rng() % (ibm.size() - 1)));  // ends early
        Bytes cbm(CBMSize(80, pbm));
        ASSERT_EQ(PBMtoCBM(80, pbm, cbm), cbm.size());
        const Bytes cut_cbm(cbm.begin(), cbm.begin() + std::ptrdiff_t(rng() % cbm.size()));
        const Word x = Word(rng() % 400), y = Word(rng() % 260), page = random_page(rng);
        const Word clip[4] = {Word(rng() % 40), Word(rng() % 90), Word(rng() % 100), Word(rng() % 220)};
        auto setup = [&] {
            random_machine(seed);
            ScreenOfs = page;
            ClipLeft = clip[0];
            ClipRight = Word(clip[0] + clip[1]);
            ClipTop = clip[2];
            ClipBottom = Word(clip[2] + clip[3]);
        };
        const std::string at = " at " + std::to_string(x) + "," + std::to_string(y) + " page " + std::to_string(page);
        expect_same(setup, [&] { PutPBM(x, y, pbm); }, "PutPBM" + at);
        expect_same(setup, [&] { PutPBMMasked(x, y, pbm); }, "PutPBMMasked" + at);
        expect_same(setup, [&] { PutPBMMaskedClip(Integer(x - 40), Integer(y - 30), pbm); }, "PutPBMMaskedClip" + at);
        expect_same(setup, [&] { PutPBMClipX(Integer(x - 40), Integer(y), pbm); }, "PutPBMClipX" + at);
        expect_same(setup, [&] { PutIBM(x, y, ibm); }, "PutIBM" + at);
        expect_same(setup, [&] { PutIBMMasked(x, y, ibm); }, "PutIBMMasked" + at);
        expect_same(setup, [&] { PutIBM(x, y, cut_ibm); }, "PutIBM of a cut block" + at);
        expect_same(setup, [&] { PutIBMMasked(x, y, cut_ibm); }, "PutIBMMasked of a cut block" + at);
        expect_same(setup, [&] { PutCBM(Integer(x - 40), Integer(y), cbm); }, "PutCBM" + at);
        expect_same(setup, [&] { PutCBM(Integer(x), Integer(y - 30), cut_cbm); }, "PutCBM of a cut block" + at);
    }
}

// Compiled code that no compiler writes: zeros stored, a byte stored twice,
// stores under a mask that the next-plane steps have moved past, more than
// four planes, far displacements; at every x mod 4 on pages across the
// wrap, with each width of the CPU's kernels.
TEST(BulkPaths, HandWrittenCompiledCodeMatchesTheInterpretedCode) {
    const Bytes next = {0xD0, 0xC0, 0x83, 0xD6, 0x00};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    const Bytes out = {0xEE}, retf = {0xCB};
    const struct {
        const char* what;
        Bytes code;
    } cases[] = {
        {"a zero stored", cat({{0xC7, 0x44, 0x80, 0x00, 0x07}, next, out, {0xC6, 0x44, 0x81, 0x00}, retf})},
        {"a byte stored twice", cat({{0xC6, 0x44, 0x80, 0x21, 0xC7, 0x44, 0x80, 0x05, 0x22}, retf})},
        {"stores under an old mask", cat({{0xC6, 0x44, 0x80, 0x21}, next, {0xC6, 0x44, 0x80, 0x22}, out, retf})},
        {"six planes", cat({{0xC6, 0x44, 0x80, 1}, next, out, next, next, next, next, out, {0xC6, 0x44, 0x80, 6}, retf})},
        {"far displacements", cat({{0xC6, 0x84, 0x00, 0x80, 9, 0xC7, 0x84, 0xFF, 0x7F, 3, 4}, next, out,
                                    {0xC6, 0x84, 0x30, 0xF0, 5}})},  // no retf: the block's end stops it
        {"no out at all", cat({{0xC7, 0x44, 0x10, 8, 9}, next, next, retf})},
        {"a compiled sprite", [] {
             std::mt19937 r(5);
             Bytes pbm(2 + 4 * 24 * 7);  // rows of 96 plane bytes: whole and part vector steps
             pbm[0] = 24;
             pbm[1] = 7;
             for (size_t i = 2; i < pbm.size(); ++i) pbm[i] = r() % 3 ? uint8_t(r()) : 0;
             Bytes code(CBMSize(80, pbm));
             PBMtoCBM(80, pbm, code);
             return code;
         }()},
    };
    std::mt19937 rng(28);
    for (const pc::KernelWidth width : {pc::KernelWidth::avx512, pc::KernelWidth::avx2, pc::KernelWidth::baseline})
    for (const auto& c : cases)
        for (int x = 0; x < 8; ++x) {
            pc::limit_kernel_width(width);
            const uint32_t seed = rng();
            const Word page = random_page(rng);
            const Integer y = Integer(rng() % 200);
            auto setup = [&] {
                random_machine(seed);
                ScreenOfs = page;
            };
            expect_same(setup, [&] { PutCBM(Integer(x), y, c.code); },
                        std::string(c.what) + " at x " + std::to_string(x) + " page " + std::to_string(page) +
                            " kernel " + std::to_string(int(width)));
        }
    pc::limit_kernel_width(pc::KernelWidth::avx512);
}

// Every width of 1 to 20 byte columns, and 24, 32 and 33, at every x mod
// 4, on pages and line widths that put rows across the 64 KB wrap or over
// each other, and clip windows that cut the sprite on every side; with the
// CPU's widest kernel and, for the widths where the two differ (16 columns
// or more), with the baseline one. Unclipped sprites of 4 to 32 columns
// whose width is a multiple of 4 take the kernel's whole-sprite form.
TEST(BulkPaths, PlanarDrawsOfEveryWidthAndPlaneOffsetMatchTheByteByByteDraws) {
    struct Placement {
        const char* what;
        Word page, bytes_per_line;
        Integer x0, y;  // the sprite's byte column is x0 div 4 plus the case's shift
    };
    // A row starting 5 offsets before the wrap: the rows below it cross it.
    constexpr Word NEAR_WRAP = Word(0x10000 - 2 * 80 - 5);
    const Placement placements[] = {
        {"in the open", 1000, 80, 40, 20},
        {"across the wrap", NEAR_WRAP, 80, 40, 0},
        {"on lines narrower than the sprite", 300, 6, 40, 10},
        {"clipped on every side", 0, 80, 28, 2},
    };
    constexpr Word CLIP_LEFT = 10, CLIP_RIGHT = 16, CLIP_TOP = 5, CLIP_BOTTOM = 12;
    constexpr int HEIGHT = 9;
    constexpr int WIDE_STEP_W4 = 16;  // the widths that take the kernel's wide steps
    std::vector<int> widths;
    for (int w4 = 1; w4 <= 20; ++w4) widths.push_back(w4);
    widths.insert(widths.end(), {24, 32, 33});
    std::mt19937 rng(78);
    for (bool avx2 : {true, false}) {
        pc::interleave_allow_avx2(avx2);
        for (const Placement& at : placements) {
            for (int w4 : widths) {
                if (!avx2 && w4 < WIDE_STEP_W4) continue;
                Bytes pbm(2 + size_t(4) * w4 * HEIGHT);
                pbm[0] = uint8_t(w4);
                pbm[1] = HEIGHT;
                for (size_t i = 2; i < pbm.size(); ++i) pbm[i] = rng() % 3 == 0 ? 0 : uint8_t(1 + rng() % 255);
                Bytes ibm(IBMSize(pbm));
                ASSERT_TRUE(PBMtoIBM(pbm, ibm));
                const uint32_t seed = rng();
                auto setup = [&] {
                    random_machine(seed);
                    ScreenOfs = at.page;
                    BytesPerLine = at.bytes_per_line;
                    ClipLeft = CLIP_LEFT;
                    ClipRight = CLIP_RIGHT;
                    ClipTop = CLIP_TOP;
                    ClipBottom = CLIP_BOTTOM;
                };
                for (int m = 0; m < 4; ++m) {
                    const Integer x = Integer(at.x0 + 4 * (w4 % 3) + m);  // the clip cuts left, right or both
                    const Word ux = Word(x), uy = Word(at.y);
                    const std::string what = std::string(at.what) + ", " + std::to_string(4 * w4) +
                                             " pixels wide at x " + std::to_string(x) +
                                             (avx2 ? "" : ", baseline kernel");
                    expect_same(setup, [&] { PutPBM(ux, uy, pbm); }, "PutPBM " + what);
                    expect_same(setup, [&] { PutPBMMasked(ux, uy, pbm); }, "PutPBMMasked " + what);
                    expect_same(setup, [&] { PutPBMClipX(x, at.y, pbm); }, "PutPBMClipX " + what);
                    expect_same(setup, [&] { PutPBMMaskedClip(x, at.y, pbm); }, "PutPBMMaskedClip " + what);
                    expect_same(setup, [&] { PutIBM(ux, uy, ibm); }, "PutIBM " + what);
                    expect_same(setup, [&] { PutIBMMasked(ux, uy, ibm); }, "PutIBMMasked " + what);
                }
            }
        }
    }
    pc::interleave_allow_avx2(true);
}

TEST(BulkPaths, BoxesAndLatchCopiesMatchTheByteByByteOnes) {
    std::mt19937 rng(34);
    for (int i = 0; i < CASES; ++i) {
        const uint32_t seed = rng();
        const Word x1 = Word(rng() % 330), y1 = Word(rng() % 210), page = random_page(rng);
        const Word x2 = Word(x1 + rng() % 330), y2 = Word(y1 + 1 + rng() % 120);
        // Destinations near the source overlap it, before and after.
        const Word dx = Word(rng() % 2 ? x1 + rng() % 9 - 4 : rng() % 320);
        const Word dy = Word(rng() % 2 ? y1 + rng() % 5 - 2 : rng() % 400);
        auto setup = [&] {
            random_machine(seed);
            ScreenOfs = page;
        };
        const std::string at = " " + std::to_string(x1) + "," + std::to_string(y1) + " - " + std::to_string(x2) + "," +
                               std::to_string(y2);
        const Word colour = Word(rng() % 256);
        expect_same(setup, [&] { box(x1, y1, x2, y2, colour); }, "box" + at);
        expect_same(setup, [&] { box(0, y1, 320, y2, colour); }, "box of whole lines" + at);  // the rows join up
        expect_same(setup, [&] { x_copy_box(x1, y1, x2, y2, dx, dy); }, "x_copy_box" + at);
    }
}

TEST(BulkPaths, CardOperationsMatchTheirByteSequencesForAnyMaskAndOffset) {
    std::mt19937 rng(56);
    for (int i = 0; i < CASES; ++i) {
        const uint32_t seed = rng();
        const uint8_t map_mask = uint8_t(rng() % 16);
        auto setup = [&] {
            random_machine(seed);
            pc::outw(pc::SC_INDEX, uint16_t(pc::SC_MAP_MASK | map_mask << 8));
        };
        const uint16_t a = uint16_t(rng() % 2 ? 0x10000 - rng() % 300 : rng());
        const uint16_t b = uint16_t(rng() % 2 ? a + rng() % 40 - 20 : rng());
        const uint32_t n = 1 + rng() % 600;
        Bytes src(4 * 48 * 8);
        for (uint8_t& v : src) v = rng() % 4 == 0 ? 0 : uint8_t(rng());
        expect_same(setup, [&] { pc::vga_fill_rows(a, n % 90, 1 + n % 7, uint16_t(n % 100), uint8_t(n)); },
                    "vga_fill_rows");
        expect_same(setup, [&] { pc::vga_fill(a, uint8_t(n), n * 50); }, "vga_fill");
        expect_same(
            setup,
            [&] {
                pc::outw(pc::GC_INDEX, pc::GC_BIT_MASK);  // bit mask 0: the latches go through
                pc::vga_latch_copy(a, b, n);
                pc::outw(pc::GC_INDEX, pc::GC_BIT_MASK | 0xFF00);
            },
            "vga_latch_copy " + std::to_string(a) + " to " + std::to_string(b));
        expect_same(setup, [&] { pc::vga_modex_pixels(a, uint16_t(0x10000 - n % 50), src.data(), n % 300); },
                    "vga_modex_pixels");
        // Any masks: planes that are not adjacent, or parts with gaps, too.
        pc::BoxRow box_row{uint8_t(rng() % 3 ? 0 : rng() % 16), uint16_t(rng() % 3), uint32_t(rng() % 40),
                           uint8_t(rng() % 3 ? 0 : rng() % 16), uint16_t(rng() % 45)};
        expect_same(setup, [&] { pc::vga_fill_box(a, box_row, n % 9, uint16_t(n % 100), uint8_t(n)); },
                    "vga_fill_box");
        pc::PlanePass passes[pc::PLANE_PASSES];
        for (int k = 0; k < pc::PLANE_PASSES; ++k)
            passes[k] = {uint8_t(rng() % 3 ? 1 << ((k + n) % 4) : rng() % 16), src.data() + 48 * 8 * k,
                         uint16_t(a + rng() % 3), int32_t(rng() % 49) - 1};
        expect_same(setup, [&] { pc::vga_put_planes<false>(passes, 8, 48, uint16_t(n % 120)); }, "vga_put_planes");
        expect_same(setup, [&] { pc::vga_put_planes<true>(passes, 8, 48, uint16_t(n % 120)); },
                    "vga_put_planes transparent");
        // A bitmap's passes, at any pixel column: near 65536 its bytes wrap.
        const uint16_t x = uint16_t(rng() % 2 ? 0x10000 - rng() % 20 : rng() % 400);
        const uint32_t w4 = n % 13, rows = 1 + n % 8;
        const std::string bitmap =
            "vga_put_bitmap at " + std::to_string(a) + ", x " + std::to_string(x);
        expect_same(
            setup,
            [&] { pc::vga_put_bitmap<false>(a, x, src.data(), w4, rows, uint16_t(n % 120)); },
            bitmap);
        expect_same(
            setup, [&] { pc::vga_put_bitmap<true>(a, x, src.data(), w4, rows, uint16_t(n % 120)); },
            bitmap + " transparent");
    }
}

// With the port-write log on, every write the fast path only counts is in it.
TEST(BulkPaths, PortLogRecordsEveryWriteTheFastPathCounts) {
    random_machine(1);
    const uint8_t px[5] = {1, 2, 3, 4, 5};
    const uint64_t before = pc::port_writes();
    pc::vga_modex_pixels(100, 3, px, 5);
    const uint64_t counted = pc::port_writes() - before;
    pc::inspect::log_ports(true);
    pc::inspect::clear_port_log();
    pc::vga_modex_pixels(100, 3, px, 5);
    pc::inspect::log_ports(false);
    EXPECT_EQ(counted, 10u);
    ASSERT_EQ(pc::inspect::port_log().size(), counted);
    EXPECT_EQ(pc::inspect::port_log()[0].port, pc::SC_INDEX);
    EXPECT_EQ(pc::inspect::port_log()[1].value, 0x08);  // x = 3: plane 3
    EXPECT_EQ(pc::inspect::port_log()[9].value, 0x08);  // x = 7
}

// A headless host on which input may still come: the decoder checks the
// keyboard, and the runs before add up to much machine time.
class WaitingHost : public pc::HeadlessHost {
public:
    int64_t input_exhausted_since_ns() override { return -1; }
};

TEST(BulkPaths, GifModeXWriterMatchesTheByteByByteWriter) {
    pc::set_host(std::make_unique<WaitingHost>());
    const std::string dir = std::string(PLANOR_SOURCE_DIR) + "/tests/fixtures/";
    for (const char* name : {"gif_87a33x17_64.gif", "gif_interlaced61x45_16.gif", "gif_odd37x23_many.gif"}) {
        for (int16_t xofs : {0, 3, 317}) {
            auto setup = [&] { random_machine(uint32_t(xofs)); };
            expect_same(
                setup, [&] { EXPECT_EQ(LoadGIF(dir + name, 0, 0, GIF_WRITER_MODEX, 1, xofs, 190), GIF_DECODED); },
                std::string(name) + " at x " + std::to_string(xofs));
        }
    }
    pc::set_host(pc::make_headless_host());
    pc::inspect::reset_machine();
}
