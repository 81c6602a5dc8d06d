// --help and -h of every program in bin/: the usage on standard output, exit code 0,
// and the machine never started. A started machine would load the script
// (which does not exist here, so it would stop with an error) and open the
// sound recording (which would leave a WAV file behind).
#include <gtest/gtest.h>

#include <algorithm>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

struct HelpCase {
    const char* program;
    const char* first_line;  // the first line of its usage text
    bool window;             // used in the window: its help lists the window's keys
};

const HelpCase PROGRAMS[] = {
    {"modeshow", "usage : modeshow", true},
    {"fontshow", "usage : fontshow", true},
    {"hwshow", "usage : hwshow", false},
    {"tutordemo", "usage : tutordemo", true},
    {"bmbench", "usage : bmbench [pbm-filename]", true},
    {"flipshow", "usage : flipshow", true},
    {"pageconv", "PLANOR  Mode X graphics library for C++", false},
    {"bindall", "bindall    Make a MasterFile", false},
    {"tavi", "usage : tavi [/?]   or  tavi [/m xx] [filename]", true},
    {"blixor97", "usage : blixor97", true},
};

const char* const WINDOW_KEYS = "F12 screenshot, F11 starts and stops\na GIF recording";

class Help : public ::testing::Test {
protected:
    e2e::ScratchDir dir_;
    std::vector<std::string> env() const {
        return {"PLANOR_SCRIPT=" + (dir_.path() / "no_such_script.txt").string(),
                "PLANOR_AUDIO_OUT=" + (dir_.path() / "sound.wav").string()};
    }
};

// The first usage line of a program of the table; for any other program in
// bin/ (one added later) its output must at least name it.
std::string expected_first_line(const std::string& program) {
    for (const HelpCase& c : PROGRAMS)
        if (program == c.program) return c.first_line;
    return "";
}

// Every executable in bin/, so a program added later is held to it too; the
// fuzz targets that a fuzzing build puts there are no programs.
std::vector<std::string> programs_in_bin() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(PLANOR_BIN_DIR)) {
        const auto perms = e.status().permissions();
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (perms & fs::perms::owner_exec) != fs::perms::none &&
            !name.ends_with("_fuzz"))
            names.push_back(name);
    }
    return names;
}

TEST_F(Help, everyProgramAnswersBothSpellingsWithUsageWithoutStartingTheMachine) {
    const std::vector<std::string> programs = programs_in_bin();
    for (const HelpCase& c : PROGRAMS)
        EXPECT_NE(std::find(programs.begin(), programs.end(), c.program), programs.end()) << c.program;
    for (const std::string& program : programs) {
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(program + " " + flag);
            const e2e::Outcome r = e2e::run(program, dir_.path(), {flag}, env());
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.err, "");
            const auto lines = e2e::lines(r.out);
            ASSERT_FALSE(lines.empty());
            const std::string first = expected_first_line(program);
            if (!first.empty()) EXPECT_EQ(lines[0], first);
            else EXPECT_NE(r.out.find(program), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(dir_.path() / "sound.wav"));
        }
    }
}

// The window's keys (the screenshot and GIF recording among them) are in
// the help of the programs that are used in the window, and only there
// (pageconv's help is its own usage screen, the one its "?" shows).
TEST_F(Help, programsThatShowAWindowListItsKeys) {
    for (const HelpCase& c : PROGRAMS) {
        const e2e::Outcome r = e2e::run(c.program, dir_.path(), {"--help"}, env());
        EXPECT_EQ(r.out.find(WINDOW_KEYS) != std::string::npos, c.window) << c.program << ":\n" << r.out;
    }
}

// The same settings without --help do start the machine, or the test above
// would prove nothing.
TEST_F(Help, withoutHelpTheMissingScriptStopsTheProgram) {
    const e2e::Outcome r = e2e::run("hwshow", dir_.path(), {}, env());
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("no_such_script.txt"), std::string::npos);
}

// A help flag after other arguments counts as well: nothing is converted or
// packed.
TEST_F(Help, helpAmongOtherArgumentsStillOnlyShowsUsage) {
    const e2e::Outcome conv = e2e::run("pageconv", dir_.path(), {"3", "400", "--help"}, env());
    EXPECT_EQ(conv.exit_code, 0);
    EXPECT_EQ(e2e::lines(conv.out).back(), "usage : pageconv [mode] [width] [gif-filename]");
    std::ofstream(dir_.path() / "a.txt") << "data";
    const e2e::Outcome bind = e2e::run("bindall", dir_.path(), {"out.dat", "*.txt", "-h"}, env());
    EXPECT_EQ(bind.exit_code, 0);
    EXPECT_EQ(bind.out.find("Adding"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_.path() / "out.dat"));
}

// pageconv's own "?" keeps working and says exactly what --help says.
TEST(HelpPageconv, questionMarkAndHelpFlagPrintTheSameText) {
    e2e::ScratchDir dir;
    const e2e::Outcome question = e2e::run("pageconv", dir.path(), {"?"});
    const e2e::Outcome flag = e2e::run("pageconv", dir.path(), {"--help"});
    EXPECT_EQ(question.exit_code, 0);
    EXPECT_EQ(question.out, flag.out);
}

}  // namespace
