// X_Bitmap: PBM and BM sizes and conversions, opaque, transparent and
// clipped drawing checked on the plane bytes, loading and saving, the PCX
// reader (also against pictures written by outside encoders), and blocks
// whose header promises more than they hold.
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Const.h"
#include "X_FileIO.h"
#include "bitmap_helpers.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;
using namespace bitmap_test;

namespace {

// ------------------------------------------------------------------ sizes

TEST(BitmapSizes, PbmAndBmSizesFollowTheirHeaders) {
    // The first header byte counts the bytes of one plane row, so the width in pixels is four
    // times as much: 3 gives 12. The block size is 4 * 3 * 5 pixels plus the two header bytes, 62
    // in all.
    const Bytes pbm = make_pbm(3, 5, [](int c, int r) { return uint8_t(c + r + 1); });
    EXPECT_EQ(PBMSize(pbm), 4 * 3 * 5 + 2);
    Word w = 0, h = 0;
    PBMDim(pbm, w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 5);
    const Bytes bm = {10, 255};
    EXPECT_EQ(BMSize(bm), 10 * 256 + 2);
    // 4 x 64 does not fit the 8-bit width: it wraps as the header byte would.
    PBMDim(Bytes{64, 1}, w, h);
    EXPECT_EQ(w, 0);
}

TEST(BitmapConversions, PbmToBmAndBackGivesTheSamePbm) {
    // The 140 pixel values all differ: 7 * c + 13 * r peaks at 19 * 7 + 6 * 13 = 211, below 256,
    // and two pixels could match only if their rows were 7 apart. A pixel put in the wrong place
    // therefore cannot pass unnoticed.
    const Bytes pbm = make_pbm(5, 7, [](int c, int r) { return uint8_t((c * 7 + r * 13) & 0xFF); });
    // The two header bytes are enough to size the block: 20 * 7 + 2 = 142. The 0xEE filling
    // exposes a header byte or pixel that the conversion fails to write.
    Bytes bm(BMSize(Bytes{20, 7}), 0xEE);
    ASSERT_TRUE(PBMtoBM(pbm, bm));
    EXPECT_EQ(bm[0], 20);
    EXPECT_EQ(bm[1], 7);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 20; ++c) ASSERT_EQ(bm[2 + r * 20 + c], pbm_pixel(pbm, c, r));
    // The way back is compared as a whole block, so it covers the header and the plane order as
    // well as the pixels.
    Bytes back(pbm.size(), 0);
    ASSERT_TRUE(BMtoPBM(bm, back));
    EXPECT_EQ(back, pbm);
}

TEST(BitmapConversions, RefusalsLeaveTheDestinationUntouched) {
    Bytes bm10(2 + 10 * 3, 1);
    bm10[0] = 10;
    bm10[1] = 3;
    // One destination serves several refusals and is compared once at the end, so a single stray
    // write by one of those calls fails the test. Its 64 bytes would hold the 3-row bitmap above,
    // so there the width must be the reason for the refusal.
    Bytes dest(64, 0x5A);
    EXPECT_FALSE(BMtoPBM(bm10, dest));  // 10 is not a multiple of 4
    Bytes wide = make_pbm(64, 1, [](int, int) { return uint8_t(1); });
    EXPECT_FALSE(PBMtoBM(wide, dest));  // 256 pixels do not fit a BM
    // Blocks shorter than their headers promise.
    Bytes short_pbm = make_pbm(2, 2, [](int, int) { return uint8_t(3); });
    // The header promises 4 * 2 * 2 + 2 = 18 bytes and 17 remain. The destination is large enough
    // for the result, so it is the source length that is tested.
    short_pbm.pop_back();
    EXPECT_FALSE(PBMtoBM(short_pbm, dest));
    // Width 8 is a multiple of 4, but 8 * 2 + 2 = 18 bytes are promised and 5 are present.
    Bytes bm8 = {8, 2, 1, 2, 3};
    EXPECT_FALSE(BMtoPBM(bm8, dest));
    // A PBM one byte wide and one row high becomes 4 pixels and a header, 6 bytes, so this block
    // is one byte too small.
    Bytes small_dest(5, 0x5A);
    EXPECT_FALSE(PBMtoBM(make_pbm(1, 1, [](int, int) { return uint8_t(1); }), small_dest));
    EXPECT_EQ(dest, Bytes(64, 0x5A));
    EXPECT_EQ(small_dest, Bytes(5, 0x5A));
}

// ------------------------------------------------------------------ drawing

class BitmapDraw : public Fresh {
protected:
    void SetUp() override {
        Fresh::SetUp();
        x_set_mode(0, 320);  // BytesPerLine 80
        fill_pattern();
    }
};

// Column c goes to pixel 5 + c, which is screen plane (5 + c) mod 4 at byte column (5 + c) / 4.
// Each pixel value is 0x10 + c, so a byte read back tells which column it came from.
TEST_F(BitmapDraw, PbmAtX5PutsDataPlane0IntoScreenPlane1AndPlane3IntoPlane0) {
    const Bytes pbm = make_pbm(2, 1, [](int c, int) { return uint8_t(0x10 + c); });
    PutPBM(5, 0, pbm);
    // Data plane 0 holds columns 0 and 4: screen plane 1, byte columns 1 and 2.
    EXPECT_EQ(inspect::plane_byte(1, 1), 0x10);
    EXPECT_EQ(inspect::plane_byte(1, 2), 0x14);
    // Data plane 3 holds columns 3 and 7: screen plane 0, byte columns 2 and 3.
    EXPECT_EQ(inspect::plane_byte(0, 2), 0x13);
    EXPECT_EQ(inspect::plane_byte(0, 3), 0x17);
    EXPECT_EQ(vga().sc_index, SC_MAP_MASK);  // left at the map mask
}

TEST_F(BitmapDraw, PutPbmWritesZerosAndMaskedKeepsTheScreenThere) {
    // Zeros lie on diagonals, so each row and each data plane mixes them with drawn pixels of 40
    // to 51.
    const Bytes pbm = make_pbm(3, 4, [](int c, int r) { return uint8_t((c + r) % 3 == 0 ? 0 : 40 + c); });
    const auto before = snapshot();
    PutPBMMasked(9, 6, pbm);
    expect_drawn(before, pbm, 9, 6, /*masked=*/true, everywhere());
    // The pattern is restored before the second drawing. Otherwise the nonzero pixels would
    // already be on the screen from the masked call, and a PutPBM that skipped them would still
    // pass.
    fill_pattern();
    const auto before2 = snapshot();
    PutPBM(9, 6, pbm);
    expect_drawn(before2, pbm, 9, 6, /*masked=*/false, everywhere());
}

TEST_F(BitmapDraw, DrawsOnTheActivePage) {
    // The active page starts 200 rows down, 200 * 80 = 16000 bytes into each plane. Column 2 of
    // the bitmap then lands in plane 2 at that very offset, though it is drawn at 0, 0.
    x_set_activ_start_addr(0, 200);
    const Bytes pbm = make_pbm(1, 1, [](int c, int) { return uint8_t(0x60 + c); });
    PutPBM(0, 0, pbm);
    EXPECT_EQ(inspect::plane_byte(2, 200 * 80), 0x62);
}

// One row of the clipping table. The expected result is 0 when part of the bitmap is drawn and 1
// when nothing of it lies inside the window.
struct ClipCase {
    const char* name;
    int x, y;
    bool masked_clip_y, clip_x;  // which routine: ClipY, ClipX, or both
    int expect_rows;             // rows drawn, -1: do not check
    Word result;
};

class BitmapClip : public BitmapDraw, public ::testing::WithParamInterface<ClipCase> {};

// The clip window: byte columns 10..30, rows 20..100.
TEST_P(BitmapClip, DrawsExactlyThePixelsInsideTheWindow) {
    const ClipCase k = GetParam();
    // Horizontal limits are kept in byte columns: 40 / 4 = 10 and 123 / 4 = 30. Column 30 covers
    // pixels 120 to 123, so these edges fall on whole bytes and the window loses no pixels to
    // rounding.
    x_set_clip_rect(40, 20, 123, 100);
    ASSERT_EQ(ClipLeft, 10);
    ASSERT_EQ(ClipRight, 30);
    // The one zero, at column 5 of row 3, tells masked from plain drawing. Taking r mod 8 keeps
    // the other values within 1 to 128; with r itself, column 15 of row 15 would reach 256 and
    // wrap to a second zero.
    const Bytes pbm = make_pbm(4, 16, [](int c, int r) { return uint8_t(c == 5 && r == 3 ? 0 : 1 + c + 16 * (r % 8)); });
    const auto before = snapshot();
    Word result;
    // Masking goes with vertical clipping: PutPBMClipX writes zeros too, while the other two
    // routines leave the screen there. That is why masked_clip_y is also passed to expect_drawn as
    // its masked argument.
    if (k.masked_clip_y && k.clip_x)
        result = PutPBMMaskedClip(Integer(k.x), Integer(k.y), pbm);
    else if (k.clip_x)
        result = PutPBMClipX(Integer(k.x), Integer(k.y), pbm);
    else
        result = PutPBMMaskedClipY(Integer(k.x), Integer(k.y), pbm);
    EXPECT_EQ(result, k.result);
    // The window is narrowed just along the axes that the chosen routine clips, so pixels beyond
    // the other limits are still expected to be drawn.
    Window w = everywhere();
    if (k.clip_x) {
        w.left = ClipLeft;
        w.right = ClipRight;
    }
    if (k.masked_clip_y) {
        w.top = ClipTop;
        w.bottom = ClipBottom;
    }
    const int rows = expect_drawn(before, pbm, k.x, k.y, k.masked_clip_y, w);
    if (k.expect_rows >= 0) {
        EXPECT_EQ(rows, k.expect_rows);
    }
}

// The bitmap is 16 by 16 pixels and both window limits are inclusive. At y = 97 rows 97 to 100
// remain, 4 of them; at y = 15 five rows are above the window and 11 remain. At x = 119 the
// columns up to 123 survive, five of them, but all 16 rows still count. The corner at 33, 11 keeps
// rows 20 to 26, which is 7, and the one at 117, 95 keeps rows 95 to 100, which is 6.
INSTANTIATE_TEST_SUITE_P(
    Table, BitmapClip,
    ::testing::Values(ClipCase{"AllRowsEndingAtClipBottom", 60, 100 - 16, true, false, 16, 0},
                      ClipCase{"FourRowsAtClipBottomMinus3", 60, 100 - 3, true, false, 4, 0},
                      ClipCase{"NothingAtClipTopMinus20", 60, 20 - 20, true, false, 0, 1},
                      ClipCase{"SkipsRowsAboveClipTop", 60, 20 - 5, true, false, 11, 0},
                      ClipCase{"NothingBelowClipBottom", 60, 101, true, false, 0, 1},
                      ClipCase{"ClipLeft10AtX37", 37, 40, false, true, 16, 0},
                      ClipCase{"ClipLeft10AtX38Masked", 38, 40, true, true, 16, 0},
                      ClipCase{"RightEdgeAtX119", 119, 40, false, true, 16, 0},
                      ClipCase{"RightEdgeAtX122Masked", 122, 40, true, true, 16, 0},
                      ClipCase{"NothingRightOfClipRight", 124, 40, false, true, 0, 1},
                      ClipCase{"NothingLeftOfClipLeft", 40 - 16, 40, false, true, 0, 1},
                      ClipCase{"CornerAboveLeft", 33, 11, true, true, 7, 0},
                      ClipCase{"CornerBelowRight", 117, 95, true, true, 6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapDraw, ClipLeft10AtX37SkipsOneBytePerRowInDataPlanes0To2AndNoneInPlane3) {
    x_set_clip_rect(40, 0, 300, 199);
    // Two rows are needed to show that the skipped byte is left out again on the second row. A
    // source pointer advanced wrongly after the first row would shift the next one.
    const Bytes pbm = make_pbm(3, 2, [](int c, int r) { return uint8_t(0x30 + c + 16 * r); });
    // The snapshot holds four entries for each byte address, one per plane, so plane p of byte
    // column 9 is entry 9 * 4 + p, and a row further down adds 80 to the address.
    const auto before = snapshot();
    EXPECT_EQ(PutPBMClipX(37, 0, pbm), 0);
    // x = 37: c = 9, x mod 4 = 1. Data plane 3 (columns 3, 7, 11) lands in
    // screen plane 0 at byte columns 10, 11, 12: none of it is clipped.
    EXPECT_EQ(inspect::plane_byte(0, 10), 0x33);
    EXPECT_EQ(inspect::plane_byte(0, 12), 0x3B);
    // Data planes 0 to 2 lose their first byte (byte column 9).
    EXPECT_EQ(inspect::plane_byte(1, 10), 0x34);
    EXPECT_EQ(inspect::plane_byte(3, 10), 0x36);
    // Byte column 9 is pixels 36 to 39. Pixel 36 is left of the bitmap and 37 to 39 would be its
    // first three columns, so all four planes must keep the old bytes in both rows.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(inspect::plane_byte(p, 9), before[9 * 4 + p]) << "plane " << p;
        EXPECT_EQ(inspect::plane_byte(p, 80 + 9), before[(80 + 9) * 4 + p]) << "plane " << p;
    }
}

TEST_F(BitmapDraw, NegativeCoordinatesAreClipped) {
    x_set_clip_rect(0, 0, 319, 199);
    // No pixel is zero here, the values being 1 to 23, so masking hides nothing and clipping alone
    // decides what is missing.
    const Bytes pbm = make_pbm(4, 8, [](int c, int r) { return uint8_t(1 + c + r); });
    const auto before = snapshot();
    // Columns 7 to 15 show at pixels 0 to 8 and rows 3 to 7 at rows 0 to 4. Pixel -7 belongs to
    // byte column -2, plane 1; a division rounding toward zero would give byte column -1.
    EXPECT_EQ(PutPBMMaskedClip(-7, -3, pbm), 0);
    expect_drawn(before, pbm, -7, -3, true, Window{0, 79, 0, 199});
    // At x = -16 the last column is at pixel -1, and at y = -8 the last row is at -1, so each call
    // misses the screen by one pixel.
    EXPECT_EQ(PutPBMMaskedClip(-16, 0, pbm), 1);
    EXPECT_EQ(PutPBMMaskedClip(0, -8, pbm), 1);
}

TEST_F(BitmapDraw, EmptyAndShortBitmapsDrawNothing) {
    // The window is the whole screen and 8, 8 lies inside it, so a result of 1 below comes from
    // the block and not from clipping.
    x_set_clip_rect(0, 0, 319, 199);
    Bytes lying = make_pbm(4, 8, [](int, int) { return uint8_t(9); });
    lying.resize(lying.size() - 1);  // the header promises one byte more
    // The blocks cover zero width, zero height, both, no header at all, half a header, one missing
    // byte, and a header promising 252 * 255 + 2 = 64262 bytes with 5 present.
    const std::vector<Bytes> blocks = {Bytes{0, 0}, Bytes{0, 5}, Bytes{5, 0}, Bytes{}, Bytes{7}, lying,
                                       Bytes{63, 255, 1, 2, 3}};
    const auto before = snapshot();
    for (const Bytes& b : blocks) {
        PutPBM(8, 8, b);
        PutPBMMasked(8, 8, b);
        EXPECT_EQ(PutPBMClipX(8, 8, b), 1);
        EXPECT_EQ(PutPBMMaskedClipY(8, 8, b), 1);
        EXPECT_EQ(PutPBMMaskedClip(8, 8, b), 1);
    }
    EXPECT_EQ(snapshot(), before);
}

// ------------------------------------------------------------------ files

class BitmapFiles : public BitmapDraw {
protected:
    void SetUp() override {
        BitmapDraw::SetUp();
        scratch_.emplace("planor_bitmap_");
    }
    // Teardown runs in the reverse order of setup: the scratch directory goes first, then the
    // machine it was set up on.
    void TearDown() override {
        scratch_.reset();
        BitmapDraw::TearDown();
    }
    // Held in an optional so that it is created in SetUp and destroyed in TearDown, not together
    // with the fixture object.
    std::optional<InScratchDir> scratch_;
};

TEST_F(BitmapFiles, SavePbmWritesTheBlockAndLoadPbmReadsItBack) {
    const Bytes pbm = make_pbm(2, 3, [](int c, int r) { return uint8_t(c * 3 + r); });
    // The name is passed as a variable because the call rewrites it: it is put in upper case and
    // given the extension PBM, which also replaces another one such as .gif.
    std::string name = "sprite";
    SavePBM(name, pbm);
    EXPECT_EQ(name, "SPRITE.PBM");
    EXPECT_EQ(read_file("SPRITE.PBM"), pbm);
    Bytes dest(PBMSize(pbm), 0);
    std::string again = "sprite.gif";
    LoadPBM(again, dest);
    EXPECT_EQ(again, "SPRITE.PBM");
    EXPECT_EQ(dest, pbm);
}

TEST_F(BitmapFiles, MissingFileLeavesTheEmptyBitmap) {
    // A failed load clears the two header bytes and leaves the rest, hence the surviving third 9.
    // The block then reads as a bitmap of no width and no height.
    Bytes dest = {9, 9, 9};
    std::string name = "nothere";
    LoadBM(name, dest);
    EXPECT_EQ(name, "NOTHERE.BM");
    EXPECT_EQ(dest, (Bytes{0, 0, 9}));
}

TEST_F(BitmapFiles, LoadNeverWritesPastTheCallersBlock) {
    write_file("BIG.PBM", Bytes(100, 7));
    // The loader is handed the first 30 bytes of a larger store. The last ten act as a guard zone:
    // the file has 100 bytes, so an unbounded read would overwrite their 1s.
    Bytes store(40, 1);
    std::string name = "big";
    LoadPBM(name, std::span<uint8_t>(store).first(30));
    EXPECT_EQ(Bytes(store.begin(), store.begin() + 30), Bytes(30, 7));
    EXPECT_EQ(Bytes(store.begin() + 30, store.end()), Bytes(10, 1));
}

TEST_F(BitmapFiles, BitmapsAndScreensComeFromTheOpenMasterFile) {
    const Bytes pbm = make_pbm(2, 2, [](int c, int r) { return uint8_t(1 + c + 8 * r); });
    write_file("SPRITE.PBM", pbm);
    const Bytes scr = {4, 0, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    write_file("BACK.SCR", scr);
    InitMaster();
    ASSERT_TRUE(AddMasterFile("BACK.SCR"));
    ASSERT_TRUE(AddMasterFile("SPRITE.PBM"));
    WriteMasterFile("GAME.DAT");
    DoneMaster();
    // With the loose copies gone, the loads below can succeed only from the master file.
    std::filesystem::remove("SPRITE.PBM");
    std::filesystem::remove("BACK.SCR");
    ASSERT_TRUE(OpenMasterFile("GAME.DAT"));
    Bytes dest(PBMSize(pbm), 0);
    std::string name = "sprite";
    LoadPBM(name, dest);
    EXPECT_EQ(dest, pbm);
    Bytes pal(768, 0xEE);
    EXPECT_TRUE(LoadSCR("back", pal));
    // The 16 data bytes fill four bytes in each plane, one plane after another, so the last value,
    // 16, is byte 3 of plane 3.
    EXPECT_EQ(inspect::plane_byte(3, 3), 16);
    CloseMasterFile();
}

// ------------------------------------------------------------------ PCX

// A 256-colour PCX with the given header fields and run-coded data.
Bytes make_pcx(int w, int h, int bytes_per_line, const Bytes& data, uint8_t maker = 10, uint8_t version = 5) {
    Bytes f(128, 0);
    f[0] = maker;
    f[1] = version;
    f[2] = 1;
    f[3] = 8;
    // PCX header words are stored low byte first.
    auto put16 = [&](int off, int v) {
        f[off] = uint8_t(v);
        f[off + 1] = uint8_t(v >> 8);
    };
    put16(4, 0);
    put16(6, 0);
    // The header holds the last column and row, not the size, so 1 is subtracted. A width of -3
    // stores -4 as FFFCh, which gives a test case its wrapped width.
    put16(8, w - 1);
    put16(10, h - 1);
    f[65] = 1;
    put16(66, bytes_per_line);
    for (uint8_t b : data) f.push_back(b);
    // The file ends with the marker byte 12 and 256 colour triples, 769 bytes. With i / 3 as the
    // value, entry n is the grey n, n, n.
    f.push_back(12);
    for (int i = 0; i < 768; ++i) f.push_back(uint8_t(i / 3));
    return f;
}

// Codes rows of bytes the way PCX encoders do.
Bytes pcx_code(const std::vector<Bytes>& lines) {
    Bytes out;
    // Runs are kept within one line, as each line is coded separately.
    for (const Bytes& l : lines) {
        for (size_t i = 0; i < l.size();) {
            size_t n = 1;
            while (i + n < l.size() && l[i + n] == l[i] && n < 63) ++n;
            // The top two bits mark a count and the low six hold it, so a run stops at 63. A
            // single byte of C0h or more would be taken for a count and needs a count of 1 in
            // front: C5h becomes C1h C5h. Fifty 7s become F2h 07h.
            if (n > 1 || l[i] >= 0xC0) out.push_back(uint8_t(0xC0 | n));
            out.push_back(l[i]);
            i += n;
        }
    }
    return out;
}

TEST(Pcx, Width101WithPadByteBecomesABm104Wide) {
    std::vector<Bytes> lines;
    for (int r = 0; r < 3; ++r) {
        Bytes l;
        // The second part of each row uses C5h to C7h, values that look like counts, so a decoder
        // that confuses data with counts fails here.
        for (int c = 0; c < 101; ++c) l.push_back(uint8_t(c < 50 ? 7 : 0xC5 + r));
        l.push_back(0xAA);  // the pad byte of an even scan line
        lines.push_back(l);
    }
    const Bytes pcx = make_pcx(101, 3, 102, pcx_code(lines));
    ASSERT_EQ(PCXImageToBMSize(pcx), 104 * 3 + 2);
    Bytes bm(104 * 3 + 2, 0);
    ASSERT_TRUE(PCXImageToBM(pcx, bm));
    EXPECT_EQ(bm[0], 104);
    EXPECT_EQ(bm[1], 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 101; ++c) ASSERT_EQ(bm[2 + r * 104 + c], lines[r][c]) << r << "," << c;
        // Source lines are 102 bytes and BM rows 104. The pad byte is copied as pixel 101, and the
        // two columns that no source byte reaches stay 0.
        EXPECT_EQ(bm[2 + r * 104 + 101], 0xAA);
        EXPECT_EQ(bm[2 + r * 104 + 102], 0);
        EXPECT_EQ(bm[2 + r * 104 + 103], 0);
    }
}

// A size of 0 means that the header is refused, and the conversion must then fail as well.
struct PcxHeaderCase {
    int w, h;
    uint8_t maker, version;
    Word size;
};
class PcxHeader : public ::testing::TestWithParam<PcxHeaderCase> {};
TEST_P(PcxHeader, SizeFollowsTheHeaderChecks) {
    const PcxHeaderCase k = GetParam();
    // Eight data bytes are far too few for the larger pictures, yet those must convert: running
    // out of data is no reason for refusal, so the header alone decides.
    const Bytes pcx = make_pcx(k.w, k.h, k.w, Bytes(8, 1), k.maker, k.version);
    EXPECT_EQ(PCXImageToBMSize(pcx), k.size);
    // More than a 16-bit size can ask for, so a refusal is never due to the destination.
    Bytes bm(70000, 0);
    EXPECT_EQ(PCXImageToBM(pcx, bm), k.size != 0);
}
// Widths round up to a multiple of 4, so 9 becomes 12. As 252 is the largest such width a header
// byte can hold, 252 by 255 is the largest picture accepted, and one more column or a height of
// 256 is refused.
INSTANTIATE_TEST_SUITE_P(Table, PcxHeader,
                         ::testing::Values(PcxHeaderCase{8, 2, 10, 5, 8 * 2 + 2},
                                           PcxHeaderCase{9, 2, 10, 3, 12 * 2 + 2},   // maker right
                                           PcxHeaderCase{9, 2, 0, 5, 12 * 2 + 2},    // version right
                                           PcxHeaderCase{9, 2, 0, 3, 0},             // neither
                                           PcxHeaderCase{252, 255, 10, 5, 252 * 255 + 2},
                                           PcxHeaderCase{253, 2, 10, 5, 0},          // rounds to 256
                                           PcxHeaderCase{8, 256, 10, 5, 0},
                                           PcxHeaderCase{-3, 2, 10, 5, 0}));         // Xmax below Xmin: wraps, refused

TEST(Pcx, ShortFilesAndShortDestinationsAreRefused) {
    const Bytes pcx = make_pcx(8, 2, 8, Bytes(16, 1));
    // Header and palette alone take 128 + 768 = 896 bytes; this file is one byte short of that.
    EXPECT_EQ(PCXImageToBMSize(Bytes(pcx.begin(), pcx.begin() + 895)), 0);
    // The picture needs 18 bytes, so 17 is the nearest size that must fail.
    Bytes bm(8 * 2 + 1, 0x33);
    EXPECT_FALSE(PCXImageToBM(pcx, bm));
    EXPECT_EQ(bm, Bytes(17, 0x33));
}

TEST(Pcx, DataEndingEarlyLeavesTheLaterRowsAlone) {
    // A run covers one and a half rows of four; the file then ends with a
    // cut palette, whose marker byte (0Ch) is still taken as one pixel.
    Bytes pcx = make_pcx(4, 4, 4, Bytes{0xC6, 0x09});
    // The size is 896 bytes: the header, the two coded bytes, the marker and 765 bytes of palette,
    // three fewer than a full one.
    pcx.resize(128 + 3 + 765);
    Bytes bm(4 * 4 + 2, 0x77);
    ASSERT_TRUE(PCXImageToBM(pcx, bm));
    // Six 9s fill row 0 and half of row 1, so the run carries on over the row end. The marker's 12
    // follows at byte 8, and the remaining nine bytes keep their 77h.
    EXPECT_EQ(Bytes(bm.begin() + 2, bm.begin() + 8), Bytes(6, 9));
    EXPECT_EQ(bm[8], 12);
    EXPECT_EQ(Bytes(bm.begin() + 9, bm.end()), Bytes(9, 0x77));
}

// Pictures written by two outside encoders decode to the colours the
// outside reader shows.
TEST(PcxInterop, OutsideEncodersDecodeToTheReferencePixels) {
    for (const char* base : {"pcx_im101x13", "pcx_netpbm37x5"}) {
        SCOPED_TRACE(base);
        const Bytes pcx = read_file(fixture(std::string(base) + ".pcx"));
        const Bytes rgb = read_file(fixture(std::string(base) + ".rgb"));
        const Word size = PCXImageToBMSize(pcx);
        ASSERT_NE(size, 0);
        Bytes bm(size, 0);
        ASSERT_TRUE(PCXImageToBM(pcx, bm));
        // The true width comes from the header because the BM width is rounded up: 101 pixels give
        // rows of 104. The loops stop at this width, so padding columns are not compared, while
        // bm[0] remains the row stride.
        const int header_w = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
        const int h = bm[1];
        ASSERT_EQ(rgb.size(), size_t(header_w * h * 3));
        const uint8_t* pal = pcx.data() + pcx.size() - 768;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < header_w; ++c) {
                // Colours are compared through the palette, not by index, since an encoder is free
                // to number its colours as it likes.
                const uint8_t i = bm[2 + r * bm[0] + c];
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(pal[3 * i + k], rgb[3 * (r * header_w + c) + k]) << r << "," << c;
            }
    }
}

TEST_F(BitmapFiles, LoadPcxToBmReadsTheFileByName) {
    // Each row is one run of eight, so the first pixel is 3 and the last, at byte 17 of the block,
    // is 4.
    const Bytes pcx = make_pcx(8, 2, 8, pcx_code({Bytes(8, 3), Bytes(8, 4)}));
    write_file("pic.pcx", pcx);
    EXPECT_EQ(PCXtoBMSize("PIC.PCX"), 8 * 2 + 2);
    Bytes bm(18, 0);
    ASSERT_TRUE(LoadPCXtoBM("PIC.PCX", bm));
    EXPECT_EQ(bm[2], 3);
    EXPECT_EQ(bm[17], 4);
    EXPECT_EQ(PCXtoBMSize("NONE.PCX"), 0);
    EXPECT_FALSE(LoadPCXtoBM("NONE.PCX", bm));
}

}  // namespace
