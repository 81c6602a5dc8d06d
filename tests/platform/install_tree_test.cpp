// The program's data folder under the current folder (reads and directory
// searches look there after the current folder, nothing is written there)
// and where the files written for the user go. Every test runs in a fresh
// temporary folder holding `here/` (the current directory) and `data/` (the
// data folder).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "scratch_folder.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/runtime.h"

using namespace pc;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or unsets it) for one test.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class InstallTree : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("tree");
        root_ = scratch_->path();
        fs::create_directories(root_ / "here");
        fs::create_directories(root_ / "data");
        fs::current_path(root_ / "here");
        set_data_folder((root_ / "data").string());
    }
    void TearDown() override {
        set_data_folder("");
        scratch_.reset();
    }
    static void put(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string read_dos(const std::string& name, DosError* err) {
        DosHandle h = 0;
        *err = dos_open(name, DosAccess::read, h);
        if (*err != DosError::ok) return "";
        char buf[64];
        size_t got = 0;
        EXPECT_EQ(dos_read(h, buf, sizeof buf, got), DosError::ok);
        EXPECT_EQ(dos_close(h), DosError::ok);
        return std::string(buf, got);
    }
    static std::vector<std::pair<std::string, uint32_t>> find_all(const std::string& mask) {
        std::vector<std::pair<std::string, uint32_t>> found;
        DosSearch s;
        DosFindEntry e;
        for (DosError r = dos_find_first(mask, 0, s, e); r == DosError::ok; r = dos_find_next(s, e))
            found.emplace_back(e.name, e.size);
        return found;
    }
    fs::path here() const { return root_ / "here"; }
    fs::path data() const { return root_ / "data"; }
    std::optional<ScratchFolder> scratch_;
    fs::path root_;
};

}  // namespace

TEST_F(InstallTree, ReadsFindTheCurrentFolderFirstThenTheDataFolder) {
    put(here() / "both.scr", "here");
    put(data() / "BOTH.SCR", "data");
    put(data() / "palette.scr", "pal");
    put(data() / "Sub/Deep.bin", "deep");
    put(root_ / "elsewhere.txt", "rooted");
    const struct {
        std::string dos;
        const char* content;
        DosError want;
    } cases[] = {
        {"BOTH.SCR", "here", DosError::ok},
        {"PALETTE.SCR", "pal", DosError::ok},
        {"C:palette.scr", "pal", DosError::ok},
        {"SUB\\DEEP.BIN", "deep", DosError::ok},
        {"NONE.SCR", "", DosError::file_not_found},
        {"NOSUB\\NONE.SCR", "", DosError::path_not_found},
        // A rooted name is looked for where it points, nowhere else.
        {"\\ELSEWHERE.TXT", "", DosError::file_not_found},
        {(root_ / "data/PALETTE.SCR").string(), "pal", DosError::ok},
    };
    for (const auto& c : cases) {
        DosError e = DosError::ok;
        EXPECT_EQ(read_dos(c.dos, &e), c.content) << c.dos;
        EXPECT_EQ(e, c.want) << c.dos;
    }
}

TEST_F(InstallTree, NothingIsOpenedForWritingCreatedOrDeletedInTheDataFolder) {
    put(data() / "TABLE.DAT", "data");
    DosHandle h = 0;
    EXPECT_EQ(dos_open("TABLE.DAT", DosAccess::read_write, h), DosError::file_not_found);
    EXPECT_EQ(dos_open("TABLE.DAT", DosAccess::write, h), DosError::file_not_found);
    EXPECT_EQ(dos_delete("TABLE.DAT"), DosError::file_not_found);
    EXPECT_EQ(dos_rename("TABLE.DAT", "OTHER.DAT"), DosError::file_not_found);
    ASSERT_EQ(dos_create("TABLE.DAT", h), DosError::ok);
    ASSERT_EQ(dos_write(h, "new", 3), DosError::ok);
    ASSERT_EQ(dos_close(h), DosError::ok);
    EXPECT_EQ(get(here() / "TABLE.DAT"), "new");
    EXPECT_EQ(get(data() / "TABLE.DAT"), "data");
    EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1);
}

TEST_F(InstallTree, SearchListsTheCurrentFoldersMatchesThenTheDataFoldersOthers) {
    put(here() / "b.pbm", "12");
    put(data() / "A.PBM", "1");
    put(data() / "B.PBM", "123");
    put(data() / "c.txt", "1");
    put(data() / "SUB/D.PBM", "1234");
    using Found = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(find_all("*.pbm"), (Found{{"B.PBM", 2}, {"A.PBM", 1}}));  // b.pbm here hides the data's
    EXPECT_EQ(find_all("SUB\\*.PBM"), (Found{{"D.PBM", 4}}));          // a folder only the data has
    EXPECT_EQ(find_all(here().string() + "/*.PBM"), (Found{{"B.PBM", 2}}));
    DosSearch s;
    DosFindEntry e;
    EXPECT_EQ(dos_find_first("NOSUB\\*.PBM", 0, s, e), DosError::path_not_found);
    EXPECT_EQ(dos_find_first("*.GIF", 0, s, e), DosError::no_more_files);
    set_data_folder("");
    EXPECT_EQ(find_all("*.pbm"), (Found{{"B.PBM", 2}}));
}

TEST_F(InstallTree, UserFilesLieInTheWritableCurrentFolderUnlessInstalled) {
    const EnvVar xdg("XDG_DATA_HOME", (root_ / "xdg").c_str());
    const std::string in_xdg = (root_ / "xdg/planor/HISCORES.DAT").string();
    EXPECT_EQ(user_file("HISCORES.DAT"), in_xdg);  // installed: never the current folder
    set_data_folder("");
    EXPECT_EQ(user_file("HISCORES.DAT"), "HISCORES.DAT");
    fs::permissions(here(), fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(".", W_OK) != 0) {  // (root writes anywhere)
        EXPECT_EQ(user_file("HISCORES.DAT"), in_xdg);
    }
    fs::permissions(here(), fs::perms::owner_all);
}

TEST_F(InstallTree, InstalledUserFilesGoToTheXdgDataFolderMadePrivateWhenMissing) {
    const std::string home = (root_ / "home").string();
    const std::string xdg = (root_ / "xdg/deep").string();
    const struct {
        const char* xdg;
        const char* home;
        std::string want;
    } cases[] = {
        {xdg.c_str(), home.c_str(), xdg + "/planor/HISCORES.DAT"},
        {nullptr, home.c_str(), home + "/.local/share/planor/HISCORES.DAT"},
        {"", home.c_str(), home + "/.local/share/planor/HISCORES.DAT"},
        {"relative/xdg", home.c_str(), home + "/.local/share/planor/HISCORES.DAT"},
    };
    for (const auto& c : cases) {
        const EnvVar x("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(user_file("HISCORES.DAT"), c.want) << (c.xdg ? c.xdg : "(unset)");
        const fs::path folder = fs::path(c.want).parent_path();
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
        EXPECT_FALSE(fs::exists(c.want));  // only the folder is made
    }
    EXPECT_FALSE(fs::exists(here() / "relative"));
    EXPECT_TRUE(fs::is_empty(here()));
}

TEST_F(InstallTree, NoUserFolderToBeHadIsAnIoErrorNamingTheFile) {
    put(root_ / "file", "in the way");
    const std::string blocked = (root_ / "file").string();
    const struct {
        const char* xdg;
        const char* home;
        const char* reason;
    } cases[] = {
        {nullptr, nullptr, "neither XDG_DATA_HOME nor HOME is set"},
        {"relative/xdg", "relative/home", "neither XDG_DATA_HOME nor HOME is set"},
        {blocked.c_str(), nullptr, "cannot make the folder"},
    };
    for (const auto& c : cases) {
        const EnvVar x("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        try {
            user_file("HISCORES.DAT");
            ADD_FAILURE() << "no error for " << c.reason;
        } catch (const IoError& e) {
            EXPECT_EQ(e.file, "HISCORES.DAT");
            EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        }
    }
}
