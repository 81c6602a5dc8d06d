// High scores: the table file, ranking, FormatEntry, and whole end-of-game
// runs of HighScores with typed names, Escape, a cheater and damaged files.
#include "HighScores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GameState.h"
#include "Planor.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"
#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace fs = std::filesystem;

namespace {

// Tests the high-score table in two layers. Ranking, inserting, formatting and the byte layout are
// checked on tables in memory, where places not given keep an empty entry. The HighScoresRun tests
// then go through whole ends of a game in a scratch folder: they set PlyScore, queue the typing,
// call HighScores and look at the file it leaves. The keys must be queued first, as HighScores
// takes both the name and the key that leaves the table within one call.
HiScoreTable Table(std::initializer_list<std::pair<const char*, int32_t>> entries) {
    HiScoreTable t;
    size_t i = 0;
    for (const auto& [name, score] : entries) t[i++] = HiScoreEntry{name, score};
    return t;
}

HiScoreTable Descending() {  // ANNA 1000, BO 900, ... 100
    const char* names[] = {"ANNA", "BO", "CY", "DI", "ED", "FLO", "GUS", "HAL", "IVY", "JO"};
    HiScoreTable t;
    for (int i = 0; i < HISCORE_ENTRIES; ++i) t[size_t(i)] = HiScoreEntry{names[i], 1000 - 100 * i};
    return t;
}

TEST(HiScoreRank, FirstPlaceWhoseScoreIsNotAbove) {
    struct Case {
        HiScoreTable table;
        int32_t score;
        int rank;
    };
    // Ranks count from 1. A score of 800 has 1000 and 900 above it and takes place 3 from the
    // equal 800 there; 801 lands there too. 99 is below the last entry, and 11 means no place. In
    // an empty table even 0 takes place 1.
    for (const Case& c : {Case{HiScoreTable{}, 0, 1}, Case{Descending(), 800, 3}, Case{Descending(), 801, 3},
                          Case{Descending(), 5000, 1}, Case{Descending(), 100, 10}, Case{Descending(), 99, 11}}) {
        EXPECT_EQ(HiScoreRank(c.table, c.score), c.rank) << c.score;
    }
}

TEST(HiScoreInsert, EqualScoreGoesAboveTheOlderAndTheTenthDropsOut) {
    HiScoreTable t = Descending();
    // The rank counts from 1 and the table from 0, so place 3 is t[2]. CY moves from t[2] to t[3],
    // IVY into t[9], and JO with 100 is gone.
    HiScoreInsert(t, HiScoreRank(t, 800), "NEWCOMERS", 800);
    EXPECT_EQ(t[2], (HiScoreEntry{"NEWCOMER", 800}));  // eight characters kept
    EXPECT_EQ(t[3], (HiScoreEntry{"CY", 800}));
    EXPECT_EQ(t[9], (HiScoreEntry{"IVY", 200}));
    EXPECT_EQ(t[1], (HiScoreEntry{"BO", 900}));
}

TEST(FormatEntry, FullAndEmptyEntries) {
    // A line is ten columns of name, three dots and ten columns of score, 23 in all. An empty name
    // takes nine columns, hence 22. A ten-digit score leaves no blank after the dots.
    EXPECT_EQ(FormatEntry("ACE", 1230), "ACE       ...      1230");
    EXPECT_EQ(FormatEntry("ACE", 1230).size(), 23u);
    EXPECT_EQ(FormatEntry("", 0), "         ...         0");
    EXPECT_EQ(FormatEntry("", 0).size(), 22u);
    EXPECT_EQ(FormatEntry("ABCDEFGH", 1234567890), "ABCDEFGH  ...1234567890");
}

TEST(HiScoreFile, LayoutIsLengthNameScoreLittleEndianAndLongNamesReadAsEight) {
    const auto bytes = EncodeHiScores(Table({{"ACE", 0x01020304}, {"", -1}}));
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "ACE");
    // A record is 13 bytes: the length of the name, eight bytes of name, four of score with the
    // lowest first. The second record's score thus starts at 13 + 9 = 22, where -1 gives FFh.
    EXPECT_EQ(bytes[9], 0x04);
    EXPECT_EQ(bytes[12], 0x01);
    EXPECT_EQ(bytes[13], 0);
    EXPECT_EQ(bytes[13 + 9], 0xFF);
    EXPECT_EQ(DecodeHiScores(bytes), Table({{"ACE", 0x01020304}, {"", -1}}));

    std::array<uint8_t, HISCORE_FILE_BYTES> odd{};
    odd[0] = 200;  // a length no writer makes
    for (int i = 1; i <= 8; ++i) odd[size_t(i)] = uint8_t('A' + i - 1);
    EXPECT_EQ(DecodeHiScores(odd)[0].Name, "ABCDEFGH");
}

// Whole runs of HighScores in a folder of their own, with keys queued.
class HighScoresRun : public ::testing::Test {
protected:
    fs::path dir, old_cwd;
    // Not owned: set_host takes over the object, and the pointer is good until TearDown sets
    // another host.
    pc::HeadlessHost* host = nullptr;

    void SetUp() override {
        auto h = std::make_unique<pc::HeadlessHost>();
        host = h.get();
        pc::set_host(std::move(h));
        pc::reset_machine();
        dir = fs::path(::testing::TempDir()) /
              ("hiscores_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_cwd = fs::current_path();
        // HISCORE_FILE is a relative name, so the current folder decides which table is used.
        // TearDown goes back to the old folder before it removes this one.
        fs::current_path(dir);
        x_set_mode(GAME_MODE, SCREEN_W);
        InitFonts();
        VoiceOn = false;  // no RAW file is touched
        Cheated = false;
        GamePalette.fill(40);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        pc::set_host(std::make_unique<pc::HeadlessHost>());
    }
    void type(const std::string& text) {
        for (char c : text) {
            pc::HostEvent ev;
            ev.type = pc::HostEvent::Type::Text;
            ev.ch = uint8_t(c);
            host->push_event(ev, pc::now_ns());
        }
    }
    void key(uint8_t scan) {
        pc::HostEvent ev;
        ev.type = pc::HostEvent::Type::Key;
        ev.scancode = scan;
        ev.pressed = true;
        host->push_event(ev, pc::now_ns());
        ev.pressed = false;
        host->push_event(ev, pc::now_ns());
    }
    static constexpr uint8_t SCAN_ESC = 0x01, SCAN_ENTER = 0x1C, SCAN_SPACE = 0x39;
    static void write(const HiScoreTable& t) {
        const auto b = EncodeHiScores(t);
        std::ofstream(HISCORE_FILE, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    static std::string bytes_of(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static HiScoreTable read_back() {
        const std::string s = bytes_of(HISCORE_FILE);
        // A failed EXPECT does not leave the helper, so the copy below stops at the shorter of
        // file and array; a short file leaves zeros behind it.
        EXPECT_EQ(s.size(), size_t(HISCORE_FILE_BYTES));
        std::array<uint8_t, HISCORE_FILE_BYTES> b{};
        std::copy_n(s.begin(), std::min(s.size(), b.size()), b.begin());
        return DecodeHiScores(b);
    }
    static void no_temporary_left() {
        for (const auto& e : fs::directory_iterator("."))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
};

TEST_F(HighScoresRun, NoFileAndScoreZeroEntersFirstAndCreatesTheFile) {
    // Without a file the table counts as empty, and there a score of 0 still ranks first and asks
    // for a name.
    PlyScore = 0;
    type("ZED");
    key(SCAN_ENTER);
    key(SCAN_SPACE);  // leaves the table
    HighScores();
    HiScoreTable want;
    want[0] = HiScoreEntry{"ZED", 0};
    EXPECT_EQ(read_back(), want);
    no_temporary_left();
}

TEST_F(HighScoresRun, ElevenTypedCharactersStoreTheFirstEight) {
    write(HiScoreTable{});
    PlyScore = 850;
    type("ABCDEFGHIJK");
    key(SCAN_ENTER);
    key(SCAN_SPACE);
    HighScores();
    EXPECT_EQ(read_back()[0], (HiScoreEntry{"ABCDEFGH", 850}));
}

// The field starts with the name the rank had; typing goes on after it.
TEST_F(HighScoresRun, NameFieldStartsWithTheNameOfTheRankAndTheOthersMoveDown) {
    write(Descending());
    // 850 ranks third, where CY stood. The field opens with those two letters and has room for six
    // of the eleven typed: CYABCDEF.
    PlyScore = 850;
    type("ABCDEFGHIJK");
    key(SCAN_ENTER);
    key(SCAN_SPACE);
    HighScores();
    const HiScoreTable t = read_back();
    EXPECT_EQ(t[2], (HiScoreEntry{"CYABCDEF", 850}));
    EXPECT_EQ(t[3], (HiScoreEntry{"CY", 800}));
    EXPECT_EQ(t[9], (HiScoreEntry{"IVY", 200}));
}

TEST_F(HighScoresRun, EscapeStoresAnEmptyNameWithTheScore) {
    write(Descending());
    PlyScore = 5000;
    type("AL");
    // Escape drops the typed AL and also ANNA, the name the field started with; the score keeps
    // its place.
    key(SCAN_ESC);
    key(SCAN_SPACE);
    HighScores();
    const HiScoreTable t = read_back();
    EXPECT_EQ(t[0], (HiScoreEntry{"", 5000}));
    EXPECT_EQ(t[1], (HiScoreEntry{"ANNA", 1000}));
}

TEST_F(HighScoresRun, ScoreBelowTheTenthAndACheaterLeaveTheTableAsItWas) {
    for (const bool cheater : {false, true}) {
        write(Descending());
        const std::string before = bytes_of(HISCORE_FILE);
        Cheated = cheater;
        // 50 is below the tenth score, 100, while 99999 would come first but for Cheated. Neither
        // run asks for a name, so one space is enough to leave the table.
        PlyScore = cheater ? 99999 : 50;
        key(SCAN_SPACE);
        HighScores();
        EXPECT_EQ(bytes_of(HISCORE_FILE), before) << cheater;
        // Nothing was typed into a name field: the space was left for the table.
        EXPECT_TRUE(pc::inspect::key_queue().empty());
    }
}

TEST_F(HighScoresRun, ShortFileIsKeptAsideAndTheGameGoesOnWithAnEmptyTable) {
    const std::string damaged = "\x03" "ACE" "\0\0\0\0\0" "\x10\x27";  // 11 bytes: cut short
    std::ofstream(HISCORE_FILE, std::ios::binary) << std::string(damaged.data(), 11);
    // The first name for a damaged table is already taken, so the new copy has to go to
    // HISCORES.B01 and this one stays untouched.
    std::ofstream("HISCORES.BAD") << "an older copy";
    PlyScore = 10;
    type("NEW");
    key(SCAN_ENTER);
    key(SCAN_SPACE);
    HighScores();
    EXPECT_EQ(bytes_of("HISCORES.BAD"), "an older copy");
    EXPECT_EQ(bytes_of("HISCORES.B01"), std::string(damaged.data(), 11));
    HiScoreTable want;
    want[0] = HiScoreEntry{"NEW", 10};
    EXPECT_EQ(read_back(), want);
    // The next game reads the mended table without complaint.
    HiScoreTable t;
    EXPECT_EQ(ReadHiScores(t).result, HiScoreRead::Result::read);
    EXPECT_EQ(t, want);
}

// A damaged table is kept under the first name that nothing uses: a folder
// named like a copy is in the way as much as a file is.
TEST_F(HighScoresRun, DamagedTableGoesPastAFolderNamedLikeACopy) {
    const std::string damaged(50, 'x');
    std::ofstream(HISCORE_FILE, std::ios::binary) << damaged;
    fs::create_directory("HISCORES.BAD");
    HiScoreTable t;
    const HiScoreRead r = ReadHiScores(t);
    EXPECT_EQ(r.result, HiScoreRead::Result::damaged);
    EXPECT_EQ(r.kept_as, "HISCORES.B01");
    EXPECT_EQ(bytes_of("HISCORES.B01"), damaged);
    EXPECT_TRUE(fs::is_directory("HISCORES.BAD"));
    EXPECT_FALSE(fs::exists(HISCORE_FILE));
}

// A table that is there but cannot be read, or a damaged one that cannot be
// kept aside, stops the game with the I/O error report naming it, before
// anything is written: the file stays as it was.
TEST_F(HighScoresRun, TableThatCannotBeReadOrKeptAsideIsAnIoErrorAndStaysAsItWas) {
    const auto table = EncodeHiScores(Descending());
    const std::string whole(table.begin(), table.end()), damaged(50, 'x');
    constexpr fs::perms READABLE =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    const struct {
        const char* what;
        std::string bytes;
        fs::perms table, folder;
        const char* reason;
    } cases[] = {
        {"mode 0200", whole, fs::perms::owner_write, fs::perms::all, "access denied"},
        {"damaged in a folder that cannot be written", damaged, READABLE,
         fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
             fs::perms::others_read | fs::perms::others_exec,
         "cannot be kept aside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(HISCORE_FILE, std::ios::binary) << c.bytes;
        fs::permissions(HISCORE_FILE, c.table);
        fs::permissions(".", c.folder);
        PlyScore = 5000;
        type("NEW");
        key(SCAN_ENTER);
        key(SCAN_SPACE);
        std::string error;
        {
            // Root reads and writes whatever the mode says: play as nobody.
            const bool root = geteuid() == 0;
            constexpr uid_t NOBODY = 65534;
            if (root) {
                ASSERT_EQ(seteuid(NOBODY), 0);
            }
            try {
                HighScores();
            } catch (const pc::IoError& e) {
                error = e.file + ": " + e.reason;
            }
            if (root) {
                ASSERT_EQ(seteuid(0), 0);
            }
        }
        fs::permissions(".", fs::perms::owner_all);
        fs::permissions(HISCORE_FILE, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_NE(error.find(HISCORE_FILE), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(bytes_of(HISCORE_FILE), c.bytes);
        EXPECT_FALSE(fs::exists("HISCORES.BAD"));
        no_temporary_left();
    }
}

// What WriteHiScores reports in a fresh, full file system mounted on the
// current folder (a child process with a mount namespace of its own, which
// leaves the test's file systems alone): no free inode, or no free block.
// Empty when no such file system can be made here.
std::string write_on_full_disk(bool no_inodes) {
    int out[2];
    if (pipe(out) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        auto say = [&](const std::string& s) {
            (void)!write(out[1], s.data(), s.size());
            _exit(0);
        };
        const std::string here = fs::current_path().string();
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        // Without root: a user namespace of our own, in which we are root.
        auto map_ids = [&] {
            if (uid == 0) return true;
            auto put = [](const char* file, const std::string& text) {
                std::ofstream f(file);
                return bool(f << text) && bool(f.flush());
            };
            return put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                   put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        };
        if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 || !map_ids() ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", here.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64") != 0 || chdir(here.c_str()) != 0)
            _exit(0);
        const auto old = EncodeHiScores(Descending());
        std::ofstream(HISCORE_FILE, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), old.size());
        if (no_inodes)
            for (int i = 0; std::ofstream("F" + std::to_string(i)); ++i) {
            }
        else
            std::ofstream("FILLER") << std::string(64 * 1024, 'x');
        std::string reason = "no error";
        try {
            WriteHiScores(Table({{"X", 1}}));
        } catch (const pc::IoError& e) {
            reason = e.reason;
        }
        std::ifstream in(HISCORE_FILE, std::ios::binary);
        const std::string now{std::istreambuf_iterator<char>(in), {}};
        say(reason + (now == std::string(old.begin(), old.end()) ? " | kept" : " | changed"));
    }
    close(out[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return got;
}

TEST_F(HighScoresRun, TableOnAFullDiskNamesTheRealCauseAndStaysAsItWas) {
    for (const bool no_inodes : {true, false}) {
        const std::string got = write_on_full_disk(no_inodes);
        if (got.empty()) GTEST_SKIP() << "no file system of our own can be mounted here";
        EXPECT_NE(got.find("No space left on device"), std::string::npos) << no_inodes << ": " << got;
        EXPECT_NE(got.find("| kept"), std::string::npos) << no_inodes << ": " << got;
    }
}

TEST_F(HighScoresRun, TableThatCannotBeWrittenIsAnIoErrorNamingIt) {
    // The folder under the table's name makes the write fail. It must still be there afterwards,
    // with no .tmp file beside it.
    fs::create_directory(HISCORE_FILE);  // a folder where the table should go
    try {
        WriteHiScores(Table({{"X", 1}}));
        FAIL() << "no error";
    } catch (const pc::IoError& e) {
        EXPECT_NE(e.file.find(HISCORE_FILE), std::string::npos);
    }
    EXPECT_TRUE(fs::is_directory(HISCORE_FILE));
    no_temporary_left();
}

}  // namespace
