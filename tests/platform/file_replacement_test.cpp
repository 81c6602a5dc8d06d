// Files written over are replaced whole or not at all: the old file stays
// until a successful close, and a failed write, a program that ends without
// closing, or an ending signal leave the old file and no temporary behind.
// Every test runs in a fresh temporary folder that is the current directory;
// a full disk is made with the file size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "file_size_limit.h"
#include "scratch_folder.h"
#include "platform/dos/break_signal.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/runtime.h"
#include "platform/observe.h"

using namespace pc;
namespace fs = std::filesystem;

namespace {

const std::string OLD = "old and good contents";
constexpr size_t FULL_DISK_BYTES = 4096;  // what the "disk" takes of a file

class FileReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("replace");
        dir_ = scratch_->path();
        std::ofstream("PIC.SCR", std::ios::binary) << OLD;
    }
    void TearDown() override { scratch_.reset(); }
    static std::string get(const std::string& host_name) {
        std::ifstream in(host_name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every host name in the folder, hidden ones too.
    std::set<std::string> names() const {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(dir_)) s.insert(e.path().filename().string());
        return s;
    }
    const std::set<std::string> only_old_{"PIC.SCR"};
    std::optional<ScratchFolder> scratch_;
    fs::path dir_;
};


// Runs body in a child process; returns its wait status.
template <class F>
int in_child(F body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST_F(FileReplacement, OldFileStaysUntilTheCloseAndNoSearchSeesTheTemporary) {
    File f;
    ASSERT_EQ(file_create(f, "pic.scr"), DosError::ok);
    block_write(f, "new", 3);
    EXPECT_EQ(get("PIC.SCR"), OLD);
    DosSearch s;
    DosFindEntry e;
    ASSERT_EQ(dos_find_first("*.*", ATTR_ANY, s, e), DosError::ok);
    std::set<std::string> listed;
    for (DosError r = DosError::ok; r == DosError::ok; r = dos_find_next(s, e)) listed.insert(e.name);
    EXPECT_EQ(listed, (std::set<std::string>{".", "..", "PIC.SCR"}));
    file_close(f);
    EXPECT_EQ(get("PIC.SCR"), "new");
    EXPECT_EQ(names(), only_old_);
}

TEST_F(FileReplacement, FullDiskKeepsTheOldFileAndNamesTheReason) {
    File f;
    ASSERT_EQ(file_create(f, "PIC.SCR"), DosError::ok);
    const std::vector<uint8_t> big(2 * FULL_DISK_BYTES, 0x5A);
    {
        FileSizeLimit full(FULL_DISK_BYTES);
        try {
            block_write(f, big.data(), big.size());
            ADD_FAILURE() << "a write past the limit succeeded";
        } catch (const IoError& e) {
            EXPECT_EQ(e.file, "PIC.SCR");
            EXPECT_EQ(e.reason, "write fault (File too large)");
        }
    }
    // The caller closes as usual: the close reports the failure and the old
    // file is kept.
    EXPECT_THROW(file_close(f), IoError);
    EXPECT_EQ(get("PIC.SCR"), OLD);
    EXPECT_EQ(names(), only_old_);
}

TEST_F(FileReplacement, DiscardAndEveryWayOfEndingWithoutCloseDropTheNewFile) {
    inspect::reset_machine();
    char prog[] = "pageconv";
    char* argv[] = {prog};
    const std::function<int()> bodies[] = {
        [] { return 0; },                                        // returns without close
        [] { program_exit(1); return 0; },                       // program_exit()
        [] { throw IoError("PIC.SCR", "made up"); return 0; },  // run-time error
        [] {
            File f;
            file_create_or_fail(f, "PIC.SCR");
            block_write(f, "x", 1);
            dos_discard(f.handle);
            return 0;
        },
    };
    for (const auto& rest : bodies) {
        testing::internal::CaptureStderr();
        run_program(1, argv, [&] {
            File f;
            file_create_or_fail(f, "PIC.SCR");
            block_write(f, "partial", 7);
            return rest();
        });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(get("PIC.SCR"), OLD);
        EXPECT_EQ(names(), only_old_);
    }
}

TEST_F(FileReplacement, EndingSignalsAndExitRemoveTheTemporary) {
    struct Case {
        const char* what;
        std::function<void()> end;
        int signal;  // 0: ends by exit(0)
    } cases[] = {
        {"SIGTERM", [] { raise(SIGTERM); }, SIGTERM},
        {"SIGHUP", [] { raise(SIGHUP); }, SIGHUP},
        // Ctrl+C ends the process at once unless it is the machine's break
        // key; then the second one does.
        {"SIGINT", [] { raise(SIGINT); raise(SIGINT); }, SIGINT},
        {"a second Ctrl+C", [] {
             install_break_signal();
             raise(SIGINT);
             raise(SIGINT);
         }, SIGINT},
        {"exit()", [] { std::exit(0); }, 0},
    };
    for (const auto& c : cases) {
        const int status = in_child([&] {
            File f;
            if (file_create(f, "PIC.SCR") != DosError::ok) _exit(3);
            block_write(f, "partial", 7);
            c.end();
        });
        if (c.signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        }
        EXPECT_EQ(get("PIC.SCR"), OLD) << c.what;
        EXPECT_EQ(names(), only_old_) << c.what;
    }
}

TEST_F(FileReplacement, NewFileKeepsThePermissionsAndALinkKeepsPointingAtIt) {
    fs::create_directory("art");
    std::ofstream("art/real.pbm", std::ios::binary) << OLD;
    chmod("art/real.pbm", 0640);
    fs::create_symlink("art/real.pbm", "LINK.PBM");
    File f;
    ASSERT_EQ(file_create(f, "link.pbm"), DosError::ok);
    block_write(f, "new", 3);
    file_close(f);
    EXPECT_TRUE(fs::is_symlink("LINK.PBM"));
    EXPECT_EQ(get("art/real.pbm"), "new");
    struct stat st {};
    ASSERT_EQ(stat("art/real.pbm", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fs::directory_iterator("art")->path().filename(), "real.pbm");
}

TEST_F(FileReplacement, CreateRefusesAFolderAndAMissingFolder) {
    fs::create_directory("SUB.DIR");
    File f;
    EXPECT_EQ(file_create(f, "SUB.DIR"), DosError::access_denied);
    EXPECT_EQ(file_create(f, "NOWHERE\\PIC.SCR"), DosError::path_not_found);
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(names(), (std::set<std::string>{"PIC.SCR", "SUB.DIR"}));
}

// A temporary that SIGKILL left is removed by a later process's first create
// in that folder, once the process is gone; names of any other form, live
// processes' and other users' temporaries stay.
TEST_F(FileReplacement, ALaterCreateRemovesTheTemporariesOfKilledProcessesOnly) {
    const int status = in_child([] {
        File f;
        if (file_create(f, "PIC.SCR") != DosError::ok) _exit(3);
        block_write(f, "partial", 7);
        raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(names().size(), 2u) << "the killed process left its temporary";
    // The killed process's PID, from the name it left.
    long killed = 0;
    for (const std::string& n : names())
        if (n.starts_with(".planor-")) killed = std::stol(n.substr(8));
    ASSERT_GT(killed, 0);
    std::set<std::string> kept = only_old_;
    kept.insert("NEW.SCR");
    const std::string k = std::to_string(killed);
    struct Name {
        std::string name;
        bool stays;
    };
    const Name made[] = {
        {".planor-" + k + "-7.tmp", false},
        {".planor-1-1.tmp", true},                                   // init lives
        {".planor-" + std::to_string(getpid()) + "-99.tmp", true},  // this process
        {".planor-" + k + "-x.tmp", true},
        {".planor-" + k + "-1.tmpx", true},
        {"planor-" + k + "-1.tmp", true},
        {".planor-" + k + ".tmp", true},
    };
    for (const Name& n : made) {
        std::ofstream(n.name) << "x";
        if (n.stays) kept.insert(n.name);
    }
    if (geteuid() == 0) {  // another user's temporary is theirs to tidy
        const std::string theirs = ".planor-" + k + "-8.tmp";
        std::ofstream(theirs) << "x";
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        kept.insert(theirs);
    }
    File f;
    file_create_or_fail(f, "NEW.SCR");
    file_close(f);
    EXPECT_EQ(names(), kept);
    EXPECT_EQ(get("PIC.SCR"), OLD);
}

// A folder that cannot be written: the report names the host's reason.
TEST_F(FileReplacement, AFolderThatCannotBeWrittenIsReportedWithTheHostsReason) {
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int status = in_child([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        try {
            File f;
            file_create_or_fail(f, "NEW.SCR");
        } catch (const IoError& e) {
            const std::string line = run_error_line(e);
            if (write(fds[1], line.data(), line.size()) != ssize_t(line.size())) _exit(4);
        }
    });
    close(fds[1]);
    char buf[256] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    chmod(dir_.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))),
              program_name() + ": I/O error on \"NEW.SCR\": access denied (Permission denied)");
}
