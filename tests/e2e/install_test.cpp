// The programs as a user installs them: this build installed into a scratch
// prefix (and packed with cpack, then unpacked with dpkg-deb anywhere), the
// game started from another folder with a script, its high scores in the
// user's data folder and nothing else changed; the demos finding their data
// in the tree; the desktop entries, icons and manual pages; the window's
// icon and title.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <map>
#include <regex>
#include <tuple>

#include "e2e_pictures.h"
#include "game_run.h"
#include "program_runner.h"
#include "x_server.h"

namespace fs = std::filesystem;

namespace {

const fs::path BUILD = fs::path(PLANOR_BIN_DIR).parent_path();
const std::string CMAKE = e2e::quote(PLANOR_CMAKE);
const fs::path CPACK = fs::path(PLANOR_CMAKE).parent_path() / "cpack";
const std::vector<std::string> PROGRAMS_1 = {"tavi", "pageconv", "bindall"};
const std::vector<std::string> PROGRAMS_6 = {"blixor97", "modeshow", "fontshow", "hwshow", "tutordemo",
                                             "bmbench", "flipshow"};
const int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// Runs a shell command with its output in log; true when it succeeded.
bool sh(const std::string& cmd, const fs::path& log) {
    return std::system((cmd + " >" + e2e::quote(log.string()) + " 2>&1").c_str()) == 0;
}

// What a command writes to standard error (its output dropped).
std::string errors_of(const std::string& cmd, const fs::path& log) {
    std::system((cmd + " >/dev/null 2>" + e2e::quote(log.string())).c_str());
    return e2e::read_file(log);
}

// Every file and folder under root with its size, time of change and mode.
using Snapshot = std::map<std::string, std::tuple<uintmax_t, int64_t, unsigned>>;
Snapshot snapshot(const fs::path& root) {
    Snapshot s;
    // The folder's own time too: a file made and removed again shows there.
    s["."] = {0, fs::last_write_time(root).time_since_epoch().count(), unsigned(fs::status(root).permissions())};
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const auto st = e.symlink_status();
        const uintmax_t size = fs::is_regular_file(st) ? e.file_size() : 0;
        const int64_t changed = e.last_write_time().time_since_epoch().count();
        s[fs::relative(e.path(), root).string()] = {size, changed, unsigned(st.permissions())};
    }
    return s;
}

// A program run in `dir` with everything it might write by itself kept
// outside it: the script, the screenshots and its output lie in `aside`, the
// user's home and data folder in `user`.
struct UserRun {
    fs::path aside, user;
    e2e::Outcome run(const fs::path& exe, const fs::path& dir, const std::string& script) const {
        std::ofstream(aside / "script.txt") << script;
        std::string cmd = "cd " + e2e::quote(dir.string()) + " && env PLANOR_HOST=headless";
        for (const std::string& e : {"PLANOR_SCRIPT=" + (aside / "script.txt").string(),
                                     "PLANOR_SHOTS=" + (aside / "shots").string(), "HOME=" + (user / "home").string(),
                                     "XDG_DATA_HOME=" + (user / "data").string()})
            cmd += " " + e2e::quote(e);
        cmd += " " + e2e::quote(exe.string()) + " </dev/null >" + e2e::quote((aside / "out").string()) + " 2>" +
               e2e::quote((aside / "err").string());
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, e2e::read_file(aside / "out"),
                e2e::read_file(aside / "err")};
    }
    fs::path table() const { return user / "data/planor/HISCORES.DAT"; }
};

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"prefix", "play", "aside", "user"}) fs::create_directories(root() / d);
        std::ofstream(play() / "notes.txt") << "the user's own file";
        ASSERT_TRUE(sh(CMAKE + " --install " + e2e::quote(BUILD.string()) + " --prefix " +
                           e2e::quote(prefix().string()),
                       root() / "install.log"))
            << e2e::read_file(root() / "install.log");
        user_ = {root() / "aside", root() / "user"};
    }
    fs::path root() const { return dir_.path(); }
    fs::path prefix() const { return root() / "prefix"; }
    fs::path play() const { return root() / "play"; }

    // Plays a game, enters ACE, then in a second run from a moved copy of
    // the tree a game as BO: the table in the user's data folder has both,
    // and neither the tree nor the folder the game ran in changed.
    void expect_game_keeps_scores_for_the_user(const fs::path& tree, const fs::path& game) {
        const Snapshot tree_before = snapshot(tree), play_before = snapshot(play());
        e2e::Outcome r = user_.run(tree / game, play(), game_e2e::SHOOT_TWICE_AND_QUIT);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(fs::exists(root() / "aside/shots/entry.png"));  // the name was asked for
        const std::string first = e2e::read_file(user_.table());
        ASSERT_EQ(first.size(), 130u);
        EXPECT_EQ(first.substr(0, 4), "\x03" "ACE");

        const fs::path moved = tree.string() + "-moved";
        fs::rename(tree, moved);
        r = user_.run(moved / game, play(), game_e2e::QUIT_AT_ONCE_AS_BO);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string second = e2e::read_file(user_.table());
        ASSERT_EQ(second.size(), 130u);
        EXPECT_EQ(second.substr(0, 13), first.substr(0, 13));  // the first run's table was read back
        EXPECT_EQ(second.substr(13, 3), "\x02" "BO");
        EXPECT_EQ(snapshot(moved), tree_before);
        EXPECT_EQ(snapshot(play()), play_before);
        std::vector<std::string> written;
        for (const auto& [name, what] : snapshot(user_.user)) written.push_back(name);
        EXPECT_EQ(written, (std::vector<std::string>{".", "data", "data/planor", "data/planor/HISCORES.DAT"}));
    }

    e2e::ScratchDir dir_;
    UserRun user_;
};

}  // namespace

TEST_F(Installed, GameRunsFromAnotherFolderAndKeepsItsScoresInTheUsersDataFolderOnly) {
    expect_game_keeps_scores_for_the_user(prefix(), "games/blixor97");
}

TEST_F(Installed, DemosFindTheirDataInTheTreeFromAnEmptyFolder) {
    fs::remove(play() / "notes.txt");
    e2e::Outcome r = user_.run(prefix() / "bin/bmbench", play(), "key Space\nkey Space\nkey Space\nkey Space\nkey Space\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Bitmap size : 80x48"), std::string::npos) << r.out;  // bird.pbm
    EXPECT_NE(r.out.find("Other Results"), std::string::npos) << r.out;        // Bitmap_D.dat
    r = user_.run(prefix() / "bin/flipshow", play(), "wait 60\nshot flip.png\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;  // frames from flipshow.dat
    EXPECT_TRUE(fs::is_empty(play()));
}

TEST_F(Installed, DataMissingFromTheFolderAndTheTreeGetsTheMessageItAlwaysGot) {
    fs::remove(prefix() / "share/planor/blixor97/PALETTE.SCR");
    const e2e::Outcome r = user_.run(prefix() / "games/blixor97", play(), "key Esc\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error: PALETTE.SCR palette file not found."), std::string::npos) << r.out;
}

TEST_F(Installed, EveryProgramHasAManualPageThatRendersWithoutWarningsAndCarriesItsHelpText) {
    const fs::path log = root() / "man.log";
    for (const auto& [section, names] : {std::pair{1, PROGRAMS_1}, std::pair{6, PROGRAMS_6}})
        for (const std::string& name : names) {
            const fs::path exe = prefix() / (name == "blixor97" ? "games" : "bin") / name;
            const fs::path page = prefix() / ("share/man/man" + std::to_string(section)) / (name + "." + std::to_string(section));
            ASSERT_TRUE(fs::exists(exe)) << exe;
            ASSERT_TRUE(fs::exists(page)) << page;
            const std::string man = "LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E ascii -l " + e2e::quote(page.string());
            EXPECT_EQ(errors_of(man, log), "") << page;
            ASSERT_TRUE(sh(man, log));
            const std::string text = e2e::read_file(log);
            EXPECT_NE(text.find(name + " - "), std::string::npos) << text;  // the NAME line
            ASSERT_TRUE(sh(e2e::quote(exe.string()) + " --help", root() / "help.txt"));
            for (std::string line : e2e::lines(e2e::read_file(root() / "help.txt"))) {
                line = std::regex_replace(line, std::regex("^ +| +$"), "");
                if (!line.empty()) {
                    EXPECT_NE(text.find(line), std::string::npos) << name << ": " << line;
                }
            }
        }
    // The check hears warnings: a page with an unknown request has one.
    std::ofstream(root() / "bad.1") << ".TH BAD 1\n.SH NAME\nbad \\- a page\n.XQ unknown\n";
    EXPECT_NE(errors_of("LC_ALL=C.UTF-8 man --warnings -E ascii -l " + e2e::quote((root() / "bad.1").string()), log), "");
}

TEST_F(Installed, DesktopEntriesAreValidAndTheirIconsLieInTheThemeAtEverySize) {
    const struct {
        const char* name;
        const char* category;
    } entries[] = {{"tavi", "Graphics;"}, {"blixor97", "Game;"}};
    for (const auto& e : entries) {
        const fs::path desktop = prefix() / "share/applications" / (std::string(e.name) + ".desktop");
        const fs::path log = root() / "validate.log";
        EXPECT_TRUE(sh("desktop-file-validate " + e2e::quote(desktop.string()), log)) << e2e::read_file(log);
        EXPECT_EQ(e2e::read_file(log), "");
        const std::string text = e2e::read_file(desktop);
        EXPECT_NE(text.find("\nCategories=" + std::string(e.category)), std::string::npos) << text;
        EXPECT_NE(text.find("\nIcon=" + std::string(e.name) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nExec=" + std::string(e.name) + "\n"), std::string::npos) << text;
        for (int size : ICON_SIZES) {
            const std::string n = std::to_string(size);
            const e2e::Picture icon =
                e2e::read_png(prefix() / ("share/icons/hicolor/" + n + "x" + n + "/apps") / (std::string(e.name) + ".png"));
            EXPECT_EQ(icon.width, size) << e.name;
            ASSERT_EQ(icon.height, size) << e.name;
            int drawn = 0;  // read over black: the picture's pixels are the others
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) drawn += icon.at(x, y) != 0;
            EXPECT_GT(drawn, size * size / 8) << e.name << " " << size;
        }
    }
}

// The window: titled with the program's name, with its 64 x 64 icon from
// the tree, pixel for pixel (X keeps it as ARGB words).
TEST_F(Installed, WindowHasTheProgramsNameAsTitleAndItsIcon) {
    e2e::XServer x(1280, 1024);
    if (!x.installed()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    ASSERT_TRUE(x.ok());
    e2e::Child tavi("cd " + e2e::quote(play().string()) + " && exec env PLANOR_HOST=sdl SDL_AUDIODRIVER=dummy DISPLAY=" +
                    x.display() + " " + e2e::quote((prefix() / "bin/tavi").string()) + " >/dev/null 2>&1");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string prop;
    while (std::chrono::steady_clock::now() < end && prop.find("_NET_WM_ICON = ") == std::string::npos) {
        prop = e2e::command_output("DISPLAY=" + x.display() + " xprop -name tavi -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(prop.find("_NET_WM_ICON = "), std::string::npos) << prop;
    std::vector<uint64_t> words;
    const std::regex number("[0-9]+");
    const std::string values = prop.substr(prop.find('=') + 1);
    for (auto it = std::sregex_iterator(values.begin(), values.end(), number); it != std::sregex_iterator(); ++it)
        words.push_back(std::stoull(it->str()));
    ASSERT_GE(words.size(), 2u);
    ASSERT_EQ(words[0], 64u);
    ASSERT_EQ(words[1], 64u);
    ASSERT_EQ(words.size(), 2u + 64 * 64);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const fs::path png = prefix() / "share/icons/hicolor/64x64/apps/tavi.png";
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    image.format = PNG_FORMAT_ARGB;
    std::vector<uint8_t> argb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr));
    int differ = 0, opaque = 0;
    for (size_t i = 0; i < 64 * 64; ++i) {
        const uint8_t* p = &argb[i * 4];
        const uint64_t want = uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
        differ += words[2 + i] != want;
        opaque += p[0] == 255;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(opaque, 64 * 64 / 2);  // the picture, not an empty icon
    const std::string name = e2e::command_output("DISPLAY=" + x.display() + " xprop -name tavi WM_NAME 2>&1");
    EXPECT_NE(name.find("= \"tavi\""), std::string::npos) << name;
}

// The package: cpack's two .debs, the programs' unpacked with dpkg-deb into
// a folder of its own, where the game runs as from an installed tree.
TEST(Package, DebUnpackedAnywhereRunsTheGameAndDependsOnItsSharedLibraries) {
    e2e::ScratchDir dir;
    const fs::path log = dir.path() / "cpack.log";
    ASSERT_TRUE(sh(e2e::quote(CPACK.string()) + " -G DEB --config " + e2e::quote((BUILD / "CPackConfig.cmake").string()) +
                       " -B " + e2e::quote((dir.path() / "deb").string()),
                   log))
        << e2e::read_file(log);
    fs::path programs, dev;
    for (const auto& e : fs::directory_iterator(dir.path() / "deb")) {
        const std::string f = e.path().filename().string();
        if (f.starts_with("planor_") && f.ends_with(".deb")) programs = e.path();
        if (f.starts_with("planor-dev_") && f.ends_with(".deb")) dev = e.path();
    }
    ASSERT_FALSE(programs.empty());
    ASSERT_FALSE(dev.empty());
    const auto field = [&](const fs::path& deb, const std::string& name) {
        EXPECT_TRUE(sh("dpkg-deb -f " + e2e::quote(deb.string()) + " " + name, log));
        return e2e::read_file(log);
    };
    const std::string depends = field(programs, "Depends");
    for (const char* lib : {"libsdl2-2.0-0", "libpng16-16", "libcue2", "libsndfile1", "libgif7", "libc6"})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;
    EXPECT_NE(field(dev, "Depends").find("libsdl2-dev"), std::string::npos);
    EXPECT_NE(field(dev, "Depends").find("libgif-dev"), std::string::npos);
    ASSERT_TRUE(sh("dpkg-deb -c " + e2e::quote(dev.string()), log));
    const std::string dev_files = e2e::read_file(log);
    for (const char* f : {"./usr/lib/libplanor.a", "./usr/include/planor/Planor.h", "./usr/lib/pkgconfig/planor.pc"})
        EXPECT_NE(dev_files.find(f), std::string::npos) << f;

    const fs::path unpacked = dir.path() / "somewhere/else";
    fs::create_directories(unpacked);
    ASSERT_TRUE(sh("dpkg-deb -x " + e2e::quote(programs.string()) + " " + e2e::quote(unpacked.string()), log))
        << e2e::read_file(log);
    for (const char* f : {"usr/games/blixor97", "usr/bin/tavi", "usr/share/planor/blixor97/BLIXOR97.DAT",
                          "usr/share/applications/blixor97.desktop", "usr/share/icons/hicolor/256x256/apps/tavi.png",
                          "usr/share/man/man6/blixor97.6", "usr/share/man/man1/tavi.1"})
        EXPECT_TRUE(fs::exists(unpacked / f)) << f;
    EXPECT_FALSE(fs::exists(unpacked / "usr/lib/libplanor.a"));  // in planor-dev

    for (const char* d : {"play", "aside", "user"}) fs::create_directories(dir.path() / d);
    const UserRun user{dir.path() / "aside", dir.path() / "user"};
    const Snapshot tree_before = snapshot(unpacked);
    const e2e::Outcome r = user.run(unpacked / "usr/games/blixor97", dir.path() / "play", game_e2e::SHOOT_TWICE_AND_QUIT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(e2e::read_file(user.table()).substr(0, 4), "\x03" "ACE");
    EXPECT_EQ(snapshot(unpacked), tree_before);
    EXPECT_TRUE(fs::is_empty(dir.path() / "play"));
}
