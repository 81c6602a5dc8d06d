// bindall end to end: run the program in a temporary folder, check its
// console lines and exit code, then read the master it wrote through X_FileIO.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "X_FileIO.h"

namespace fs = std::filesystem;

namespace {

const char* const TITLE = "bindall    Make a MasterFile\n\n";

struct Outcome {
    int exit_code = -1;
    std::string out, err;
};

class Bindall : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/planor_bindall_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        fs::create_directory("work");
        fs::current_path("work");
    }
    void TearDown() override {
        CloseMasterFile();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static void put(const std::string& host_name, const std::string& bytes) {
        std::ofstream(host_name, std::ios::binary) << bytes;
    }
    static std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Runs bindall in the current folder with the arguments (single-quoted
    // for the shell, so masks reach the program unexpanded).
    Outcome bindall(const std::vector<std::string>& args) {
        std::string cmd = std::string("'") + PLANOR_BIN_DIR + "/bindall'";
        for (const auto& a : args) cmd += " '" + a + "'";
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        Outcome r;
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = get(out);
        r.err = get(err);
        return r;
    }
    static std::string load(const std::string& name) {
        const int32_t size = GetFileSize(name);
        File f;
        if (!OpenRead(f, name)) return "<not found>";
        std::string b;
        for (int32_t i = 0; i < size; ++i) b += char(ReadByte(f));
        CloseFile(f);
        return b;
    }
    fs::path old_, dir_;
};

}  // namespace

TEST_F(Bindall, WithFewerThanTwoArgumentsShowsTheUsageAndExits1) {
    const std::string usage = std::string(TITLE) +
        "bindall <MasterFileName> <filemask1> [<filemast2> ...]\n"
        "\n"
        "With this program, you can \"move\" many files to a big one,\n"
        "but your program (if they use X_FileIO) read all data !,\n"
        "as if still exists the many, little files.\n";
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"OUT.DAT"}}) {
        const Outcome r = bindall(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, usage);
        EXPECT_FALSE(fs::exists("OUT.DAT"));
    }
}

TEST_F(Bindall, MasksThatAddNothingSayNoneFoundAndExit2) {
    put("empty.pbm", "");
    fs::create_directory("dir.pbm");
    const Outcome r = bindall({"OUT.DAT", "*.zzz", "*.pbm"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, std::string(TITLE) + "None files found ! - Nothing to do.\n\n");
    EXPECT_FALSE(fs::exists("OUT.DAT"));
}

TEST_F(Bindall, PacksMatchingFilesAndTheMasterReadsBackThroughFileIO) {
    put("ship.pbm", "SHIP");
    put("Boss.PBM", "BOSSBYTES");
    put("pal.scr", "palette!");
    put("empty.pbm", "");
    put("notes.txt", "not packed");
    fs::create_directory("sprites.pbm");
    const Outcome r = bindall({"GAME.DAT", "*.pbm", "pal.???", "none.*"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(TITLE) +
                         "Adding     BOSS.PBM .\n"
                         "Adding     SHIP.PBM .\n"
                         "Adding      PAL.SCR .\n"
                         "Ok.\n");
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(OpenMasterFile("game.dat"));
    EXPECT_EQ(MasterCount(), 3);
    EXPECT_EQ(InMasterFile("boss.pbm"), 1);
    EXPECT_EQ(InMasterFile("NOTES.TXT"), 0);
    fs::remove("ship.pbm");  // from now on only the master holds it
    EXPECT_EQ(load("SHIP.PBM"), "SHIP");
    EXPECT_EQ(load("boss.pbm"), "BOSSBYTES");
    EXPECT_EQ(load("PAL.SCR"), "palette!");
    EXPECT_EQ(fs::file_size("GAME.DAT"), 2u + 2 * (1 + 8 + 8) + (1 + 7 + 8) + 9 + 4 + 8);
}

TEST_F(Bindall, AFileMatchedByTwoMasksIsStoredTwiceButTheOutputNeverPacksItself) {
    put("a.dat", "aaa");
    put("out.dat", "stale master");
    const Outcome r = bindall({"OUT.DAT", "*.dat", "A.DAT"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(TITLE) +
                         "Adding        A.DAT .\n"
                         "Adding        A.DAT .\n"
                         "Ok.\n");
    ASSERT_TRUE(OpenMasterFile("OUT.DAT"));
    EXPECT_EQ(MasterCount(), 2);
    const MasterEntry* first = MasterDirEntry(1);
    const MasterEntry* second = MasterDirEntry(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->Offset, first->Offset + 3);
    EXPECT_EQ(get("out.dat").substr(size_t(first->Offset)), "aaaaaa");
}

TEST_F(Bindall, AMaskWithADirectoryPartPacksTheSameNamedFileOfTheCurrentFolder) {
    fs::create_directory("../other");
    put("../other/here.bin", "from other");
    put("../other/only.bin", "only there");
    put("here.bin", "from current");
    const Outcome r = bindall({"M.DAT", "..\\OTHER\\*.BIN"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(TITLE) + "Adding     HERE.BIN .\nOk.\n");
    ASSERT_TRUE(OpenMasterFile("M.DAT"));
    EXPECT_EQ(load("HERE.BIN"), "from current");
    EXPECT_EQ(InMasterFile("ONLY.BIN"), 0);
}

TEST_F(Bindall, AnUnwritableMasterIsAnIoErrorWithAClearLine) {
    put("a.bin", "a");
    const Outcome r = bindall({"NODIR\\M.DAT", "*.bin"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.exit_code, 1);
    EXPECT_NE(r.exit_code, 2);
    EXPECT_NE(r.err.find("NODIR\\M.DAT"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out.find("Ok."), std::string::npos);
}

TEST_F(Bindall, PastThe1023rdFileTheRestAreSkippedWithoutAMessage) {
    for (int i = 0; i < 1030; ++i) put("F" + std::to_string(10000 + i) + ".BIN", "z");
    const Outcome r = bindall({"M.DAT", "*.bin"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 1023 + 1);
    EXPECT_NE(r.out.find("Adding   F11022.BIN .\nOk.\n"), std::string::npos);
    ASSERT_TRUE(OpenMasterFile("M.DAT"));
    EXPECT_EQ(MasterCount(), 1023);
    EXPECT_EQ(InMasterFile("F11023.BIN"), 0);
    EXPECT_EQ(load("F11022.BIN"), "z");
}
