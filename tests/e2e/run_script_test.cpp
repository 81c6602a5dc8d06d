// scripts/run.sh started from a folder of its own: every program finds its
// data (the demos run in build/bin), the tools work on the caller's files in
// the caller's folder, and a demo's file argument from the caller's folder
// reaches it. The build is present, so run.sh only checks it is up to date.
// All runs are in one test: they share the build folder, which run.sh
// brings up to date, and two builds must not run in it at once.
#include <gtest/gtest.h>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const fs::path RUN_SH = fs::path(PLANOR_SOURCE_DIR) / "scripts/run.sh";
const fs::path BUILD_DIR = fs::path(PLANOR_BIN_DIR).parent_path();
const fs::path PLASMA_GIF = fs::path(PLANOR_SOURCE_DIR) / "tests/e2e/fixtures/pageconv_plasma150x90.gif";

class RunScript : public ::testing::Test {
public:
    e2e::ScratchDir caller_;
    // run.sh PROGRAM ARGS from the caller's folder, the script's shots going there too.
    e2e::Outcome run_sh(const std::vector<std::string>& args, const std::string& script,
                        const std::string& input = "") {
        std::vector<std::string> env = {"PLANOR_BUILD_DIR=" + BUILD_DIR.string(), e2e::shots_env(caller_.path())};
        if (!script.empty()) env.push_back(e2e::script_env(caller_.path(), script));
        return e2e::run_executable(RUN_SH, caller_.path(), args, env, input);
    }
    e2e::Picture shot(const std::string& name) { return e2e::read_png(caller_.path() / name); }
    bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// Every key a demo may wait for, then some: the demos end at their last key.
const std::string KEYS_TO_THE_END =
    "wait 60\nshot s.png\nkey Space\nwait 20\nkey Space\nwait 20\nkey Space\nwait 20\n"
    "key Space\nwait 20\nkey Space\nwait 20\nkey Space\nwait 20\n";

void demos_run_in_build_bin(RunScript& t);
void a_demos_file_argument_is_the_callers_file(RunScript& t);
void tools_work_in_the_callers_folder(RunScript& t);
void an_unknown_program_is_named_with_the_list(RunScript& t);
void without_a_program_modeshow_starts_while_no_editor_or_game_is_built(RunScript& t);

TEST_F(RunScript, everyProgramRunsFromAnotherFolderDemosWithTheirDataToolsOnTheCallersFiles) {
    demos_run_in_build_bin(*this);
    a_demos_file_argument_is_the_callers_file(*this);
    tools_work_in_the_callers_folder(*this);
    an_unknown_program_is_named_with_the_list(*this);
    without_a_program_modeshow_starts_while_no_editor_or_game_is_built(*this);
}

void demos_run_in_build_bin(RunScript& t) {
    {
        SCOPED_TRACE("modeshow, the mode typed on standard input");
        const e2e::Outcome r = t.run_sh({"modeshow"}, "wait 30\nshot s.png\nkey Space\n", "8\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const e2e::Picture p = t.shot("s.png");
        EXPECT_EQ(p.width, 360);
        EXPECT_EQ(p.height, 480);
    }
    {
        SCOPED_TRACE("fontshow");
        const e2e::Outcome r = t.run_sh({"fontshow"}, "wait 30\nshot f.png\nkey Space\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(t.shot("f.png").width, 360);
    }
    {
        SCOPED_TRACE("hwshow");
        const e2e::Outcome r = t.run_sh({"hwshow"}, "");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(t.has(r.out, "Hardware detection demo...")) << r.out;
    }
    {
        SCOPED_TRACE("tutordemo, left at its menu");
        const e2e::Outcome r = t.run_sh({"tutordemo"}, "wait 10\nkey Esc\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(t.has(r.out, "Type Char to select")) << r.out;
    }
    {
        SCOPED_TRACE("flipshow reads flipshow.dat from build/bin");
        const e2e::Outcome r = t.run_sh({"flipshow"}, KEYS_TO_THE_END);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_FALSE(t.has(r.out, "not found")) << r.out;
        EXPECT_TRUE(t.has(r.out, "Thanks for watching")) << r.out;
    }
    {
        SCOPED_TRACE("bmbench finds bird.pbm and Bitmap_D.dat in build/bin");
        const e2e::Outcome r = t.run_sh({"bmbench"}, KEYS_TO_THE_END);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(t.has(r.out, "None *.pbm-file found")) << r.out;
        EXPECT_TRUE(t.has(r.out, "Other Results :")) << r.out;
    }
}

void a_demos_file_argument_is_the_callers_file(RunScript& t) {
    // A 4 x 1 PBM: width / 4, height, one byte per plane.
    SCOPED_TRACE("bmbench with the caller's PBM");
    const char tiny[] = {1, 1, 5, 6, 7, 8};
    std::ofstream(t.caller_.path() / "tiny.pbm", std::ios::binary).write(tiny, sizeof tiny);
    const e2e::Outcome r = t.run_sh({"bmbench", "tiny.pbm"}, KEYS_TO_THE_END);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(t.has(r.out, "Bitmap size :  4x 1")) << r.out;
}

void tools_work_in_the_callers_folder(RunScript& t) {
    SCOPED_TRACE("pageconv and bindall in the caller's folder");
    fs::copy_file(PLASMA_GIF, t.caller_.path() / "plasma.gif");
    const e2e::Outcome conv = t.run_sh({"pageconv", "0", "320", "plasma"}, "wait 30\nkey Space\n");
    EXPECT_EQ(conv.exit_code, 0) << conv.out << conv.err;
    EXPECT_TRUE(fs::exists(t.caller_.path() / "PLASMA.SCR")) << conv.out;  // DOS names are upper case

    std::ofstream(t.caller_.path() / "one.txt") << "first";
    std::ofstream(t.caller_.path() / "two.txt") << "second";
    const e2e::Outcome bind = t.run_sh({"bindall", "packed.dat", "*.txt"}, "");
    EXPECT_EQ(bind.exit_code, 0) << bind.out << bind.err;
    EXPECT_TRUE(t.has(bind.out, "Adding      ONE.TXT .")) << bind.out;
    EXPECT_TRUE(fs::exists(t.caller_.path() / "packed.dat"));
}

void an_unknown_program_is_named_with_the_list(RunScript& t) {
    SCOPED_TRACE("an unknown program");
    const e2e::Outcome r = t.run_sh({"nosuchprogram"}, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(t.has(r.err, "no program \"nosuchprogram\"")) << r.err;
    EXPECT_TRUE(t.has(r.err, "modeshow")) << r.err;
}

void without_a_program_modeshow_starts_while_no_editor_or_game_is_built(RunScript& t) {
    // Once the editor or the game is built, run.sh starts that instead.
    if (fs::exists(fs::path(PLANOR_BIN_DIR) / "tavi") || fs::exists(fs::path(PLANOR_BIN_DIR) / "blixor97")) return;
    SCOPED_TRACE("no program: modeshow");
    const e2e::Outcome r = t.run_sh({}, "wait 30\nkey Space\n", "0\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(t.has(r.out, "Select Mode ?")) << r.out;
}

}  // namespace
