// The disc image's sheet reading: where files start, how many tracks a sheet
// may name, and which files are opened at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/devices/cd_image.h"

namespace fs = std::filesystem;
using pc::CdImage;
using pc::CD_FRAMES_PER_SECTOR;

namespace {

constexpr int BIN_SECTORS = 4;

class CdImageTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("cd_image_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A.BIN: frame f of the file holds the sample value f + 1 (left and right).
        std::vector<int16_t> s(size_t(BIN_SECTORS) * CD_FRAMES_PER_SECTOR * 2);
        for (size_t f = 0; f < s.size() / 2; ++f) s[2 * f] = s[2 * f + 1] = int16_t(f + 1);
        std::ofstream(dir / "A.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size() * 2));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string sheet(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

std::string one_track(const std::string& file, int number) {
    char t[16];
    std::snprintf(t, sizeof t, "%02d", number);
    return "FILE \"" + file + "\" BINARY\n  TRACK " + t + " AUDIO\n    INDEX 01 00:00:00\n";
}

}  // namespace

// Each FILE line starts a file of its own: the same file twice in a row is
// laid on the disc twice, the second track where the first copy ends.
TEST_F(CdImageTest, TwoFileLinesNamingOneFileAreTwoFilesOnTheDisc) {
    CdImage image;
    std::string why;
    ASSERT_TRUE(image.load(sheet("TWICE.CUE", one_track("A.BIN", 1) + one_track("A.BIN", 2)), why)) << why;
    ASSERT_EQ(image.tracks().size(), 2u);
    EXPECT_EQ(image.tracks()[0].start_lba, 0);
    EXPECT_EQ(image.tracks()[1].start_lba, BIN_SECTORS);
    EXPECT_EQ(image.lead_out_lba(), 2 * BIN_SECTORS);
    // Track 2 plays the file from its first frame again.
    int16_t frame[4] = {};
    image.read(int64_t(BIN_SECTORS) * CD_FRAMES_PER_SECTOR - 1, frame, 2);
    EXPECT_EQ(frame[0], int16_t(BIN_SECTORS * CD_FRAMES_PER_SECTOR));
    EXPECT_EQ(frame[2], 1);
}

TEST_F(CdImageTest, NinetyNineTracksLoad) {
    std::string text;
    for (int t = 1; t <= 99; ++t) text += one_track("A.BIN", t);
    CdImage image;
    std::string why;
    ASSERT_TRUE(image.load(sheet("FULL.CUE", text), why)) << why;
    EXPECT_EQ(image.tracks().size(), 99u);
    EXPECT_EQ(image.tracks().back().start_lba, 98 * BIN_SECTORS);
}

// Only the first word of a line is a command: an unquoted title or a
// remark that holds TRACK or FILE adds no track and no file.
TEST_F(CdImageTest, CommandWordsInsideALineAreNoCommands) {
    const std::string text = "TITLE My Track 1\nPERFORMER The File Band\nREM TRACK 02 AUDIO\n" +
                             one_track("A.BIN", 1) + "    TITLE Track Two File\n";
    CdImage image;
    std::string why;
    ASSERT_TRUE(image.load(sheet("WORDS.CUE", text), why)) << why;
    EXPECT_EQ(image.tracks().size(), 1u);
    EXPECT_EQ(image.lead_out_lba(), BIN_SECTORS);
}

// What cannot be a disc: one line of reason each, no tracks, and a named
// pipe never waits for a writer.
TEST_F(CdImageTest, RefusedSheetsGiveOneLineAndNoTracks) {
    std::string hundred;
    for (int t = 1; t <= 100; ++t) hundred += one_track("A.BIN", t);
    sheet("HUNDRED.CUE", hundred);
    ASSERT_EQ(::mkfifo((dir / "PIPE.CUE").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "PIPE.BIN").c_str(), 0600), 0);
    sheet("TOPIPE.CUE", one_track("PIPE.BIN", 1));
    struct Case {
        std::string cue, reason_has;
    };
    for (const Case& c : {Case{"HUNDRED.CUE", "HUNDRED.CUE\" names 100 tracks; a disc holds at most 99"},
                          Case{"PIPE.CUE", "PIPE.CUE\": not a regular file"},
                          Case{"TOPIPE.CUE", "PIPE.BIN\": not a regular file"},
                          Case{"", "\": a folder, not a CUE sheet"}}) {
        CdImage image;
        std::string why;
        EXPECT_FALSE(image.load((dir / c.cue).string(), why)) << c.cue;
        EXPECT_NE(why.find(c.reason_has), std::string::npos) << c.cue << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        EXPECT_TRUE(image.tracks().empty());
    }
}
