// Get and Put: the rectangle in either corner order, the BM rounded up to a
// multiple of 4 with the true width on the clipboard, the saved PBM, Put
// writing the true width only, the temporary names, and the end-of-run
// deletion that keeps a user's own TEMP001.PBM.
#include "GetPut.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "Clipboard.h"
#include "TempFiles.h"
#include "X_Bitmap.h"
#include "editor_fixture.h"
#include "units/bitmap_helpers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Get is followed from the screen to the disk: BuildGetBM copies the marked cells of the scrolled
// view to WorkA, and SaveGetArea also writes the PBM file and adds it to the clipboard. PutBM goes
// the other way, from a BM into the picture store. The temporary names form a second chain, from
// proposal through saving to deletion. Scroll position, name counter, WorkA and clipboard are
// globals, so the fixture resets what the tests depend on.
Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class GetPutTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ClipInit();
        DeleteTempFiles();
        // Proposed names start again at Temp000, whatever earlier tests asked for.
        TempCount = 0;
        // A scroll that differs in x and y shows up a Get that ignores or swaps it: cell (2, 1) is
        // pixel (5, 3), value 1 + 5 + 30 = 36.
        ScrollX = 3;
        ScrollY = 2;
        // Pixel (x, y) = 1 + x + 10 * y in the top-left corner.
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 20; ++y) EdPixel(x, y) = uint8_t(1 + x + 10 * y);
    }
    void TearDown() override {
        ClipInit();
        // The scroll position is global and would shift the view for tests of other fixtures.
        ScrollX = ScrollY = 0;
    }
};

TEST_F(GetPutTest, CornersInEitherOrderGiveTheSameBM) {
    BuildGetBM({2, 1, 6, 3});
    // Two size bytes and three rows of 8: columns 2 to 6 are five, rounded up to 8.
    const Bytes natural(WorkA.begin(), WorkA.begin() + 8 * 3 + 2);
    BuildGetBM({6, 3, 2, 1});
    EXPECT_EQ(Bytes(WorkA.begin(), WorkA.begin() + 8 * 3 + 2), natural);
    // Only the columns are reversed here, so each axis has to be sorted by itself.
    BuildGetBM({6, 1, 2, 3});
    EXPECT_EQ(Bytes(WorkA.begin(), WorkA.begin() + 8 * 3 + 2), natural);
}

TEST_F(GetPutTest, FiveColumnsBuildAnEightWideBMWithZeroColumnsAndTrueWidthFive) {
    // Both corners belong to the area, so columns 2 to 6 give 6 - 2 + 1 = 5. The return value is
    // the true width; WorkA[0] holds the rounded one.
    EXPECT_EQ(BuildGetBM({2, 1, 6, 3}), 5);
    EXPECT_EQ(WorkA[0], 8);
    EXPECT_EQ(WorkA[1], 3);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i) {
            // Cell (2 + i, 1 + r) shows pixel (5 + i, 3 + r).
            const uint8_t want = i < 5 ? uint8_t(1 + 5 + i + 10 * (3 + r)) : 0;
            EXPECT_EQ(WorkA[size_t(2 + r * 8 + i)], want) << i << "," << r;
        }
}

TEST_F(GetPutTest, SavedGetIsAPBMFileAndAClipboardEntryOfTrueWidth) {
    bitmap_test::InScratchDir dir("tavi_get_");
    std::string name = NextTempName();
    EXPECT_EQ(name, "Temp000.pbm");
    // The name is passed by reference and comes back in the form used for the file, in capitals.
    EXPECT_EQ(SaveGetArea(name, {2, 1, 6, 3}), GetResult::saved_and_added);
    EXPECT_EQ(name, "TEMP000.PBM");
    const Bytes file = read_file("TEMP000.PBM");
    ASSERT_EQ(file.size(), size_t(8 * 3 + 2));
    EXPECT_EQ(file[0], 2);
    EXPECT_EQ(file[1], 3);
    EXPECT_EQ(ClipWidth(1), 5);
    EXPECT_EQ(ClipShortName(1), "TEMP000");
    EXPECT_TRUE(std::equal(file.begin(), file.end(), ClipData(1).begin()));
}

TEST_F(GetPutTest, NoHeapForTheClipboardStillSavesTheFile) {
    bitmap_test::InScratchDir dir("tavi_get_");
    // Too little for any entry: the 4 x 1 BM alone counts 4 * 2 + 2 = 10 bytes, before its name is
    // added.
    pc::set_heap_budget(10);
    std::string name = "PART";
    EXPECT_EQ(SaveGetArea(name, {0, 0, 3, 0}), GetResult::saved_not_added);
    EXPECT_EQ(GetMessage(GetResult::saved_not_added), "Saved, but no memory for Clipboard.");
    EXPECT_TRUE(fs::exists("PART.PBM"));
    EXPECT_EQ(ClipLast(), 0);
}

TEST_F(GetPutTest, PutWritesTheTrueWidthOnlyAndSkipsPixelsBeyondTheStore) {
    BuildGetBM({2, 1, 6, 3});
    // Takes the spare row along, as a BM buffer has one: 8 * 4 + 2 = 34 bytes.
    const Bytes bm(WorkA.begin(), WorkA.begin() + 8 * 4 + 2);
    ScrollX = ScrollY = 0;
    for (int x = 100; x < 110; ++x)
        for (int y = 100; y < 104; ++y) EdPixel(x, y) = 0xEE;
    // The 0xEE around the target shows each stray write. Columns 105 to 107 would turn to 0 if Put
    // used the BM's width of 8 instead of the 5 passed here.
    PutBM(100, 100, bm, 5);
    for (int x = 100; x < 110; ++x)
        for (int y = 100; y < 104; ++y) {
            const uint8_t want = x < 105 && y < 103 ? uint8_t(1 + 5 + (x - 100) + 10 * (3 + y - 100)) : 0xEE;
            EXPECT_EQ(EdPixel(x, y), want) << x << "," << y;
        }
    // At the store's corner the pixels beyond column and row 252 are skipped.
    PutBM(250, 250, bm, 5);
    // Only columns 250 to 252 of the five fit. (252, 252) takes source pixel (7, 5), which is 1 +
    // 7 + 50 = 58.
    EXPECT_EQ(EdPixel(250, 250), 1 + 5 + 10 * 3);
    EXPECT_EQ(EdPixel(252, 252), 1 + 7 + 10 * 5);
    EXPECT_EQ(EdBitmap.size(), ED_BYTES);
}

TEST_F(GetPutTest, TheFifthGetProposesTemp004) {
    bitmap_test::InScratchDir dir("tavi_get_");
    std::string name;
    // The number goes up with each proposal, even though no file is saved in between.
    for (int i = 0; i < 5; ++i) name = NextTempName();
    EXPECT_EQ(name, "Temp004.pbm");
    // Three digits are the least, not the limit.
    EXPECT_EQ(TempName(1234), "Temp1234.pbm");
}

TEST_F(GetPutTest, AUsersOwnTempFileIsNeitherProposedNorDeleted) {
    bitmap_test::InScratchDir dir("tavi_get_");
    { std::ofstream("TEMP001.PBM") << "mine"; }
    std::string first = NextTempName(), second = NextTempName();
    EXPECT_EQ(first, "Temp000.pbm");
    EXPECT_EQ(second, "Temp002.pbm");
    SaveGetArea(first, {0, 0, 3, 0});
    SaveGetArea(second, {0, 0, 3, 0});
    std::string own = "TEMP001.PBM";  // typed by the user over their own file
    SaveGetArea(own, {0, 0, 3, 0});
    std::string other = "SHIP";
    SaveGetArea(other, {0, 0, 3, 0});
    EXPECT_EQ(TempFilesMade(), (std::vector<std::string>{"TEMP000.PBM", "TEMP002.PBM"}));
    DeleteTempFiles();
    EXPECT_FALSE(fs::exists("TEMP000.PBM"));
    EXPECT_FALSE(fs::exists("TEMP002.PBM"));
    EXPECT_TRUE(fs::exists("TEMP001.PBM"));
    EXPECT_TRUE(fs::exists("SHIP.PBM"));
    for (const auto& e : fs::directory_iterator("."))  // nor a record left to tidy
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

// A run killed after two Gets leaves them and their record; the next run's
// start deletes them, but not the user's own TEMP001.PBM nor a Get file
// written over since.
TEST_F(GetPutTest, GetFilesOfAKilledRunAreTidiedByTheNextRunUnlessWrittenOverSince) {
    bitmap_test::InScratchDir dir("tavi_get_");
    { std::ofstream("TEMP001.PBM") << "mine"; }
    const pid_t pid = fork();
    if (pid == 0) {
        std::string first = NextTempName(), second = NextTempName();
        SaveGetArea(first, {0, 0, 3, 0});
        SaveGetArea(second, {0, 0, 3, 0});
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists("TEMP000.PBM"));
    ASSERT_TRUE(fs::exists("TEMP002.PBM"));
    { std::ofstream("TEMP002.PBM") << "written over since"; }
    TidyTempFiles();
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(".")) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"TEMP001.PBM", "TEMP002.PBM"}));
    EXPECT_EQ(read_file("TEMP002.PBM").size(), std::string("written over since").size());
}

TEST(IsTempName, MatchesTempAndThreeCharactersWithExtensionPBM) {
    const struct {
        const char* name;
        bool temp;
    } cases[] = {{"TEMP000.PBM", true}, {"temp123.pbm", true}, {"C:\\X\\TEMP004.PBM", true},
                 {"TEMP1234.PBM", false}, {"TEMP01.PBM", true}, {"TEMP000.PCX", false},
                 {"MYTEMP0.PBM", false}};
    for (const auto& c : cases) EXPECT_EQ(IsTempName(c.name), c.temp) << c.name;
}

}  // namespace
