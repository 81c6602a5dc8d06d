// tavi end to end: the command line (usage text, the case-sensitive /h,
// a mode number outside the table), the start in mode 8 loading a PBM
// through the queued keys, and a save written by a scripted session.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "png_picture.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;
using testpng::Rgb;

const std::string USAGE = "usage : tavi [/?]   or  tavi [/m xx] [filename]";
const std::string END_LINE = "This is the end of Tavi  v0.3a .";

uint8_t dac_to_8bit(int v) { return uint8_t((v * 255 + 31) / 63); }
// The editor's default palette: r * 42 + g * 6 + b is (12 r, 10 g, 12 b).
Rgb default_colour(int c) {
    return {dac_to_8bit(12 * (c / 42)), dac_to_8bit(10 * (c % 42 / 6)), dac_to_8bit(12 * (c % 6))};
}

bool has_line(const std::string& text, const std::string& line) {
    for (const auto& l : e2e::lines(text))
        if (l == line || l == line + "\r") return true;
    return false;
}

e2e::Outcome run_tavi(const e2e::ScratchDir& dir, const std::vector<std::string>& args,
                      const std::string& script) {
    std::ofstream(dir.path() / "run.txt") << script;
    return e2e::run("tavi", dir.path(), args,
                    {"PLANOR_SCRIPT=" + (dir.path() / "run.txt").string(), "PLANOR_SHOTS=" + dir.path().string()});
}

TEST(TaviCommandLine, QuestionMarkShowsTheUsageAndEnds) {
    e2e::ScratchDir dir;
    for (const char* arg : {"?", "/?", "/h"}) {
        const auto r = run_tavi(dir, {arg}, "");
        EXPECT_EQ(r.exit_code, 0) << arg;
        EXPECT_TRUE(has_line(r.out, USAGE)) << arg << ":\n" << r.out;
        EXPECT_TRUE(has_line(r.out, "Filename , Load PlanarBitmap (\"pic.pbm\")")) << arg;
        EXPECT_FALSE(has_line(r.out, END_LINE)) << arg << ": the editor did not run";
    }
}

TEST(TaviCommandLine, CapitalHIsNotTheUsageSwitch) {
    e2e::ScratchDir dir;
    const auto r = run_tavi(dir, {"/H"}, "wait 5\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(has_line(r.out, USAGE));
    EXPECT_TRUE(has_line(r.out, END_LINE)) << r.out;
}

TEST(TaviCommandLine, AModeOutsideTheTableIsRefusedBeforeAnyScreen) {
    e2e::ScratchDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {{{"/m", "x"}, "Video mode 99 is not one of the modes 0 to 13."},
                          {{"/m", "14", "pic.pbm"}, "Video mode 14 is not one of the modes 0 to 13."},
                          {{"/m", "-1"}, "Video mode -1 is not one of the modes 0 to 13."}};
    for (const auto& c : cases) {
        const auto r = run_tavi(dir, c.args, "shot never.png\n");
        EXPECT_EQ(r.exit_code, 1) << c.line;
        EXPECT_TRUE(has_line(r.out, c.line)) << r.out;
        EXPECT_TRUE(has_line(r.out, USAGE));
        EXPECT_FALSE(has_line(r.out, END_LINE));
    }
}

// `tavi /m 8 pic.pbm` starts at 360 x 480 and loads PIC.PBM: the zoom
// window's cells show the picture in the default palette.
// (The script waits 40 frames: the editor starts after a pause in text mode.)
TEST(TaviStart, Mode8WithAPbmNameLoadsThePictureThroughTheQueuedKeys) {
    e2e::ScratchDir dir;
    const int w4 = 2, h = 5;
    std::vector<uint8_t> pbm(2 + 4 * w4 * h);
    pbm[0] = w4;
    pbm[1] = h;
    const auto colour = [](int x, int y) { return 7 + x * 5 + y * 20; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4 * w4; ++x) pbm[size_t(2 + (x % 4) * w4 * h + y * w4 + x / 4)] = uint8_t(colour(x, y));
    std::ofstream(dir.path() / "PIC.PBM", std::ios::binary)
        .write(reinterpret_cast<const char*>(pbm.data()), std::streamsize(pbm.size()));
    const auto r = run_tavi(dir, {"/m", "8", "pic.pbm"}, "wait 40\nmove 300 300\nwait 2\nshot loaded.png\nkey Esc\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    testpng::Picture pic;
    ASSERT_TRUE(testpng::read_png((dir.path() / "loaded.png").string(), pic));
    EXPECT_EQ(pic.width, 360);
    EXPECT_EQ(pic.height, 480);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4 * w4; ++x) EXPECT_EQ(pic.at(4 * x + 1, 4 * y + 1), default_colour(colour(x, y))) << x << "," << y;
}

// A whole session by script: pick a colour in the strip, paint two cells by
// mouse, save as PCX; the file holds the painted pixels.
TEST(TaviSession, PaintedCellsAreSavedToThePcx) {
    e2e::ScratchDir dir;
    const std::string script =
        "wait 40\nclick left 262 25\nwait 3\nmove 9 5\nwait 2\npress left\nwait 3\nmove 13 5\nwait 3\n"
        "release left\nwait 2\nkey S\nkey X\ntype \"out\"\nkey Enter\nwait 2\nkey Esc\n";
    const auto r = run_tavi(dir, {}, script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::ifstream in(dir.path() / "OUT.PCX", std::ios::binary);
    const std::vector<uint8_t> pcx((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(pcx.size(), 128u + 769u);
    // The working area at the start is 40 x 25: header Xmax 39, Ymax 24.
    EXPECT_EQ(pcx[8] | pcx[9] << 8, 39);
    EXPECT_EQ(pcx[10] | pcx[11] << 8, 24);
    // Row 1: pixel 0 is 0, pixels 2 and 3 the picked colour (strip cell 10, row 2: 82), the rest 0.
    // Row 0 is 40 zeros: C0h | 40, 0.
    EXPECT_EQ(pcx[128], 0xC0 | 40);
    EXPECT_EQ(pcx[129], 0);
    const std::vector<uint8_t> row1 = {0xC2, 0, 0xC2, 82, 0xC0 | 36, 0};
    EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + 130, pcx.begin() + 136), row1);
}

// Ctrl-Break at any time: text mode, the break line, exit code 0, no end line.
TEST(TaviSession, CtrlBreakEndsThroughTheBreakProcedure) {
    e2e::ScratchDir dir;
    const auto r = run_tavi(dir, {}, "wait 40\nkey P\nwait 2\nkey Ctrl+Break\nwait 5\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "He, what`s going on ? Do you like DOS more than Mode X ?")) << r.out;
    EXPECT_FALSE(has_line(r.out, END_LINE));
}

// `tavi pic.gif` sets the name without loading it: the load dialog then
// proposes it, and Enter loads it.
TEST(TaviSession, ANameThatIsNoPbmIsProposedByTheLoadDialog) {
    e2e::ScratchDir dir;
    fs::copy_file(fs::path(PLANOR_SOURCE_DIR) / "tests/fixtures/gif_odd37x23_many.gif", dir.path() / "PIC.GIF");
    const auto r = run_tavi(dir, {"pic.gif"},
                            "wait 40\nmove 300 190\nwait 2\nshot before.png\nkey L\nkey G\nkey Enter\nwait 20\nshot after.png\nkey Esc\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    testpng::Picture before, after;
    ASSERT_TRUE(testpng::read_png((dir.path() / "before.png").string(), before));
    ASSERT_TRUE(testpng::read_png((dir.path() / "after.png").string(), after));
    const Rgb black = {0, 0, 0};
    // A cell is 3 x 3 picture pixels and 7 grid pixels.
    EXPECT_EQ(before.count_not(black, 0, 0, 36 * 4, 22 * 4), 36 * 22 * 7) << "only the grid before the load";
    EXPECT_GT(after.count_not(black, 0, 0, 36 * 4, 22 * 4), 36 * 22 * 7 + 36 * 22 * 4) << "the picture after it";
}

// Script lines that empty the name prompt (it proposes the last name).
std::string clear_prompt() {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "key Backspace\n";
    return s;
}

// Whether the message line of a mode-0 screen (below the title line, left
// of the preview) shows any text.
bool message_shown(const testpng::Picture& p) { return p.count_not({0, 0, 0}, 0, 186, 239, 199) > 0; }

// A save to a missing folder says why on the message line and the editor
// goes on: the next save works and Esc ends as usual.
TEST(TaviSession, ASaveToAMissingFolderIsRefusedAndTheEditorGoesOn) {
    e2e::ScratchDir dir;
    const auto r = run_tavi(dir, {},
                            "wait 40\nkey S\nkey X\ntype \"nodir\\\\pic\"\nkey Enter\nwait 5\nmove 318 195\n"
                            "wait 2\nshot refused.png\nkey S\nkey X\n" + clear_prompt() +
                                "type \"pic\"\nkey Enter\nwait 5\nkey Esc\nwait 5\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, END_LINE)) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "PIC.PCX"));
    EXPECT_FALSE(fs::exists(dir.path() / "nodir"));
    testpng::Picture refused;
    ASSERT_TRUE(testpng::read_png((dir.path() / "refused.png").string(), refused));
    EXPECT_TRUE(message_shown(refused));
}

// The same on a full disk: a 252 x 251 PBM (63 KB) does not fit in 32 KB,
// the old file of that name stays, and a smaller save then works.
TEST(TaviSession, ASaveOntoAFullDiskIsRefusedAndTheEditorGoesOn) {
    e2e::ScratchDir dir;
    std::ofstream(dir.path() / "BIG.PBM") << "old";
    std::ofstream(dir.path() / "run.txt")
        << "wait 40\nkey T\nwait 3\nkey X\nwait 3\n" + clear_prompt() + "type \"251\"\nkey Enter\nwait 3\nkey Y\nwait 3\n" +
               clear_prompt() + "type \"251\"\nkey Enter\nwait 3\nkey Esc\nwait 3\nkey S\nkey P\ntype \"big\"\nkey Enter\nwait 5\n"
               "move 318 195\nwait 2\nshot full.png\nkey T\nwait 3\nkey Y\nwait 3\n" + clear_prompt() +
               "type \"25\"\nkey Enter\nwait 3\nkey Esc\nwait 3\nkey S\nkey P\n" + clear_prompt() +
               "type \"small\"\nkey Enter\nwait 5\nkey Esc\nwait 5\n";
    const auto r = e2e::run_executable(fs::path(PLANOR_BIN_DIR) / "tavi", dir.path(), {},
                                       {"PLANOR_SCRIPT=" + (dir.path() / "run.txt").string(),
                                        "PLANOR_SHOTS=" + dir.path().string()},
                                       "", 32 * 1024);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, END_LINE)) << r.out;
    EXPECT_EQ(fs::file_size(dir.path() / "BIG.PBM"), 3u) << "the old file stays";
    EXPECT_GT(fs::file_size(dir.path() / "SMALL.PBM"), 252u * 25u);
    testpng::Picture full;
    ASSERT_TRUE(testpng::read_png((dir.path() / "full.png").string(), full));
    EXPECT_TRUE(message_shown(full));
}

}  // namespace
