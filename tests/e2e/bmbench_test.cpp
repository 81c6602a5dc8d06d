// bmbench end to end: which bitmap it measures, the bands it draws in, the
// rows of its table against the bitmap's own sizes, the statistics line and
// the results file. The table is also shown in text mode the way the
// program's screen holds it and saved for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Planor.h"
#include "X_Bitmap.h"
#include "e2e_pictures.h"
#include "platform/dos/console.h"
#include "platform/observe.h"
#include "platform/host/png_writer.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const fs::path BIN = PLANOR_BIN_DIR;
const std::string NONE = "None *.pbm-file found\n";
// One second (60 frames of mode 8) per form, shots while the first and the
// last form draw.
const char* const FIVE_KEYS =
    "wait 60\nshot t0.png\nkey Space\nwait 60\nkey Space\nwait 60\nkey Space\nwait 60\nkey Space\n"
    "wait 60\nshot t4.png\nkey Space\n";

const std::vector<std::string> LABELS = {"PBM masked │", "PBM        │", "CBM masked │", "IBM masked │",
                                         "IBM        │"};

struct Row {
    long hundredths = 0, count = 0, rate = 0, relative = 0, size = 0, share = 0;
};

// Reads the numbers of a table row: "LABEL  t     │  c        │  r (p%)  │  s (q%)".
bool parse_row(const std::string& line, const std::string& label, Row& r) {
    if (!line.starts_with(label)) return false;
    std::string rest = line.substr(label.size());
    for (char& c : rest)
        if (c == '(' || c == ')' || c == '%') c = ' ';
    std::string clean;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest.compare(i, 3, "│") == 0) {
            clean += ' ';
            i += 2;
        } else {
            clean += rest[i];
        }
    }
    std::istringstream in(clean);
    return bool(in >> r.hundredths >> r.count >> r.rate >> r.relative >> r.size >> r.share);
}

std::vector<uint8_t> bytes_of(const fs::path& p) {
    const std::string s = e2e::read_file(p);
    return {s.begin(), s.end()};
}

class Bmbench : public ::testing::Test {
protected:
    void put_bird(const std::string& as) { fs::copy_file(BIN / "bird.pbm", dir_.path() / as); }
    e2e::Outcome run(const std::vector<std::string>& args = {}, const std::string& script = FIVE_KEYS) {
        return e2e::run("bmbench", dir_.path(), args, {e2e::script_env(dir_.path(), script), e2e::shots_env(dir_.path())});
    }
    e2e::ScratchDir dir_;
};

TEST_F(Bmbench, WithoutAnyPbmFileSaysSoAndNothingElse) {
    std::ofstream(dir_.path() / "empty.pbm");  // an empty file is no bitmap
    const e2e::Outcome r = run({"nosuch.pbm"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, NONE);
}

TEST_F(Bmbench, ABitmapFileCutShortIsNamedAndNothingIsMeasured) {
    const std::vector<uint8_t> bird = bytes_of(BIN / "bird.pbm");
    for (size_t keep : {size_t(1), size_t(300), bird.size() - 1}) {
        std::ofstream(dir_.path() / "cut.pbm", std::ios::binary)
            .write(reinterpret_cast<const char*>(bird.data()), std::streamsize(keep));
        const e2e::Outcome r = run();  // the folder's listing gives the DOS name
        EXPECT_EQ(r.exit_code, 2) << keep << " bytes";
        EXPECT_EQ(r.out, "CUT.PBM: the file ends inside the bitmap - nothing to measure.\n")
            << keep << " bytes";
    }
}

TEST_F(Bmbench, TheTableHasOneRowPerFormWithTheSizesOfTheBitmapsForms) {
    put_bird("bird.pbm");
    const e2e::Outcome r = run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = e2e::lines(r.out);
    ASSERT_GE(lines.size(), 10u) << r.out;
    EXPECT_EQ(lines[0], "     │ Time in sek-100 │ Count of Bitmaps │ Bitmap per sek │ memory size");
    EXPECT_EQ(lines[1], "─────┴─────┬───────────┼──────────────────┼────────────────┼──────────────");

    const std::vector<uint8_t> pbm = bytes_of(BIN / "bird.pbm");
    const long pbm_size = PBMSize(pbm);
    const long bytes_per_line = 408 / 4;
    const std::vector<long> sizes = {pbm_size, pbm_size, CBMSize(uint16_t(bytes_per_line), pbm), IBMSize(pbm), IBMSize(pbm)};
    Row first;
    for (size_t i = 0; i < LABELS.size(); ++i) {
        Row row;
        ASSERT_TRUE(parse_row(lines[2 + i], LABELS[i], row)) << lines[2 + i];
        if (i == 0) first = row;
        // About one second each, by the machine's clock.
        EXPECT_NEAR(row.hundredths, 100, 10) << LABELS[i];
        EXPECT_GT(row.count, 1000) << LABELS[i];
        EXPECT_NEAR(row.rate, double(row.count) * 100 / row.hundredths, 1) << LABELS[i];
        EXPECT_NEAR(row.relative, 100.0 * row.rate / first.rate, 1) << LABELS[i];
        EXPECT_EQ(row.size, sizes[i]) << LABELS[i];
        EXPECT_EQ(row.share, sizes[i] * 100 / pbm_size) << LABELS[i];
        EXPECT_EQ(lines[2 + i].size(), lines[2].size()) << "columns line up";
    }
    EXPECT_EQ(first.relative, 100);
    EXPECT_EQ(pbm_size, 4 * 20 * 48 + 2);
    EXPECT_LT(sizes[3], pbm_size);  // mostly transparent: the runs are shorter

    long zeros = 0;
    for (size_t i = 4; i < pbm.size(); ++i) zeros += pbm[i] == 0;
    char stats[96];
    std::snprintf(stats, sizeof stats, "Bitmap size : 80x48  with %ld (%2ld%%) transparent pixel.", zeros,
                  std::lround(100.0 * zeros / pbm_size));
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], stats);
    EXPECT_EQ(lines[9], "");
    // Host time per draw: one row per form, positive, relative to the masked PBM.
    EXPECT_EQ(lines[10], "Host time per draw on this computer (the table counts the machine's bus time):");
    for (size_t i = 0; i < LABELS.size(); ++i) {
        ASSERT_TRUE(lines[11 + i].starts_with(LABELS[i])) << lines[11 + i];
        double us = 0;
        long relative = 0;
        ASSERT_EQ(std::sscanf(lines[11 + i].c_str() + LABELS[i].size(), "%lf µs (%ld%%)", &us, &relative), 2)
            << lines[11 + i];
        EXPECT_GT(us, 0.0) << LABELS[i];
        if (i == 0) {
            EXPECT_EQ(relative, 100);
        }
    }
    EXPECT_EQ(lines[16], "");
    EXPECT_EQ(lines.size(), 17u) << "no results file, nothing more";
}

TEST_F(Bmbench, EachFormDrawsInItsBandOfTheLastScreenOfTheVirtualScreen) {
    put_bird("bird.pbm");
    ASSERT_EQ(run().exit_code, 0);
    const e2e::Picture t0 = e2e::read_png(dir_.path() / "t0.png");
    const e2e::Picture t4 = e2e::read_png(dir_.path() / "t4.png");
    ASSERT_TRUE(t0.loaded() && t4.loaded());
    EXPECT_EQ(t0.width, 360);
    EXPECT_EQ(t0.height, 480);
    // The bird's body colour (red 60, green 10, blue 0 of the default
    // palette) in the bands of 160 rows: PBM first, IBM last.
    const uint32_t body = e2e::dac_rgb(60, 10, 0);
    auto rows_with_body = [&](const e2e::Picture& p, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < p.width; ++x) n += p.at(x, y) == body;
        return n;
    };
    EXPECT_GT(rows_with_body(t0, 0, 160), 1000);
    EXPECT_EQ(rows_with_body(t0, 160, 480), 0);
    EXPECT_GT(rows_with_body(t4, 320, 480), 1000);
    // Random places start 20 pixels in and 10 rows down.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_NE(t0.at(x, y), body) << x << "," << y;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 360; ++x) ASSERT_NE(t0.at(x, y), body) << x << "," << y;
    // The labels in white on the left of each band.
    int white_left = 0;
    for (int y = 20; y < 29; ++y)
        for (int x = 1; x < 33; ++x) white_left += t4.at(x, y) == e2e::dac_rgb(63, 63, 63);
    EXPECT_GT(white_left, 10);
}

TEST_F(Bmbench, ANameWithoutItsExtensionIsNotFoundSoTheFirstPbmOfTheFolderIsTaken) {
    put_bird("zeta.pbm");
    const uint8_t tiny[] = {1, 1, 5, 6, 7, 8};  // 4 x 1
    std::ofstream(dir_.path() / "alpha.pbm", std::ios::binary).write(reinterpret_cast<const char*>(tiny), sizeof tiny);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"zeta", "Bitmap size :  4x 1  with 0 ( 0%) transparent pixel."},
        {"zeta.pbm", "Bitmap size : 80x48"},
    };
    for (const auto& [arg, want] : cases) {
        const e2e::Outcome r = run({arg});
        ASSERT_EQ(r.exit_code, 0) << arg << r.err;
        EXPECT_NE(r.out.find(want), std::string::npos) << arg << "\n" << r.out;
    }
}

// A bitmap taller than a band leaves no room for random rows: every copy is
// drawn 10 rows into its band (and reaches into the next one).
TEST_F(Bmbench, ABitmapTallerThanABandIsDrawnAtTheBandsMarginEveryTime) {
    const int h = 200;
    std::string pbm = {char(1), char(h)};
    pbm += std::string(4 * h, char(0x1F));  // colour 31: red 0, green 50, blue 12
    std::ofstream(dir_.path() / "tall.pbm", std::ios::binary) << pbm;
    const e2e::Outcome r = run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Bitmap size :  4x200"), std::string::npos) << r.out;
    const e2e::Picture t0 = e2e::read_png(dir_.path() / "t0.png");
    ASSERT_TRUE(t0.loaded());
    const uint32_t colour = e2e::dac_rgb(0, 50, 12);
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 360; ++x)
            if (t0.at(x, y) == colour) {
                ++lit;
                ASSERT_TRUE(y >= 10 && y < 10 + h) << x << "," << y;
            }
    EXPECT_GT(lit, 100 * h);  // many copies side by side
}

TEST_F(Bmbench, TheResultsFileIsPrintedLineByLineAfterTheStatistics) {
    put_bird("bird.pbm");
    fs::copy_file(BIN / "Bitmap_D.dat", dir_.path() / "Bitmap_D.dat");
    const e2e::Outcome r = run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string want = "\nOther Results :                 PBM% (Bitmap per sek),   CBM% ,   VBM% ";
    for (const std::string& line : e2e::lines(e2e::read_file(BIN / "Bitmap_D.dat"))) want += "\n" + line;
    want += "\n";
    ASSERT_TRUE(r.out.ends_with(want)) << r.out;
    EXPECT_NE(r.out.find(" (100%)\n" + LABELS[1]), std::string::npos) << "the host times come after the statistics";
    EXPECT_NE(r.out.find("%)\n\nOther Results"), std::string::npos);

    // The table as the text screen shows it at the end, saved beside the
    // build for looking at.
    pc::inspect::reset_machine();
    x_text_mode();
    std::istringstream none;
    std::ostringstream ignored;
    pc::console_set_streams(&none, &ignored);
    for (const std::string& line : e2e::lines(r.out)) pc::console_write_line(pc::utf8_to_cp437(line));
    pc::console_set_streams(&std::cin, &std::cout);
    const fs::path shots = BIN / "../e2e_shots";
    fs::create_directories(shots);
    ASSERT_TRUE(pc::write_png((shots / "bmbench_table.png").string(), pc::inspect::frame()));
    const e2e::Picture table = e2e::read_png(shots / "bmbench_table.png");
    EXPECT_EQ(table.width, 720);
    EXPECT_EQ(table.height, 400);
    // Text mode cells are 9 x 16: the vertical rule after "PBM masked " in
    // row 2, column 11 is lit, the blank cell before it is not.
    auto lit = [&](int col, int row) {
        int n = 0;
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = col * 9; x < col * 9 + 9; ++x) n += table.at(x, y) != 0;
        return n;
    };
    EXPECT_GT(lit(11, 2), 8);
    EXPECT_EQ(lit(10, 2), 0);
}

}  // namespace
