// X_Bitmap: the compiled (CBM) and run-length (IBM) forms, byte for byte
// and drawn on the planes, blocks cut short or lying about their size, and
// SCR screen files.
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Const.h"
#include "bitmap_helpers.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;
using namespace bitmap_test;

namespace {

class Compiled : public Fresh {
protected:
    void SetUp() override {
        Fresh::SetUp();
        x_set_mode(0, 320);
        fill_pattern();
    }
};

Bytes compile(Word step, const Bytes& pbm) {
    Bytes code(CBMSize(step, pbm), 0xF4);
    EXPECT_EQ(PBMtoCBM(step, pbm, code), code.size());
    return code;
}

Bytes to_ibm(const Bytes& pbm) {
    Bytes ibm(IBMSize(pbm), 0xF4);
    EXPECT_TRUE(PBMtoIBM(pbm, ibm));
    return ibm;
}

// A sprite with about half its pixels transparent, in runs of all lengths.
Bytes speckled(int w4, int h, unsigned seed) {
    std::mt19937 rng(seed);
    return make_pbm(w4, h, [&](int, int) { return uint8_t(rng() % 2 ? 0 : 1 + rng() % 255); });
}

TEST(Cbm, AllTransparentCompilesToRetfAlone) {
    const Bytes pbm = make_pbm(3, 4, [](int, int) { return uint8_t(0); });
    EXPECT_EQ(compile(80, pbm), Bytes{0xCB});
}

TEST(Cbm, FourByOneWithColours1To4Is35Bytes) {
    const Bytes pbm = make_pbm(1, 1, [](int c, int) { return uint8_t(c + 1); });
    const Bytes next = {0xD0, 0xC0, 0x83, 0xD6, 0x00, 0xEE};
    Bytes want = {0xC6, 0x44, 0x80, 0x01};
    for (uint8_t v = 2; v <= 4; ++v) {
        want.insert(want.end(), next.begin(), next.end());
        want.insert(want.end(), {0xC6, 0x44, 0x80, v});
    }
    want.push_back(0xCB);
    ASSERT_EQ(want.size(), 35u);
    for (Word step : {Word(1), Word(80), Word(4000)}) EXPECT_EQ(compile(step, pbm), want) << step;
}

TEST(Cbm, NeighbouringBytesBecomeWordStoresAndFarRowsTheLongForm) {
    // Plane 0 row 0: three opaque bytes; row 2 lies 2 * 80 - 128 = 32 on.
    const Bytes pbm = make_pbm(3, 3, [](int c, int r) { return uint8_t(c % 4 == 0 && r != 1 ? 10 + c / 4 + r : 0); });
    const Bytes code = compile(80, pbm);
    const Bytes want = {0xC7, 0x44, 0x80, 10, 11,  // word store, columns 0 and 1
                        0xC6, 0x44, 0x82, 12,      // byte store, column 2
                        0xC7, 0x44, 0x20, 12, 13,  // row 2: d = 160 - 128
                        0xC6, 0x44, 0x22, 14, 0xCB};
    EXPECT_EQ(code, want);
    // With a step of 200 row 2 lies at 400 - 128 = 272: the 16-bit form.
    const Bytes wide = compile(200, pbm);
    const Bytes want_wide = {0xC7, 0x44, 0x80, 10, 11, 0xC6, 0x44, 0x82, 12, 0xC7, 0x84, 0x10, 0x01, 12, 13,
                             0xC6, 0x84, 0x12, 0x01, 14, 0xCB};
    EXPECT_EQ(wide, want_wide);
}

TEST(Cbm, SizeIsZeroWhenTheCodeCannotBeABlock) {
    const Bytes big = make_pbm(63, 255, [](int c, int) { return uint8_t(1 + c % 2); });
    EXPECT_EQ(CBMSize(80, big), 0);
    Bytes dest(100);
    EXPECT_EQ(PBMtoCBM(80, big, dest), 0);
    Bytes lying = make_pbm(2, 2, [](int, int) { return uint8_t(5); });
    lying.pop_back();
    EXPECT_EQ(CBMSize(80, lying), 0);
    // A destination smaller than the code is not written.
    const Bytes pbm = make_pbm(1, 1, [](int c, int) { return uint8_t(c + 1); });
    Bytes small(34, 0xAB);
    EXPECT_EQ(PBMtoCBM(80, pbm, small), 0);
    EXPECT_EQ(small, Bytes(34, 0xAB));
}

TEST_F(Compiled, CbmAtX3StartsWithMask88AndWrapsOneByteRight) {
    const Bytes pbm = make_pbm(1, 1, [](int c, int) { return uint8_t(c + 1); });
    start_log();
    PutCBM(3, 0, compile(80, pbm));
    EXPECT_EQ(map_mask_writes(), (std::vector<uint8_t>{0x88, 0x11, 0x22, 0x44}));
    EXPECT_EQ(inspect::plane_byte(3, 0), 1);
    EXPECT_EQ(inspect::plane_byte(0, 1), 2);
    EXPECT_EQ(inspect::plane_byte(1, 1), 3);
    EXPECT_EQ(inspect::plane_byte(2, 1), 4);
}

// The compiled and run-length forms draw what the masked PBM draws.
TEST_F(Compiled, CbmAndIbmDrawWhatTheMaskedPbmDraws) {
    const Bytes pbm = speckled(9, 21, 7);
    const Bytes code = compile(BytesPerLine, pbm);
    const Bytes ibm = to_ibm(pbm);
    x_set_activ_start_addr(0, 210);
    for (int x : {40, 41, 42, 43}) {
        SCOPED_TRACE(x);
        fill_pattern();
        auto before = snapshot();
        PutCBM(Integer(x), 17, code);
        expect_drawn(before, pbm, x, 17, true, everywhere());
        fill_pattern();
        PutIBMMasked(Word(x), 17, ibm);
        expect_drawn(before, pbm, x, 17, true, everywhere());
        fill_pattern();
        PutIBM(Word(x), 17, ibm);
        expect_drawn(before, pbm, x, 17, false, everywhere());
    }
}

TEST_F(Compiled, CbmAtNegativeXRoundsTheColumnDown) {
    const Bytes pbm = make_pbm(2, 1, [](int c, int) { return uint8_t(0x40 + c); });
    x_set_activ_start_addr(0, 10);
    const auto before = snapshot();
    PutCBM(-3, 5, compile(80, pbm));  // c = -1, x mod 4 = 1
    expect_drawn(before, pbm, -3, 5, true, everywhere());
}

TEST(Ibm, RowCodingAlternatesMaximalRuns) {
    // One plane row (W4 = 8) of 0 0 5 6 0 0 0 7; the other planes all 0.
    Bytes pbm(2 + 4 * 8, 0);
    pbm[0] = 8;
    pbm[1] = 1;
    const Bytes row = {0, 0, 5, 6, 0, 0, 0, 7};
    std::copy(row.begin(), row.end(), pbm.begin() + 2);
    const Bytes want = {32, 1, 0, 2, 2, 5, 6, 0, 3, 1, 7, 0, 8, 0, 8, 0, 8};
    EXPECT_EQ(IBMSize(pbm), want.size());
    EXPECT_EQ(to_ibm(pbm), want);
}

TEST(Ibm, AllTransparentIsOneRunPerRow) {
    const Bytes pbm = make_pbm(5, 6, [](int, int) { return uint8_t(0); });
    EXPECT_EQ(IBMSize(pbm), 2 + 4 * 6 * 2);
}

TEST(Ibm, RefusesWhatItsHeaderCannotHold) {
    // 4 x 64 pixels do not fit the width byte; a short PBM is not converted.
    EXPECT_EQ(IBMSize(make_pbm(64, 1, [](int, int) { return uint8_t(1); })), 0);
    Bytes lying = make_pbm(2, 2, [](int, int) { return uint8_t(1); });
    lying.pop_back();
    EXPECT_EQ(IBMSize(lying), 0);
    Bytes dest(100, 0x5A);
    EXPECT_FALSE(PBMtoIBM(lying, dest));
    Bytes small(3, 0x5A);
    EXPECT_FALSE(PBMtoIBM(make_pbm(1, 1, [](int, int) { return uint8_t(1); }), small));
    EXPECT_EQ(dest, Bytes(100, 0x5A));
    EXPECT_EQ(small, Bytes(3, 0x5A));
}

TEST_F(Compiled, BlocksTooShortForAHeaderDrawNothing) {
    const auto before = snapshot();
    for (const Bytes& b : {Bytes{}, Bytes{16}}) {
        PutIBM(4, 4, b);
        PutIBMMasked(4, 4, b);
        PutCBM(4, 4, b);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Compiled, PutIbmAndMaskedGiveTheSamePictureOnAClearedScreen) {
    const Bytes ibm = to_ibm(speckled(6, 9, 3));
    x_clear_vram();
    PutIBM(13, 4, ibm);
    const auto opaque = snapshot();
    x_clear_vram();
    PutIBMMasked(13, 4, ibm);
    EXPECT_EQ(snapshot(), opaque);
}

// A caller may rewrite its block between draws: the second draw shows the
// block as it is then, not as it was.
TEST_F(Compiled, PutIbmDrawsABlockRewrittenInPlaceAsItIsNow) {
    Bytes pbm = speckled(6, 9, 3);
    Bytes ibm = to_ibm(pbm);
    PutIBM(13, 4, ibm);
    for (size_t i = 2; i < pbm.size(); ++i)
        if (pbm[i] != 0) pbm[i] = uint8_t(pbm[i] % 255 + 1);  // new colours, the same runs
    const Bytes again = to_ibm(pbm);
    ASSERT_EQ(again.size(), ibm.size());
    const uint8_t* const at = ibm.data();
    std::copy(again.begin(), again.end(), ibm.begin());
    ASSERT_EQ(ibm.data(), at);
    const auto before = snapshot();
    PutIBM(13, 4, ibm);
    expect_drawn(before, pbm, 13, 4, false, everywhere());
}

// The forms kept for blocks drawn before belong to those blocks as they
// were: a block rewritten in place while others were drawn between is
// drawn as it is now, and blocks drawn in turn each show their own picture.
TEST_F(Compiled, BlocksDrawnInTurnAndRewrittenInPlaceAreDrawnAsTheyAreNow) {
    Bytes pbm = speckled(6, 9, 3);
    const Bytes other = speckled(6, 9, 4);
    Bytes ibm = to_ibm(pbm), cbm = compile(BytesPerLine, pbm);
    const Bytes other_ibm = to_ibm(other), other_cbm = compile(BytesPerLine, other);
    for (int round = 0; round < 2; ++round) {
        for (const auto& [form, picture] : {std::pair<const Bytes*, const Bytes*>{&ibm, &pbm}, {&other_ibm, &other}}) {
            fill_pattern();
            const auto before = snapshot();
            PutIBM(13, 4, *form);
            expect_drawn(before, *picture, 13, 4, false, everywhere());
        }
        for (const auto& [form, picture] : {std::pair<const Bytes*, const Bytes*>{&cbm, &pbm}, {&other_cbm, &other}}) {
            fill_pattern();
            const auto before = snapshot();
            PutCBM(13, 4, *form);
            expect_drawn(before, *picture, 13, 4, true, everywhere());
        }
    }
    for (size_t i = 2; i < pbm.size(); ++i)
        if (pbm[i] != 0) pbm[i] = uint8_t(pbm[i] % 255 + 1);  // new colours, the same runs
    const Bytes new_ibm = to_ibm(pbm), new_cbm = compile(BytesPerLine, pbm);
    ASSERT_EQ(new_ibm.size(), ibm.size());
    ASSERT_EQ(new_cbm.size(), cbm.size());
    std::copy(new_ibm.begin(), new_ibm.end(), ibm.begin());
    std::copy(new_cbm.begin(), new_cbm.end(), cbm.begin());
    fill_pattern();
    auto before = snapshot();
    PutIBM(13, 4, ibm);
    expect_drawn(before, pbm, 13, 4, false, everywhere());
    fill_pattern();
    before = snapshot();
    PutCBM(13, 4, cbm);
    expect_drawn(before, pbm, 13, 4, true, everywhere());
}

// An opaque run's 0 bytes are written by the transparent draw too (only
// transparent runs are skipped), also when the block is drawn again.
TEST_F(Compiled, MaskedIbmWritesTheZeroBytesOfItsOpaqueRuns) {
    const Bytes ibm = {4, 1, /*plane 0*/ 1, 0, /*plane 1*/ 1, 7, /*plane 2*/ 0, 1, /*plane 3*/ 1, 0};
    for (int draw = 0; draw < 2; ++draw) {
        fill_pattern();
        const uint8_t under = inspect::plane_byte(2, 0);
        ASSERT_NE(inspect::plane_byte(0, 0), 0);
        ASSERT_NE(inspect::plane_byte(3, 0), 0);
        PutIBMMasked(0, 0, ibm);
        EXPECT_EQ(inspect::plane_byte(0, 0), 0) << "draw " << draw;
        EXPECT_EQ(inspect::plane_byte(1, 0), 7) << "draw " << draw;
        EXPECT_EQ(inspect::plane_byte(2, 0), under) << "draw " << draw;
        EXPECT_EQ(inspect::plane_byte(3, 0), 0) << "draw " << draw;
    }
}

// Every prefix of a block, and blocks with lying counts, draw at most what
// the whole block draws and read nothing beyond themselves.
TEST_F(Compiled, CutAndLyingBlocksNeverDrawOutsideTheirPicture) {
    const Bytes pbm = speckled(4, 6, 11);
    const Bytes code = compile(BytesPerLine, pbm);
    const Bytes ibm = to_ibm(pbm);
    fill_pattern();
    const auto before = snapshot();
    PutIBM(20, 30, ibm);
    PutCBM(20, 30, code);
    const auto full = changed(before, snapshot());
    auto check_within = [&](const char* what, size_t n) {
        for (const PlaneByte& b : changed(before, snapshot()))
            ASSERT_TRUE(full.count(b)) << what << " cut to " << n << " wrote plane " << b.plane << " offset "
                                       << b.offset;
    };
    for (size_t n = 0; n < ibm.size(); ++n) {
        fill_pattern();
        const Bytes cut(ibm.begin(), ibm.begin() + long(n));  // exactly n bytes on the heap
        PutIBM(20, 30, cut);
        check_within("IBM", n);
    }
    for (size_t n = 0; n < code.size(); ++n) {
        fill_pattern();
        const Bytes cut(code.begin(), code.begin() + long(n));
        PutCBM(20, 30, cut);
        check_within("CBM", n);
    }
    // Runs longer than their row are cut at the row's end.
    fill_pattern();
    PutIBM(20, 30, Bytes{16, 1, 60, 9, 9, 9, 9, 9});
    const int row = 30 * 80;
    for (int o = 5; o <= 8; ++o) EXPECT_EQ(inspect::plane_byte(0, Word(row + o)), 9);
    EXPECT_EQ(inspect::plane_byte(0, row + 9), before[(row + 9) * 4 + 0]);
    EXPECT_EQ(inspect::plane_byte(1, row + 5), before[(row + 5) * 4 + 1]);
    // A byte that is none of the seven forms ends a CBM.
    fill_pattern();
    PutCBM(0, 0, Bytes{0xC6, 0x44, 0x80, 0x21, 0x90, 0xC6, 0x44, 0x81, 0x22, 0xCB});
    EXPECT_EQ(inspect::plane_byte(0, 0), 0x21);
    EXPECT_EQ(inspect::plane_byte(0, 1), before[1 * 4]);
}

// ------------------------------------------------------------------ SCR

class Scr : public Compiled {
protected:
    void SetUp() override {
        Compiled::SetUp();
        scratch_.emplace("planor_scr_");
    }
    void TearDown() override {
        scratch_.reset();
        Compiled::TearDown();
    }
    std::optional<InScratchDir> scratch_;
};

Bytes test_palette() {
    Bytes pal(768);
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t((i * 5) % 64);
    return pal;
}

TEST_F(Scr, A320x200ScreenWithPaletteHasTheDocumentedSizeAndLayout) {
    SaveSCR("title", test_palette(), 200);
    const Bytes f = read_file("TITLE.SCR");
    ASSERT_EQ(f.size(), size_t(5 + 768 + 4 * 80 * 200));
    EXPECT_EQ((Bytes{f[0], f[1], f[2], f[3], f[4]}), (Bytes{80, 0, 200, 0, 1}));
    EXPECT_EQ(Bytes(f.begin() + 5, f.begin() + 773), test_palette());
    // Plane p's byte at offset o is file byte 773 + p * 16000 + o.
    for (int p = 0; p < 4; ++p)
        for (int o : {0, 1, 79, 80, 15999}) EXPECT_EQ(f[773 + p * 16000 + o], inspect::plane_byte(p, Word(o)));
}

TEST_F(Scr, LoadCopiesThePlanesToTheActivePageAndReturnsThePalette) {
    SaveSCR("pic.gif", test_palette(), 50);
    const auto saved = snapshot();
    x_clear_vram();
    x_set_activ_start_addr(0, 300);
    Bytes pal(768, 0xEE);
    ASSERT_TRUE(LoadSCR("PIC", pal));
    EXPECT_EQ(pal, test_palette());
    for (int p = 0; p < 4; ++p)
        for (int o : {0, 7, 3999}) EXPECT_EQ(inspect::plane_byte(p, Word(300 * 80 + o)), saved[o * 4 + p]);
    EXPECT_EQ(inspect::plane_byte(0, 300 * 80 + 4000), 0);
}

TEST_F(Scr, FlagZeroLoadsWithABlackPaletteAndWrongSizesAreRefused) {
    Bytes f = {8, 0, 2, 0, 0};
    for (int i = 0; i < 4 * 16; ++i) f.push_back(uint8_t(i + 1));
    write_file("NOPAL.SCR", f);
    Bytes pal(768, 0xEE);
    ASSERT_TRUE(LoadSCR("nopal", pal));
    EXPECT_EQ(pal, Bytes(768, 0));
    EXPECT_EQ(inspect::plane_byte(1, 9), 16 + 10);
    // One byte longer, one byte shorter, a header alone, less than a header.
    fill_pattern();
    const auto before = snapshot();
    for (Bytes bad : {f, Bytes(f.begin(), f.end() - 1), Bytes(f.begin(), f.begin() + 5), Bytes{8, 0}}) {
        if (bad.size() == f.size()) bad.push_back(0);
        write_file("BAD.SCR", bad);
        Bytes p(768, 0xEE);
        EXPECT_FALSE(LoadSCR("bad", p)) << bad.size();
        EXPECT_EQ(p, Bytes(768, 0xEE));
    }
    EXPECT_FALSE(LoadSCR("missing", pal));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Scr, ADifferentLineLengthIsCopiedUnchangedAndShearsThePicture) {
    // B = 81 on an 80-byte screen: row 1 of the file starts at screen byte 81.
    Bytes f = {81, 0, 2, 0, 0};
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 162; ++i) f.push_back(uint8_t(i == 81 ? 0x99 : 1));
    write_file("SHEAR.SCR", f);
    Bytes pal(768);
    ASSERT_TRUE(LoadSCR("shear", pal));
    EXPECT_EQ(inspect::plane_byte(2, 81), 0x99);
    EXPECT_EQ(inspect::plane_byte(2, 80), 1);
}

}  // namespace
