// Clipboard: short names, additions from BM and PBM with their widths,
// removal and renumbering, refusals that change nothing, the heap budget,
// and the remap of every pixel.
#include "Clipboard.h"

#include "X_Bitmap.h"
#include "editor_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A BM of width w and height h whose pixel (x, y) is 1 + x + 10 * y.
Bytes make_bm(int w, int h) {
    // The buffer has one row more than the picture, which stays zero: 8 x 3 takes 8 * 4 + 2 = 34
    // bytes. Pixels start at offset 2, row after row.
    Bytes bm(size_t(w) * size_t(h + 1) + 2, 0);
    bm[0] = uint8_t(w);
    bm[1] = uint8_t(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bm[2 + size_t(y * w + x)] = uint8_t(1 + x + 10 * y);
    return bm;
}

// A BM buffer large enough for the PBM's picture.
Bytes bm_for(std::span<const uint8_t> pbm) { return Bytes(size_t(4 * pbm[0]) * size_t(pbm[1] + 1) + 2, 0); }

// The clipboard is global and its entries take bytes from the heap budget, so it is emptied on
// both sides of each test. Tests rely on this when they expect the first addition to be number 1.
class ClipboardTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ClipInit();
    }
    void TearDown() override { ClipInit(); }
};

TEST(ClipShortNameOf, DropsDriveFoldersAndExtensionAndKeepsEightCharacters) {
    // The folder part goes first and the name then ends at its first dot: "a.b.c" gives "a", while
    // the dot in the folder X.Y does not cut anything. A name that ends in a backslash leaves an
    // empty short name.
    const struct {
        const char *name, *short_name;
    } cases[] = {{"C:\\PICS\\SPRITE.PBM", "SPRITE"}, {"TEMP000.PBM", "TEMP000"},
                 {"a.b.c", "a"},                     {"LONGFILENAME.PBM", "LONGFILE"},
                 {"D:SHIP", "SHIP"},                 {"PICS\\SUB\\", ""},
                 {"C:\\X.Y\\Z", "Z"}};
    for (const auto& c : cases) EXPECT_EQ(ClipShortNameOf(c.name), c.short_name) << c.name;
}

TEST_F(ClipboardTest, BMEntryKeepsItsTrueWidthAndIsStoredAsPBM) {
    const Bytes bm = make_bm(8, 3);
    // The 5 is the true width; the BM itself is 8 wide, so the stored data has W4 = 8 / 4 = 2 and
    // the 5 is kept apart from it.
    ASSERT_TRUE(ClipAddBM("C:\\PICS\\SPRITE.PBM", bm, 5));
    EXPECT_EQ(ClipLast(), 1);
    EXPECT_EQ(ClipCurrent, 1);
    EXPECT_EQ(ClipLastName, "C:\\PICS\\SPRITE.PBM");
    EXPECT_EQ(ClipShortName(1), "SPRITE");
    EXPECT_EQ(ClipWidth(1), 5);
    const auto pbm = ClipData(1);
    ASSERT_EQ(pbm.size(), size_t(8 * 3 + 2));
    EXPECT_EQ(pbm[0], 2);  // W4
    EXPECT_EQ(pbm[1], 3);
    Bytes back = bm_for(pbm);
    ASSERT_TRUE(PBMtoBM(pbm, back));
    // Compares the two size bytes and 24 pixels, 26 bytes in all, after converting back to BM; the
    // spare row is left out.
    EXPECT_TRUE(std::equal(bm.begin(), bm.begin() + 8 * 3 + 2, back.begin()));
}

TEST_F(ClipboardTest, PBMEntryWidthIsFourTimesW4) {
    Bytes pbm(4 * 10 * 2 + 2, 3);
    pbm[0] = 10;
    pbm[1] = 2;
    ASSERT_TRUE(ClipAddPBM("WIDE.PBM", pbm));
    EXPECT_EQ(ClipWidth(1), 40);
    // The size bytes ask for 4 * 10 * 2 + 2 = 82 bytes, so a span of 20 is refused and the count
    // stays at 1.
    EXPECT_FALSE(ClipAddPBM("SHORT.PBM", std::span<const uint8_t>(pbm).first(20)));
    EXPECT_EQ(ClipLast(), 1);
}

TEST_F(ClipboardTest, RemoveAndRenumberMoveLaterEntriesDown) {
    const Bytes bm = make_bm(4, 1);
    for (const char* name : {"A.PBM", "B.PBM", "C.PBM"}) ASSERT_TRUE(ClipAddBM(name, bm, 4));
    EXPECT_FALSE(ClipRemove(4));
    // Removing leaves a gap at number 1; only ClipRenumber closes it, so B and C keep 2 and 3
    // until then.
    ASSERT_TRUE(ClipRemove(1));
    EXPECT_FALSE(ClipExists(1));  // numbers stay until the caller renumbers
    ClipRenumber();
    EXPECT_EQ(ClipLast(), 2);
    EXPECT_EQ(ClipShortName(1), "B");
    EXPECT_EQ(ClipShortName(2), "C");
    EXPECT_FALSE(ClipExists(3));
    // A number without an entry can be queried: it gives CLIP_NO_WIDTH, empty data and an empty
    // name.
    EXPECT_EQ(ClipWidth(3), CLIP_NO_WIDTH);
    EXPECT_TRUE(ClipData(3).empty());
    EXPECT_EQ(ClipFullName(3), "");
    // Going from the last entry down keeps number 1 valid without renumbering in between.
    ASSERT_TRUE(ClipRemove(2));
    ASSERT_TRUE(ClipRemove(1));
    EXPECT_FALSE(ClipRemove(1));
    EXPECT_EQ(ClipLast(), 0);
}

TEST_F(ClipboardTest, TooLittleHeapRefusesAndEntriesGiveTheirBytesBack) {
    const Bytes bm = make_bm(8, 3);
    // need = BMSize (8 * 4 + 2 = 34) + name length 5 + 30 = 69 bytes.
    pc::set_heap_budget(68);
    // One byte short of the need: the refusal must leave count, current number and last name as
    // they were.
    EXPECT_FALSE(ClipAddBM("A.PBM", bm, 8));
    EXPECT_EQ(ClipLast(), 0);
    EXPECT_EQ(ClipCurrent, 0);
    EXPECT_EQ(ClipLastName, "");
    pc::set_heap_budget(69);
    ASSERT_TRUE(ClipAddBM("A.PBM", bm, 8));
    // The entry takes exactly the 69 bytes computed above, and removing it must return all of
    // them.
    EXPECT_EQ(pc::free_memory_total(), 0);
    ClipRemove(1);
    EXPECT_EQ(pc::free_memory_total(), 69);
}

TEST_F(ClipboardTest, BMOfWidthNotMultipleOfFourIsRefused) {
    // PBM stores the width in units of four pixels, so a BM 5 wide has no PBM form. The refusal
    // must not keep any heap either.
    EXPECT_FALSE(ClipAddBM("ODD.PBM", make_bm(5, 2), 5));
    EXPECT_EQ(ClipLast(), 0);
    EXPECT_EQ(pc::free_memory_total(), pc::HEAP_BUDGET_BYTES);
}

TEST_F(ClipboardTest, RemapMapsEveryPixelOfEveryEntryIncludingColourZero) {
    Palette768 old_pal{}, new_pal{};
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each shade occurs four times, as i % 64 repeats. Old colour 5 has shade 5, found in
            // the new palette at 58, 122, 186 and 250; the test expects 58, so the lowest match
            // must win.
            old_pal[size_t(3 * i + j)] = uint8_t(i % 64);
            new_pal[size_t(3 * i + j)] = uint8_t(63 - i % 64);  // colour i now at 63 - i
        }
    Bytes bm = make_bm(4, 2);
    // Puts colour 0 into the picture: it has to become 63 like any other colour, not be skipped as
    // background.
    bm[2] = 0;
    ASSERT_TRUE(ClipAddBM("A.PBM", bm, 4));
    ASSERT_TRUE(ClipAddBM("B.PBM", bm, 4));
    ClipRemap(old_pal, new_pal);
    for (Word n : {1, 2}) {
        Bytes back = bm_for(ClipData(n));
        ASSERT_TRUE(PBMtoBM(ClipData(n), back));
        for (size_t i = 2; i < 2 + 8; ++i) EXPECT_EQ(back[i], 63 - bm[i]) << i;
        // The size bytes are not pixels, so the remap must leave them alone; a changed one would
        // give a wrong size here.
        EXPECT_EQ(back[0], 4);
        EXPECT_EQ(back[1], 2);
    }
}

}  // namespace
