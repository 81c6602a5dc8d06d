// pageconv end to end: the SCR file it writes is checked against the GIF as
// an independent decoder (giflib) reads it, the screen against the DAC, and
// the console dialogue against its texts, including input that runs out.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <set>
#include <csignal>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const fs::path FIXTURE = fs::path(PLANOR_SOURCE_DIR) / "tests/e2e/fixtures/pageconv_plasma150x90.gif";
// Press a key well after the decode (which would swallow it) is over.
const char* const KEY_AFTER_DECODE = "wait 30\nshot screen.png\nkey Space\n";

// Two bytes B, two bytes R and one flag byte; the palette starts right after them at offset 5.
constexpr size_t SCR_HEAD = 5;
// 256 entries of three bytes. The same count serves the 8-bit reference palette and the 6-bit one
// in the file, so both can be compared index by index.
constexpr size_t PAL_BYTES = 768;

const std::string TITLE =
    "PLANOR  Mode X graphics library for C++\n"
    "Gif-to-Scr-Converter.   SCR-format see doc of unit X_Bitmap\n"
    "\n"
    "pageconv ?     for help\n"
    "   Ctrl+Break to abort every time.\n"
    "\n";
// No newline ends the last line, so whatever is printed next follows "Which Mode ?" directly. A
// rejected answer repeats only that last line, not the table.
const std::string MODE_QUESTION =
    "! All Modes with 256 Color ! >360...-Modes only on Multisync.\n"
    "\n"
    " 0  = 320 x 200     1  = 320 x 240  \n"
    " 2  = 360 x 200     3  = 360 x 240  \n"
    " 4  = 376 x 282     5  = 320 x 400  \n"
    " 6  = 320 x 480     7  = 360 x 400  \n"
    " 8  = 360 x 480     9  = 360 x 360  \n"
    "10  = 376 x 308    11  = 376 x 564  \n"
    "Which Mode ?";

// The picture as giflib decodes it: logical screen, image, 8-bit colours.
struct Reference {
    // The zeros survive a failed decode, so a caller has to check a size before it trusts the
    // pixels.
    int screen_w = 0, screen_h = 0;
    int left = 0, top = 0, w = 0, h = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> rgb8;  // 256 entries
    // Takes logical screen coordinates and shifts them by the image's offset; a point the image
    // does not cover gives colour 0.
    uint8_t pixel(int x, int y) const {
        x -= left;
        y -= top;
        return x >= 0 && y >= 0 && x < w && y < h ? pixels[size_t(y) * w + x] : 0;
    }
};

// Reads the first image only. A file that cannot be opened or decoded gives an empty Reference
// instead of a test failure here.
Reference decode_reference(const fs::path& p) {
    Reference r;
    int err = 0;
    GifFileType* g = DGifOpenFileName(p.c_str(), &err);
    if (!g) return r;
    if (DGifSlurp(g) == GIF_OK && g->ImageCount > 0) {
        const SavedImage& im = g->SavedImages[0];
        r.screen_w = g->SWidth;
        r.screen_h = g->SHeight;
        r.left = im.ImageDesc.Left;
        r.top = im.ImageDesc.Top;
        r.w = im.ImageDesc.Width;
        r.h = im.ImageDesc.Height;
        // A copy is needed because DGifCloseFile() frees the raster and the colour maps.
        r.pixels.assign(im.RasterBits, im.RasterBits + size_t(r.w) * r.h);
        // A local colour map takes precedence over the global one, as the GIF format requires.
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
        // Filled to 256 entries first, so a shorter map, or none, leaves the remaining entries
        // black and the palette comparison stays in range.
        r.rgb8.assign(PAL_BYTES, 0);
        for (int i = 0; map && i < map->ColorCount; ++i) {
            r.rgb8[i * 3] = map->Colors[i].Red;
            r.rgb8[i * 3 + 1] = map->Colors[i].Green;
            r.rgb8[i * 3 + 2] = map->Colors[i].Blue;
        }
    }
    DGifCloseFile(g, &err);
    return r;
}

// Low byte first. The uint8_t casts stop a signed char from spreading its sign: 655 is stored as
// 143, 2 and comes back as 143 | 2 << 8. The caller makes sure that off + 1 is inside the string.
uint16_t word_at(const std::string& s, size_t off) { return uint16_t(uint8_t(s[off]) | uint8_t(s[off + 1]) << 8); }

class Pageconv : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so an unreadable fixture shows up as
    // such and not as a wrong conversion. The 90 rows are also part of the texts the tests expect.
    void SetUp() override {
        ref_ = decode_reference(FIXTURE);
        ASSERT_EQ(ref_.w, 150);
        ASSERT_EQ(ref_.screen_h, 90);
        fs::copy_file(FIXTURE, dir_.path() / "pic.gif");
    }
    // There are two separate inputs: `input` is standard input for the questions, `script`
    // supplies the key presses and the screenshot.
    e2e::Outcome run(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& script = KEY_AFTER_DECODE) {
        return e2e::run("pageconv", dir_.path(), args,
                        {e2e::script_env(dir_.path(), script), e2e::shots_env(dir_.path())}, input);
    }
    // The SCR file holds B, R, the flag, the 6-bit palette and exactly the
    // decoded pixels, 0 beyond the picture.
    void expect_scr_of_picture(const fs::path& scr, uint16_t b) {
        // b is the bytes per row of one plane, a quarter of the width in pixels.
        const std::string f = e2e::read_file(scr);
        const uint16_t rows = uint16_t(ref_.screen_h);
        // For b = 100 and 90 rows this is 5 + 768 + 36000 = 36773 bytes. It must be a fatal check,
        // since the reads below index the string without a test of their own.
        ASSERT_EQ(f.size(), SCR_HEAD + PAL_BYTES + 4u * b * rows);
        EXPECT_EQ(word_at(f, 0), b);
        EXPECT_EQ(word_at(f, 2), rows);
        EXPECT_EQ(uint8_t(f[4]), 1);
        for (size_t i = 0; i < PAL_BYTES; ++i)
            ASSERT_EQ(uint8_t(f[SCR_HEAD + i]), ref_.rgb8[i] >> 2) << "palette byte " << i;
        // Counts all mismatches but reports only the first four, so a shifted picture does not
        // flood the log.
        size_t wrong = 0;
        for (int p = 0; p < 4; ++p)
            for (int y = 0; y < rows; ++y)
                for (int c = 0; c < b; ++c) {
                    // The planes follow one another, each with its rows from top to bottom. With b
                    // = 100 and 90 rows, plane 1, row 2, byte 3 is at 773 + 9000 + 200 + 3 = 9976
                    // and holds the pixel at x = 4 * 3 + 1 = 13.
                    const size_t at = SCR_HEAD + PAL_BYTES + size_t(p) * b * rows + size_t(y) * b + c;
                    if (uint8_t(f[at]) != ref_.pixel(4 * c + p, y) && ++wrong < 5)
                        ADD_FAILURE() << "plane " << p << " row " << y << " byte " << c;
                }
        EXPECT_EQ(wrong, 0u);
    }
    Reference ref_;
    e2e::ScratchDir dir_;
};

TEST_F(Pageconv, ModeWidthAndNameOnTheCommandLineWriteTheDecodedPixels) {
    const e2e::Outcome r = run({"3", "400", "pic"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Comparing the whole output also proves that no question was asked.
    EXPECT_EQ(r.out, TITLE + "Saved as <PIC.SCR> with 400x90 pixel + local palette.\n");
    expect_scr_of_picture(dir_.path() / "PIC.SCR", 100);
}

TEST_F(Pageconv, TheScreenShowsThePictureInItsOwnColoursWhileWaitingForTheKey) {
    ASSERT_EQ(run({"3", "400", "pic"}).exit_code, 0);
    const e2e::Picture shot = e2e::read_png(dir_.path() / "screen.png");
    ASSERT_TRUE(shot.loaded());
    // The screen has the 360 x 240 of mode 3, though the logical line is 400 pixels wide.
    EXPECT_EQ(shot.width, 360);
    EXPECT_EQ(shot.height, 240);
    // The file's palette goes into DAC entries 255 down to 1; entry 0 keeps
    // the black of the mode set, and the cleared memory beside and below the
    // picture shows it.
    for (const auto& [x, y] : {std::pair{0, 0}, {149, 0}, {77, 45}, {3, 89}, {149, 89}}) {
        const uint8_t c = ref_.pixel(x, y);
        // Colour 0 would be compared with a palette entry that is not loaded, so the sample points
        // must avoid it.
        ASSERT_NE(c, 0);
        const uint8_t* e = &ref_.rgb8[c * 3];
        EXPECT_EQ(shot.at(x, y), e2e::dac_rgb(e[0] >> 2, e[1] >> 2, e[2] >> 2)) << x << "," << y;
    }
    // The first column right of the picture, the last pixel of the screen and the first row below
    // the picture.
    EXPECT_EQ(shot.at(150, 10), 0u);
    EXPECT_EQ(shot.at(359, 239), 0u);
    EXPECT_EQ(shot.at(10, 90), 0u);
}

TEST_F(Pageconv, AMissingModeAndWidthAreAskedForThenTheNamedFileIsUsed) {
    const e2e::Outcome r = run({"pic"}, "3\n400\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The typed answers are missing from the expected text because standard input is a file and
    // nothing echoes it.
    EXPECT_EQ(r.out, TITLE + MODE_QUESTION + "Logical Screen_Width: \n" +
                         "Saved as <PIC.SCR> with 400x90 pixel + local palette.\n");
    expect_scr_of_picture(dir_.path() / "PIC.SCR", 100);
}

TEST_F(Pageconv, TwelveIsNoModeNoWidthButMayBeTheFileName) {
    fs::copy_file(FIXTURE, dir_.path() / "12.gif");
    // The mode table ends at 11 and 12 is not taken as a width either, so both are still asked for
    // and the argument is left as the name.
    const e2e::Outcome r = run({"12"}, "0\n320\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, TITLE + MODE_QUESTION + "Logical Screen_Width: \n" +
                         "Saved as <12.SCR> with 320x90 pixel + local palette.\n");
    expect_scr_of_picture(dir_.path() / "12.SCR", 80);
}

// 322 is no multiple of 4: the message rounds up to 81 * 4 = 324, the stored B rounds down to 322
// / 4 = 80.
TEST_F(Pageconv, AWidthOf322IsReportedAs324WhileTheScreenKeeps80BytesPerLine) {
    const e2e::Outcome r = run({"1", "322", "pic"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, TITLE + "Saved as <PIC.SCR> with 324x90 pixel + local palette.\n");
    expect_scr_of_picture(dir_.path() / "PIC.SCR", 80);
}

TEST_F(Pageconv, PromptsRepeatUntilTheAnswerFitsAndUnknownFilesAreAskedAgain) {
    // 12 and abc are refused as modes before 2 is taken, 100 and 2000 as widths before 360. The
    // last answer shows that a name may carry its extension.
    const e2e::Outcome r = run({}, "12\nabc\n2\n100\n2000\n360\nnosuch\npic.gif\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, TITLE + MODE_QUESTION + "Which Mode ?Which Mode ?" +
                         "Logical Screen_Width: \nLogical Screen_Width: \nLogical Screen_Width: \n" +
                         "Gif-File :\nFile not found !\nGif-File :" +
                         "Saved as <PIC.SCR> with 360x90 pixel + local palette.\n");
    expect_scr_of_picture(dir_.path() / "PIC.SCR", 90);
}

// A picture taller than video memory: the file holds the rows a plane has
// room for, so that its header still describes it.
TEST_F(Pageconv, APictureTallerThanAPlaneIsSavedWithTheRowsThePlaneHolds) {
    const fs::path tall = fs::path(PLANOR_SOURCE_DIR) / "tests/e2e/fixtures/pageconv_tall8x700.gif";
    const Reference ref = decode_reference(tall);
    ASSERT_EQ(ref.screen_h, 700);
    fs::copy_file(tall, dir_.path() / "tall.gif");
    const e2e::Outcome r = run({"3", "400", "tall"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A plane has 65536 bytes, and at 100 bytes a row 65536 / 100 gives 655 whole rows of the 700.
    EXPECT_EQ(r.out, TITLE + "Saved as <TALL.SCR> with 400x655 pixel + local palette.\n");
    const std::string f = e2e::read_file(dir_.path() / "TALL.SCR");
    const size_t b = 100, rows = 655;
    ASSERT_EQ(f.size(), SCR_HEAD + PAL_BYTES + 4 * b * rows);
    EXPECT_EQ(word_at(f, 2), rows);
    // Rows the wrap past the plane's end does not reach hold the picture.
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < 600; ++y)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(uint8_t(f[SCR_HEAD + PAL_BYTES + p * b * rows + y * b + c]), ref.pixel(4 * c + p, y))
                    << p << " " << y << " " << c;
}

TEST_F(Pageconv, AQuestionMarkAnywhereShowsTheUsageOnly) {
    // The mark sits inside the second argument, behind a valid mode, and still wins over the
    // conversion.
    const e2e::Outcome r = run({"3", "x?y"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, TITLE + "usage : pageconv [mode] [width] [gif-filename]\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "PIC.SCR"));
}

// Whichever question the input runs out at, the program ends without a file.
TEST_F(Pageconv, ClosedInputAtAnyQuestionEndsWithoutConverting) {
    struct Case {
        std::vector<std::string> args;
        std::string input, last_question;
    };
    // Each case gets past the questions before its last one by arguments or by input, then finds
    // the input empty.
    const std::vector<Case> cases = {
        {{}, "", "Which Mode ?"},
        {{}, "5\n", "Logical Screen_Width: \n"},
        {{"3", "400"}, "", "Gif-File :\n"},
        {{"3", "400"}, "nosuch\n", "File not found !\nGif-File :"},
    };
    for (const Case& c : cases) {
        // A script without keys: its keys would answer the questions too.
        const e2e::Outcome r = run(c.args, c.input, "wait 1\n");
        EXPECT_EQ(r.exit_code, 1) << c.input << r.err;
        // Only the end is compared, as the text before it differs with the questions already
        // answered.
        EXPECT_TRUE(r.out.ends_with(c.last_question + "\nNo more input - nothing converted.\n")) << r.out;
        EXPECT_FALSE(fs::exists(dir_.path() / "PIC.SCR"));
    }
}

TEST_F(Pageconv, ANumberTooLargeForTheModeIsARangeError) {
    // Unlike 12, which only repeats the question, 300 ends the run. The two long numbers exceed 64
    // bits in either direction and must be reported digit for digit.
    for (const std::string n : {"300", "99999999999999999999999", "-99999999999999999999999"}) {
        const e2e::Outcome r = run({}, n + "\n");
        EXPECT_EQ(r.exit_code, 3) << n;
        EXPECT_EQ(r.err, "pageconv: range check error: " + n + "\n");
    }
}

// The extension belongs to the last component: a dot in a folder's name
// neither cuts the name nor leads to another file.
TEST_F(Pageconv, APathThroughAFolderWithADotConvertsTheFileInThatFolder) {
    fs::create_directory(dir_.path() / "a.b");
    fs::copy_file(FIXTURE, dir_.path() / "a.b" / "pic.gif");
    // A decoy: cutting "a.b/pic" at its first dot would leave "a", find this file and write A.SCR.
    fs::copy_file(FIXTURE, dir_.path() / "A.GIF");
    const e2e::Outcome r = run({"3", "400", "a.b/pic"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The name is printed in upper case, yet the file is written into the existing folder a.b.
    EXPECT_EQ(r.out, TITLE + "Saved as <A.B/PIC.SCR> with 400x90 pixel + local palette.\n");
    expect_scr_of_picture(dir_.path() / "a.b" / "PIC.SCR", 100);
    EXPECT_FALSE(fs::exists(dir_.path() / "A.SCR"));
}

TEST_F(Pageconv, AFileThatIsNoGifIsReportedAndNothingIsSaved) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(dir_.path() / "bad.gif") << "this is no picture at all";
    const e2e::Outcome r = run({"3", "400", "bad"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, TITLE + "Not a valid Gif-File or interrupted with ESC.\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "BAD.SCR"));
}

// A disk that takes 28672 bytes of a file (the file size limit, inherited by
// the program): the SCR of 36773 bytes cannot be written whole.
TEST_F(Pageconv, AFullDiskKeepsThePreviousScrAndSaysWhy) {
    const std::string good = "the previous good SCR";
    std::ofstream(dir_.path() / "PIC.SCR", std::ios::binary) << good;
    constexpr rlim_t DISK_BYTES = 28672;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again without privileges.
    rlimit full = saved;
    full.rlim_cur = DISK_BYTES;
    // By default SIGXFSZ kills the process that passes the limit. Ignored, which the child
    // inherits through exec, it lets the write fail with EFBIG, the "File too large" expected
    // below.
    const auto old_xfsz = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &full);
    // This script takes no screenshot, so no picture file turns up in the folder listing checked
    // at the end.
    const e2e::Outcome r = run({"3", "400", "pic"}, "", "wait 30\nkey Space\n");
    // The limit binds the test process as well, so it is lifted before any check, and no fatal
    // assertion may stand between setting and restoring it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_xfsz);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "pageconv: I/O error on \"PIC.SCR\": write fault (File too large)\n");
    EXPECT_EQ(e2e::read_file(dir_.path() / "PIC.SCR"), good);
    // The exact listing shows that the failed save left no partial or temporary file. The names
    // with a leading dot are the redirected streams of run_executable().
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{".stderr", ".stdin", ".stdout", "PIC.SCR", "pic.gif",
                                            "script.txt"}));
}

}  // namespace
