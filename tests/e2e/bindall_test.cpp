// bindall end to end: run the program in a temporary folder, check its
// console lines and exit code, then read the master it wrote through X_FileIO.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "scratch_folder.h"
#include "X_FileIO.h"

namespace fs = std::filesystem;

namespace {

// Runs the real bindall executable on small input files and checks its exit code, console text and
// the master it leaves. The fixture makes a fresh folder current, so the relative names used by
// the tests, the program and X_FileIO all meet there. Most tests put inputs, call bindall and
// compare the Outcome; the stop test starts the program itself because it needs the process id. A
// master opened for reading back stays open until TearDown closes it.
const char* const TITLE = "bindall    Make a MasterFile\n\n";

struct Outcome {
    int exit_code = -1;
    std::string out, err;
};

class Bindall : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("bindall");
        dir_ = scratch_->path();
        fs::create_directory("work");
        fs::current_path("work");
    }
    void TearDown() override {
        CloseMasterFile();
        scratch_.reset();
    }
    static void put(const std::string& host_name, const std::string& bytes) {
        std::ofstream(host_name, std::ios::binary) << bytes;
    }
    static std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Runs bindall in the current folder with the arguments (single-quoted
    // for the shell, so masks reach the program unexpanded); as the
    // unprivileged user, or with a file size limit (a full disk; the shell's
    // ulimit counts 512-byte blocks), if asked.
    Outcome bindall(const std::vector<std::string>& args, bool as_nobody = false,
                    unsigned limit_bytes = 0) {
        std::string cmd;
        if (limit_bytes) cmd += "trap '' XFSZ; ulimit -f " + std::to_string(limit_bytes / 512) + "; ";
        if (as_nobody) cmd += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        cmd += std::string("'") + PLANOR_BIN_DIR + "/bindall'";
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
    // The folder's host names, hidden ones too.
    static std::set<std::string> names() {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(".")) s.insert(e.path().filename().string());
        return s;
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
    std::optional<ScratchFolder> scratch_;
    fs::path dir_;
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
    // The second mask matches only an empty file and a folder, and neither counts as something to
    // pack.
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
    // Files follow the order of the masks and, within one mask, the order of their upper-case
    // names: BOSS precedes SHIP although it was made later. Names are right-aligned to 12 columns.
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
    // The directory takes 2 bytes plus 9 bytes and the name for each file, 2 + 34 + 16 = 52; the
    // contents add 9 + 4 + 8 = 21, so 73 in all.
    EXPECT_EQ(fs::file_size("GAME.DAT"), 2u + 2 * (1 + 8 + 8) + (1 + 7 + 8) + 9 + 4 + 8);
}

TEST_F(Bindall, AFileMatchedByTwoMasksIsStoredTwiceButTheOutputNeverPacksItself) {
    put("a.dat", "aaa");
    put("out.dat", "stale master");
    // The mask *.dat also matches out.dat, which is recognised as the output despite the different
    // case.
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
    // Reading under the lower-case name shows that the existing file was replaced, and the six
    // letters show that nothing follows the two copies.
    EXPECT_EQ(get("out.dat").substr(size_t(first->Offset)), "aaaaaa");
}

TEST_F(Bindall, AMaskWithAFolderPartPacksThatFoldersFilesByTheirBareNames) {
    fs::create_directory("sub");
    put("sub/x.dat", "sub x");
    put("sub/y.dat", "sub y");
    put("x.dat", "current x");
    fs::create_directory("../art.v2");  // a dot in a folder name changes nothing
    put("../art.v2/z.dat", "art z");
    const Outcome r = bindall({"M.MST", "sub/*.DAT", "..\\ART.V2\\*.dat"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(TITLE) +
                         "Adding        X.DAT .\n"
                         "Adding        Y.DAT .\n"
                         "Adding        Z.DAT .\n"
                         "Ok.\n");
    ASSERT_TRUE(OpenMasterFile("M.MST"));
    ASSERT_EQ(MasterCount(), 3);
    EXPECT_EQ(MasterDirEntry(1)->Name, "X.DAT");
    // The current folder has an x.dat too, so this also shows that the open master is preferred to
    // a loose file.
    EXPECT_EQ(load("X.DAT"), "sub x");
    EXPECT_EQ(load("Y.DAT"), "sub y");
    EXPECT_EQ(load("Z.DAT"), "art z");
}

TEST_F(Bindall, AnUnwritableMasterIsAnIoErrorWithOneClearLine) {
    put("a.bin", "a");
    const Outcome r = bindall({"NODIR\\M.DAT", "*.bin"});
    EXPECT_EQ(r.exit_code, 3);
    // The name appears as it was typed, backslash included.
    EXPECT_EQ(r.err, "bindall: I/O error on \"NODIR\\M.DAT\": path not found\n");
    EXPECT_EQ(r.out.find("Ok."), std::string::npos);
}

TEST_F(Bindall, PastThe1023rdFileEachOneLeftOutGetsALine) {
    // Starting at 10000 gives every name five digits, so name order is also numeric order and the
    // files left out are the last seven.
    for (int i = 0; i < 1030; ++i) put("F" + std::to_string(10000 + i) + ".BIN", "z");
    const Outcome r = bindall({"M.DAT", "*.bin"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The title holds 2 line ends, each file gets one line whether added or skipped, and Ok. adds
    // the last: 1033.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 1030 + 1);
    std::string skipped;
    for (int i = 1023; i < 1030; ++i)
        skipped += "Skipping   F" + std::to_string(10000 + i) + ".BIN : a master file holds at most 1023 files.\n";
    EXPECT_NE(r.out.find("Adding   F11022.BIN .\n" + skipped + "Ok.\n"), std::string::npos) << r.out;
    ASSERT_TRUE(OpenMasterFile("M.DAT"));
    EXPECT_EQ(MasterCount(), 1023);
    EXPECT_EQ(InMasterFile("F11023.BIN"), 0);
    EXPECT_EQ(load("F11022.BIN"), "z");
}

// Root reads every file, so the run drops to the unprivileged user for it.
TEST_F(Bindall, AnUnreadableFileThatMatchedGetsALineAndTheRestIsPacked) {
    put("a.dat", "aaa");
    put("locked.dat", "secret");
    fs::permissions("locked.dat", fs::perms::none);
    // mkdtemp creates the folder for its owner alone; the other user must be able to enter it and
    // to create the master in work.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(".", fs::perms::all);
    const Outcome r = bindall({"M.MST", "*.dat"}, geteuid() == 0);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(TITLE) +
                         "Adding        A.DAT .\n"
                         "Skipping   LOCKED.DAT : it cannot be read.\n"
                         "Ok.\n");
    ASSERT_TRUE(OpenMasterFile("M.MST"));
    EXPECT_EQ(MasterCount(), 1);
}

// The run stopped while it writes: the master it replaces stays whole, and
// nothing is left that a later "bindall M *.*" would pack.
TEST_F(Bindall, StoppedWhileWritingTheOldMasterStaysAndNothingIsLeftBehind) {
    put("old.mst", "the old master");
    // A sparse input: quick to make, long enough to copy to be stopped in.
    constexpr uintmax_t BIG_BYTES = 64u << 20;
    put("big.dat", "x");
    fs::resize_file("big.dat", BIG_BYTES);
    // Taken once the inputs exist, so an additional name can only come from the run.
    const std::set<std::string> before = names();
    // exec puts bindall in the shell's place, so the signal sent to pid reaches the program
    // itself.
    const std::string cmd = "exec '" + std::string(PLANOR_BIN_DIR) + "/bindall' OLD.MST '*.DAT' >/dev/null";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit ends the child without running the test's remaining
        // code or cleanup.
        _exit(127);
    }
    // Waits for the temporary to appear, then stops the run.
    bool seen = false;
    // Polls up to 5000 times with 200 microseconds between looks, at least a second in total, and
    // stops at the first new name to catch the copy early.
    for (int i = 0; i < 5000 && !seen; ++i) {
        seen = names().size() > before.size();
        if (!seen) usleep(200);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Checked after waitpid, so a failure here does not leave the child unreaped.
    ASSERT_TRUE(seen) << "no temporary appeared";
    // A run that had already finished would prove nothing about being interrupted, so death by
    // this very signal is required.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the run ended before the signal";
    EXPECT_EQ(get("old.mst"), "the old master");
    EXPECT_EQ(names(), before);
}

TEST_F(Bindall, AFullDiskKeepsTheOldMasterAndSaysWhyOnOneLine) {
    put("old.mst", "the old master");
    put("a.dat", std::string(8192, 'a'));
    const std::set<std::string> before = names();
    // The 8192 byte input cannot fit under the 4096 byte limit, so writing fails partway through
    // the new master.
    const Outcome r = bindall({"OLD.MST", "*.dat"}, false, 4096);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "bindall: I/O error on \"OLD.MST\": write fault (File too large)\n");
    EXPECT_EQ(get("old.mst"), "the old master");
    // Equal name sets mean the partly written output was removed as well.
    EXPECT_EQ(names(), before);
}
