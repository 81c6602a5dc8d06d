// The high-score table of a game run from an installed tree: read, kept
// aside when damaged, and written in the user's data folder, never in the
// current folder, whose own HISCORES.DAT is not the installed game's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "HiScoreTable.h"
#include "platform/dos/runtime.h"

namespace fs = std::filesystem;

namespace {

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class InstalledTable : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/planor_table_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "play");
        fs::create_directories(root_ / "data");
        fs::create_directories(table_dir());
        old_cwd_ = fs::current_path();
        fs::current_path(root_ / "play");
        if (const char* x = std::getenv("XDG_DATA_HOME")) old_xdg_ = x;
        setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
        pc::set_data_folder((root_ / "data").string());  // as if installed
    }
    void TearDown() override {
        pc::set_data_folder("");
        old_xdg_.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
    }
    fs::path table_dir() const { return root_ / "xdg/planor"; }
    fs::path root_, old_cwd_;
    std::string old_xdg_;
};

}  // namespace

TEST_F(InstalledTable, DamagedTableIsKeptAsideBesideItAndTheNewOneWrittenThereOnly) {
    std::ofstream(root_ / "play/HISCORES.DAT", std::ios::binary) << std::string(130, 'x');  // not the game's
    std::ofstream(table_dir() / "HISCORES.DAT", std::ios::binary) << "\x03" "ACE short";
    std::ofstream(table_dir() / "HISCORES.BAD") << "an older copy";
    HiScoreTable t;
    const HiScoreRead read = ReadHiScores(t);
    EXPECT_EQ(read.result, HiScoreRead::Result::damaged);
    EXPECT_EQ(read.kept_as, "HISCORES.B01");  // the bare name, as the table screen shows it
    EXPECT_EQ(bytes_of(table_dir() / "HISCORES.B01"), "\x03" "ACE short");
    EXPECT_EQ(bytes_of(table_dir() / "HISCORES.BAD"), "an older copy");
    EXPECT_EQ(t, HiScoreTable{});

    t[0] = HiScoreEntry{"NEW", 10};
    WriteHiScores(t);
    const std::string written = bytes_of(table_dir() / "HISCORES.DAT");
    ASSERT_EQ(written.size(), 130u);
    EXPECT_EQ(written.substr(0, 4), "\x03" "NEW");
    HiScoreTable again;
    EXPECT_EQ(ReadHiScores(again).result, HiScoreRead::Result::read);
    EXPECT_EQ(again, t);
    EXPECT_EQ(bytes_of(root_ / "play/HISCORES.DAT"), std::string(130, 'x'));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "play"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(table_dir()), fs::directory_iterator()), 3);  // no temporary left
}
