// PicFiles: every format path of the load/save dialog against the files it
// writes and reads, pictures exchanged with an outside tool (ImageMagick),
// the nearest-colour remap of imported pictures, size limits of the store,
// and bad files that must leave the picture as it was.
#include "PicFiles.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "ColourMatch.h"
#include "PalFile.h"
#include "Planor.h"
#include "TaviKeys.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_Gif.h"
#include "X_Text.h"
#include "platform/observe.h"
#include "TaviState.h"
#include "editor_fixture.h"
#include "file_size_limit.h"

namespace {

using editor_test::Bytes;
using editor_test::EditorMachine;
using editor_test::pixel;
namespace fs = std::filesystem;

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
bool have_convert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }
bool run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

uint8_t pattern(int x, int y) { return uint8_t((x * 11 + y * 5) % 240 + 3); }

class PictureFiles : public EditorMachine {
protected:
    // The store as it is, to compare after a refused load.
    Bytes store() const { return EdBitmap; }
};

TEST_F(PictureFiles, PbmSavedAndLoadedBackIsIdentical) {
    paint(12, 7, pattern);
    FileName = "PIC.PBM";
    EXPECT_EQ(RunPicturePath(PicFormat::Pbm, false), "\"PIC.PBM\" saved.");
    ASSERT_EQ(fs::file_size("PIC.PBM"), 2u + 12 * 7);
    paint(40, 30, [](int, int) { return 99; });
    EXPECT_EQ(RunPicturePath(PicFormat::Pbm, true), "\"PIC.PBM\" loaded.");
    EXPECT_EQ(EdWidth(), 12);
    EXPECT_EQ(EdHeight(), 7);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 7; ++y) ASSERT_EQ(EdPixel(x, y), pattern(x, y)) << x << "," << y;
    EXPECT_EQ(EdPixel(20, 20), 0) << "a PBM load clears the store first";
}

TEST_F(PictureFiles, BmLoadedOverALargerPictureLeavesTheOldPixelsAround) {
    paint(40, 30, [](int, int) { return 7; });
    Bytes bm = {6, 3};
    for (int i = 0; i < 18; ++i) bm.push_back(uint8_t(20 + i));
    write_file("SMALL.BM", bm);
    FileName = "SMALL.BM";
    EXPECT_EQ(RunPicturePath(PicFormat::Bm, true), "\"SMALL.BM\" loaded.");
    EXPECT_EQ(EdWidth(), 8) << "the width is rounded up to a multiple of 4";
    EXPECT_EQ(EdHeight(), 3);
    EXPECT_EQ(EdPixel(5, 2), 20 + 17);
    EXPECT_EQ(EdPixel(6, 0), 7);
    EXPECT_EQ(EdPixel(20, 20), 7);
}

TEST_F(PictureFiles, RowsBeyondTheStoreAreDroppedNotWrittenIntoTheNextColumn) {
    paint(20, 20, [](int, int) { return 1; });
    Bytes bm = {4, 255};
    for (int y = 0; y < 255; ++y)
        for (int x = 0; x < 4; ++x) bm.push_back(uint8_t(x == 3 ? 50 : 9));
    write_file("TALL.BM", bm);
    FileName = "TALL.BM";
    RunPicturePath(PicFormat::Bm, true);
    EXPECT_EQ(EdHeight(), 251);
    EXPECT_EQ(EdPixel(3, 252), 50);
    EXPECT_EQ(EdPixel(4, 0), 1) << "row 253 of column 3 would land here";
    EXPECT_EQ(EdPixel(4, 1), 1);
}

TEST_F(PictureFiles, DamagedFilesLeaveThePictureAsItWas) {
    paint(16, 9, pattern);
    const Bytes before = store();
    struct Case {
        PicFormat format;
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {PicFormat::Pbm, "CUT.PBM", {3, 5, 1, 2, 3}, "\"CUT.PBM\" is not a valid PBM file."},
        {PicFormat::Pbm, "ONE.PBM", {7}, "\"ONE.PBM\" is not a valid PBM file."},
        {PicFormat::Bm, "CUT.BM", {10, 10, 1, 2, 3}, "\"CUT.BM\" is not a valid BM file."},
        {PicFormat::Gif, "BAD.GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, "Not a valid Gif-File or interrupted with ESC."},
        {PicFormat::Pcx, "BAD.PCX", Bytes(900, 0x33), "Invalid PCX-type (only 256-color-PCX)."},
    };
    for (const auto& c : cases) {
        write_file(c.name, c.bytes);
        FileName = c.name;
        EXPECT_EQ(RunPicturePath(c.format, true), c.message) << c.name;
        EXPECT_EQ(store(), before) << c.name;
    }
}

TEST_F(PictureFiles, TheDialogSaysWhenTheFileToLoadIsMissingOrEmpty) {
    paint(16, 9, pattern);
    const Bytes before = store();
    write_file("EMPTY.PBM", {});
    FileName = "ANY";
    // L, the PBM format, then the name typed over the proposed one.
    main_keys(std::string("LP") + char(KEY_BACKSPACE) + "nothere" + char(KEY_ENTER));
    main_keys(std::string("LP") + char(KEY_BACKSPACE) + "empty" + char(KEY_ENTER));
    EXPECT_EQ(store(), before);
    EXPECT_EQ(FileName, "ANY") << "a missing file is not taken as the name";
    // Esc in the format choice does nothing either.
    main_keys(std::string("L") + char(KEY_ESC));
    EXPECT_EQ(store(), before);
}

TEST_F(PictureFiles, SavingAsPbmAPictureNamedPcxWritesThePbmName) {
    paint(8, 2, pattern);
    FileName = "PIC.PCX";
    main_keys(std::string("SP") + char(KEY_ENTER));
    EXPECT_TRUE(fs::exists("PIC.PBM"));
    EXPECT_EQ(FileName, "PIC.PBM");
}

TEST_F(PictureFiles, AnEmptyWorkingAreaIsNotSaved) {
    paint(0, 5, pattern);
    FileName = "NONE.PCX";
    EXPECT_EQ(RunPicturePath(PicFormat::Pcx, false), "The working area is empty: nothing saved.");
    EXPECT_FALSE(fs::exists("NONE.PCX"));
}

TEST_F(PictureFiles, IbmSaveWritesARunLengthBitmapThatDrawsThePicture) {
    struct Size { int w, h; };
    for (const Size size : {Size{8, 5}, Size{32, 29}, Size{32, 32}}) {
        const int side = size.w;
        paint(side, size.h, [](int x, int y) { return x == y ? 0 : pattern(x, y); });
        FileName = "PIC.IBM";
        EXPECT_EQ(RunPicturePath(PicFormat::Ibm, false), "\"PIC.IBM\" saved.");
        const Bytes ibm = read_file("PIC.IBM");
        ASSERT_GT(ibm.size(), 2u);
        x_clear_vram();
        PutIBM(0, 0, ibm);
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < size.h; ++y)
                ASSERT_EQ(pixel(x, y), EdPixel(x, y)) << side << "x" << size.h << ": " << x << "," << y;
    }
}

// Scattered colour-0 pixels cut the rows into many runs: the IBM form of
// this 252 x 251 picture would need more than 64 KB.
TEST_F(PictureFiles, AnIbmThatDoesNotFitWritesNoFileAndDoesNotSaySaved) {
    paint(252, 251, [](int x, int y) { return (x * 7 + y * 3) % 5 == 0 ? 0 : pattern(x, y); });
    FileName = "A252.IBM";
    EXPECT_EQ(RunPicturePath(PicFormat::Ibm, false), "Too large for IBM: nothing saved.");
    EXPECT_FALSE(fs::exists("A252.IBM"));
}

// While the file is written and half a second after, the converted picture
// is on the screen at (260, 10); then the main screen is back.
TEST_F(PictureFiles, IbmSaveShowsTheConvertedPictureAndThenTheMainScreenAgain) {
    paint(40, 25, [](int x, int y) { return pattern(x, y); });
    auto corner = [] {
        std::vector<uint8_t> v;
        for (int y = 10; y < 35; ++y)
            for (int x = 260; x < 300; ++x) v.push_back(pixel(x, y));
        return v;
    };
    const std::vector<uint8_t> main_screen = corner();
    std::vector<uint8_t> meanwhile;
    const int look = pc::add_task(pc::now_ns() + 300'000'000, [&](int64_t) {
        meanwhile = corner();
        return INT64_MAX;  // once
    });
    FileName.clear();
    main_keys("SIpic" + std::string(1, char(KEY_ENTER)));
    pc::remove_task(look);
    ASSERT_EQ(meanwhile.size(), size_t(40 * 25));
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(meanwhile[size_t(y * 40 + x)], pattern(x, y)) << x << "," << y;
    EXPECT_EQ(corner(), main_screen);
    EXPECT_TRUE(editor_test::shows_message("\"PIC.IBM\" saved."));
}

// A save that cannot be written (a missing folder, a full disk) says why on
// the message line; the picture, the old file and nothing else stay, and
// the editor goes on: the next save works.
TEST_F(PictureFiles, ASaveThatCannotBeWrittenSaysWhyAndTheEditorGoesOn) {
    paint(252, 100, pattern);
    const Bytes before = store();
    const std::string FULL = "Not saved: write fault (File too large)";
    struct Case {
        const char* keys;  // format and name
        const char* old;   // a file the save would replace
        rlim_t limit;      // 0: no full disk
        std::string message;
    };
    for (const Case& c : {Case{"Pnodir\\pic", "", 0, "Not saved: path not found"},
                          Case{"Xnodir\\pic", "", 0, "Not saved: path not found"},
                          Case{"Inodir\\pic", "", 0, "Not saved: path not found"},
                          Case{"Pold", "OLD.PBM", 2048, FULL}, Case{"Xold", "OLD.PCX", 2048, FULL},
                          Case{"Iold", "OLD.IBM", 2048, FULL}}) {
        if (*c.old) std::ofstream(c.old) << "old";
        FileName.clear();
        {
            std::optional<FileSizeLimit> full;
            if (c.limit) full.emplace(c.limit);
            main_keys("S" + std::string(c.keys) + char(KEY_ENTER));
        }
        EXPECT_TRUE(editor_test::shows_message(c.message)) << c.keys;
        EXPECT_EQ(store(), before) << c.keys;
        if (*c.old) {
            EXPECT_EQ(fs::file_size(c.old), 3u) << c.keys;
        }
    }
    // No half-written file is left behind, and no folder was made.
    for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().stem(), "OLD") << e.path();
    FileName.clear();
    main_keys("SPpic" + std::string(1, char(KEY_ENTER)));
    EXPECT_TRUE(editor_test::shows_message("\"PIC.PBM\" saved."));
    EXPECT_GT(fs::file_size("PIC.PBM"), 252u * 100u);
}


// A save that fails on a full disk ends in the run-time error (IoError) and
// the file it would have replaced is still the old one.
TEST_F(PictureFiles, AFailedSaveKeepsTheOldFile) {
    paint(252, 100, pattern);
    const std::string old = "old picture";
    struct Case {
        PicFormat format;
        const char* name;
    };
    for (const Case c : {Case{PicFormat::Pbm, "OLD.PBM"}, Case{PicFormat::Pcx, "OLD.PCX"}, Case{PicFormat::Ibm, "OLD.IBM"}}) {
        std::ofstream(c.name, std::ios::binary) << old;
        FileName = c.name;
        {
            FileSizeLimit full(2048);
            EXPECT_THROW(RunPicturePath(c.format, false), pc::IoError) << c.name;
        }
        const Bytes kept = read_file(c.name);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), old) << c.name;
    }
    std::ofstream("OLD.PAL", std::ios::binary) << old;
    PalFileName = "OLD.PAL";
    {
        FileSizeLimit full(512);
        EXPECT_THROW(SavePalFile(EdPalette), pc::IoError);
    }
    const Bytes kept = read_file("OLD.PAL");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
}

// --- pictures exchanged with ImageMagick ---------------------------------------

TEST_F(PictureFiles, PcxSavedHereOpensElsewhereWithTheSamePixelsAndPalette) {
    if (!have_convert()) GTEST_SKIP() << "convert (ImageMagick) not installed";
    paint(20, 11, pattern);
    FileName = "OUT.PCX";
    RunPicturePath(PicFormat::Pcx, false);
    ASSERT_TRUE(run("convert OUT.PCX -depth 8 rgb:OUT.RGB"));
    const Bytes rgb = read_file("OUT.RGB");
    ASSERT_EQ(rgb.size(), 20u * 11 * 3);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 20; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(rgb[size_t(3 * (y * 20 + x) + k)], EdPalette[size_t(3 * pattern(x, y) + k)] * 4)
                    << x << "," << y;
}

// Pixel by pixel, the colour an outside decoder sees, matched the editor's way.
void expect_remapped(const Bytes& rgb, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = &rgb[size_t(3 * (y * w + x))];
            ASSERT_EQ(EdPixel(x, y), NearestColor(EdPalette, c[0] >> 2, c[1] >> 2, c[2] >> 2)) << x << "," << y;
        }
}

TEST_F(PictureFiles, GifAndPcxFromElsewhereLoadWithTheNearestColours) {
    if (!have_convert()) GTEST_SKIP() << "convert (ImageMagick) not installed";
    ASSERT_TRUE(run("convert -size 45x30 plasma:fractal -seed 3 -colors 200 -type Palette IN.PNG"));
    ASSERT_TRUE(run("convert IN.PNG IN.GIF && convert IN.PNG -type Palette IN.PCX"));
    ASSERT_TRUE(run("convert IN.GIF -depth 8 rgb:GIF.RGB && convert IN.PCX -depth 8 rgb:PCX.RGB"));
    FileName = "IN.GIF";
    EXPECT_EQ(RunPicturePath(PicFormat::Gif, true), "\"IN.GIF\" loaded.");
    EXPECT_EQ(EdWidth(), 48);
    EXPECT_EQ(EdHeight(), 30);
    expect_remapped(read_file("GIF.RGB"), 45, 30);
    EXPECT_EQ(EdPixel(46, 3), 0) << "the added columns are 0";
    FileName = "IN.PCX";
    EXPECT_EQ(RunPicturePath(PicFormat::Pcx, true), "\"IN.PCX\" loaded.");
    expect_remapped(read_file("PCX.RGB"), 45, 30);
}

// The screen's video memory, all four planes.
Bytes video_memory() {
    constexpr int PLANES = 4;
    constexpr uint32_t OFFSETS = 0x10000;
    Bytes v;
    v.reserve(PLANES * OFFSETS);
    for (int p = 0; p < PLANES; ++p)
        for (uint32_t o = 0; o < OFFSETS; ++o) v.push_back(pc::inspect::plane_byte(p, uint16_t(o)));
    return v;
}

// Row pieces of random lengths, some past the picture's right edge or below
// its last row, some crossing x = 65535: the row procedure leaves WorkA and
// the line counter on the screen as the pixel procedure does pixel by pixel.
TEST_F(PictureFiles, GifRowStoresAndCountsLinesAsGifPixelDoes) {
    struct Piece { uint16_t x, y; Bytes px; };
    std::srand(12);
    std::vector<Piece> pieces;
    for (int i = 0; i < 300; ++i) {
        Piece p{uint16_t(std::rand() % 300), uint16_t(std::rand() % 260), Bytes(size_t(1 + std::rand() % 120))};
        if (i % 10 == 0) p.x = uint16_t(0xFFFF - std::rand() % 40);
        for (auto& c : p.px) c = uint8_t(std::rand());
        pieces.push_back(p);
    }
    auto run_with = [&](bool rows) {
        std::fill(WorkA.begin(), WorkA.end(), uint8_t(0));
        for (const Piece& p : pieces) {
            if (rows) GifRow(p.x, p.y, p.px.data(), p.px.size());
            else
                for (size_t k = 0; k < p.px.size(); ++k) GifPixel(uint16_t(p.x + k), p.y, p.px[k]);
        }
        ShowDueGifLine();
        return std::make_pair(WorkA, video_memory());
    };
    const auto by_pixel = run_with(false);
    const auto by_row = run_with(true);
    EXPECT_TRUE(by_row.first == by_pixel.first) << "WorkA differs";
    EXPECT_TRUE(by_row.second == by_pixel.second) << "the screen (line counter) differs";
}

// A host that keeps the part of each presented frame where the line counter stands.
class CounterFrames : public pc::HeadlessHost {
public:
    bool wants_frame() override { return true; }
    void present(const pc::Frame& f) override {
        Bytes part;
        for (int y = COUNTER_Y; y < COUNTER_Y + COUNTER_H; ++y)
            part.insert(part.end(), f.index.begin() + (y * f.width + COUNTER_X),
                        f.index.begin() + (y * f.width + COUNTER_X + COUNTER_W));
        shown.push_back({part, last_line});
    }
    // The counter's box in mode 0: right of "Loading Gif  line :", one text line up from the bottom.
    static inline int COUNTER_X = 0, COUNTER_Y = 0, COUNTER_H = 0;
    static constexpr int COUNTER_W = 41;
    int last_line = -1;  // the line of the last piece handed over before the frame
    std::vector<std::pair<Bytes, int>> shown;
};

class GifCounterFrames : public PictureFiles {
protected:
    std::unique_ptr<pc::HeadlessHost> make_host() const override { return std::make_unique<CounterFrames>(); }
    CounterFrames& frames() { return *static_cast<CounterFrames*>(host_); }
};

// The counter is drawn only near a retrace, yet every presented frame shows
// the line of the last piece before it, and the last line is shown at the end.
TEST_F(GifCounterFrames, EveryRetraceShowsTheLastLineAndTheLoadEndsOnIt) {
    CounterFrames::COUNTER_X = TextWidth("Loading Gif  line :") + 3;
    CounterFrames::COUNTER_Y = GetMaxY - LineHeight() - 3;
    CounterFrames::COUNTER_H = LineHeight() + 1;
    constexpr int LINES = 1200;
    constexpr int64_t PIECE_NS = 50'000;  // a piece and a key check, as the decoder spends them
    const Bytes row(10, 5);
    // Whatever line an earlier load ended on, the counter stands at line 1 now.
    for (uint16_t y : {0, 1}) GifRow(0, y, row.data(), row.size());
    ShowDueGifLine();
    frames().shown.clear();
    for (int y = 2; y < LINES; ++y) {
        GifRow(0, uint16_t(y), row.data(), row.size());
        frames().last_line = y;
        pc::poll(PIECE_NS);
    }
    ShowDueGifLine();
    frames().last_line = LINES - 1;
    // What the counter looks like drawn in full for a line, from a frame of the screen.
    auto drawn = [&](int line) {
        const int x0 = CounterFrames::COUNTER_X, y0 = CounterFrames::COUNTER_Y;
        box(Word(x0), Word(y0), Word(x0 + 40), Word(y0 + LineHeight()), 0);
        OutText(int16_t(x0), int16_t(y0), Gray4, IntStr(line));
        frames().present(pc::inspect::frame());
        const Bytes part = frames().shown.back().first;
        frames().shown.pop_back();
        return part;
    };
    // The screen after the load, before anything else is drawn over it.
    frames().present(pc::inspect::frame());
    const auto shown = frames().shown;
    ASSERT_GE(shown.size(), 3u) << "the run spans several retraces";
    EXPECT_EQ(shown.back().second, LINES - 1);
    for (const auto& [part, line] : shown) EXPECT_TRUE(part == drawn(line)) << "a frame after line " << line;
}

// The editor hands the decoder its row procedure for its own load only.
TEST_F(PictureFiles, GifLoadLeavesNoRowProcedureBehind) {
    if (!have_convert()) GTEST_SKIP() << "convert (ImageMagick) not installed";
    ASSERT_TRUE(run("convert -size 20x10 plasma:fractal -seed 4 -colors 50 IN.GIF"));
    FileName = "IN.GIF";
    EXPECT_EQ(RunPicturePath(PicFormat::Gif, true), "\"IN.GIF\" loaded.");
    EXPECT_FALSE(GifRowProc);
}

TEST_F(PictureFiles, A320By200PcxGivesA252By200WorkingArea) {
    if (!have_convert()) GTEST_SKIP() << "convert (ImageMagick) not installed";
    ASSERT_TRUE(run("convert -size 320x200 gradient:red-yellow -colors 64 -type Palette BIG.PCX"));
    FileName = "BIG.PCX";
    EXPECT_EQ(RunPicturePath(PicFormat::Pcx, true), "\"BIG.PCX\" loaded.");
    EXPECT_EQ(EdWidth(), 252);
    EXPECT_EQ(EdHeight(), 200);
    EXPECT_NE(EdPixel(250, 5), 0) << "251 columns are decoded";
    for (int y = 0; y < 200; ++y) ASSERT_EQ(EdPixel(251, y), 0) << y;
}

}  // namespace
