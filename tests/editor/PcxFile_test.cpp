// PcxFile: the bytes the writer puts in the file (runs, header, palette),
// the reader's size limits and stride, its refusals of files without a
// 256-colour palette, bad files that must neither crash nor loop, and
// pictures exchanged with two outside encoders and an outside decoder.
#include "PcxFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "X_FileIO.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Palette = std::array<uint8_t, PCX_PALETTE_BYTES>;

constexpr size_t HEADER = 128;
constexpr size_t TAIL = 769;  // marker and palette
// Fills destinations before a read; where it is still found afterwards, the reader has not
// written.
constexpr uint8_t GUARD = 0xEE;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index or slice.
Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates, so a loop can write case after case under one name.
void write_file(const fs::path& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

fs::path fixture(const std::string& name) {
    return fs::path(PLANOR_SOURCE_DIR) / "tests/fixtures" / name;
}

// Low byte first; the shift binds tighter than the or.
uint16_t word_at(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Overwrites two bytes in place, low byte first; b must already reach at + 1.
void put_word(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A 6-bit palette in which every entry differs from every other.
Palette test_palette() {
    Palette p{};
    for (size_t i = 0; i < 256; ++i) {
        p[3 * i] = uint8_t(i & 63);
        // Red repeats every 64 entries, so the upper two bits of i put green in one of four ranges
        // of 16. Entry 70 is (6, 16 + 6 = 22, 57), while entry 6 is (6, 6, 57).
        p[3 * i + 1] = uint8_t((i >> 6) * 16 + (i & 15));
        p[3 * i + 2] = uint8_t(63 - (i & 63));
    }
    return p;
}

// A PCX built by hand: header fields as given, the data bytes, then the
// marker and the palette (8-bit values) unless tail is false.
struct HandPcx {
    uint8_t maker = 10, version = 5;
    // The maxima are inclusive, so the defaults describe a picture of one pixel.
    uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0, bytes_per_line = 0;
    Bytes data;
    bool tail = true;
    // Nothing is checked against anything else: header fields may contradict the data, which is
    // how the tests make files that lie.
    Bytes bytes() const {
        Bytes b(HEADER, 0);
        b[0] = maker;
        b[1] = version;
        b[2] = 1;
        b[3] = 8;
        put_word(b, 4, xmin);
        put_word(b, 6, ymin);
        put_word(b, 8, xmax);
        put_word(b, 10, ymax);
        b[65] = 1;
        put_word(b, 66, bytes_per_line);
        b.insert(b.end(), data.begin(), data.end());
        if (tail) {
            b.push_back(0x0C);
            // The added 1 sets a low bit that a shift down to 6 bits must drop. The values wrap at
            // 8 bits: i = 64 gives 257, stored as 1.
            for (size_t i = 0; i < PCX_PALETTE_BYTES; ++i) b.push_back(uint8_t(i * 4 + 1));
        }
        return b;
    }
};

// Gives each test an empty directory of its own as the current one, because the PCX calls here are
// made with bare file names.
class PcxFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes running at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("planor_pcx_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The global callback may hold a lambda that refers to locals of the finished test, so it
        // must not outlive that test.
        PCXPixel = nullptr;
        // The old directory has to be current again before dir_ is removed; otherwise the process
        // would stand in a deleted directory and the next SetUp could not read its path.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Writes rows (all of one length) at (10, 10) and returns the file.
    Bytes write_rows(const std::vector<Bytes>& rows, const Palette& pal = test_palette()) {
        // Screen position (10, 10) is rows[0][0]. at() throws if the writer asks for a pixel
        // outside the rectangle.
        PCXPixel = [&rows](int x, int y) { return rows.at(size_t(y - 10)).at(size_t(x - 10)); };
        // The corners are inclusive: a row of 3 pixels runs from x = 10 to 3 + 9 = 12. The first
        // row alone sets the width.
        WritePCX(10, 10, uint16_t(rows[0].size() + 9), uint16_t(rows.size() + 9), "PIC", pal);
        return read_file("PIC.PCX");
    }
    fs::path dir_, old_;
};

// ---------------------------------------------------------------- writer

struct RunCase {
    const char* what;
    Bytes row;
    Bytes coded;
};

// The parentheses matter: Bytes{n, v} would be a list of two elements.
Bytes repeat(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PcxFiles, WritePcxCodesEachRowAsTheRunTableSays) {
    // A count byte is C0h plus the length, at most 63, followed by the value. 100 equal pixels
    // split into 63 (FFh) and 37 (C0h + 25h = E5h). A lone pixel stands bare up to 63 and takes
    // the count C1h from 64 on. The one pixel left over from a split is counted when it ends the
    // row (64 equal) but bare when another colour follows (127 equal).
    const RunCase cases[] = {
        {"lone last pixel above 63", {10, 200}, {0x0A, 0xC1, 0xC8}},
        {"single pixel of 50", {50}, {0x32}},
        {"single pixel of 200", {200}, {0xC1, 0xC8}},
        {"three of 5", {5, 5, 5}, {0xC3, 0x05}},
        {"three of 5 then a lone 7", {5, 5, 5, 7}, {0xC3, 0x05, 0x07}},
        {"two of 1 at the end", {1, 1}, {0xC2, 0x01}},
        {"63 bare, 64 counted", {63, 64}, {0x3F, 0xC1, 0x40}},
        {"lone 200 inside the row", {200, 7, 7}, {0xC1, 0xC8, 0xC2, 0x07}},
        {"lone C0h", {0xC0}, {0xC1, 0xC0}},
        {"63 equal", repeat(63, 9), {0xFF, 0x09}},
        {"64 equal", repeat(64, 9), {0xFF, 0x09, 0xC1, 0x09}},
        {"100 equal", repeat(100, 9), {0xFF, 0x09, 0xE5, 0x09}},
        {"127 equal then another", cat(repeat(127, 3), {4}), {0xFF, 0x03, 0xFF, 0x03, 0x03, 0x04}},
    };
    for (const RunCase& k : cases) {
        SCOPED_TRACE(k.what);
        const Bytes file = write_rows({k.row});
        // The exact size comes first: the slice below is only valid when header and tail are both
        // there.
        ASSERT_EQ(file.size(), HEADER + k.coded.size() + TAIL);
        EXPECT_EQ(Bytes(file.begin() + HEADER, file.end() - TAIL), k.coded);
    }
}

TEST_F(PcxFiles, WritePcxStartsEveryRowAfresh) {
    // Equal pixels across a row boundary are not one run.
    const Bytes file = write_rows({{7, 7, 7}, {7, 7, 7}, {7, 8, 8}});
    // Coded across rows, the seven 7s would be a single C7 07. Instead there are two runs of three
    // and a bare 7 that opens the last row.
    EXPECT_EQ(Bytes(file.begin() + HEADER, file.end() - TAIL),
              (Bytes{0xC3, 0x07, 0xC3, 0x07, 0x07, 0xC2, 0x08}));
}

TEST_F(PcxFiles, WritePcxHeaderHoldsTheFieldsOfAVersion5Picture) {
    // 13 columns by 7 rows, drawn at (10, 10).
    const Bytes file = write_rows(std::vector<Bytes>(7, repeat(13, 1)));
    ASSERT_GE(file.size(), HEADER);
    Bytes expect(HEADER, 0);
    expect[0] = 10;
    expect[1] = 5;
    expect[2] = 1;  // run-length coded, as outside readers need to be told
    expect[3] = 8;
    // The maxima are counted from 0, not from the screen position: 13 - 1 = 12 and 7 - 1 = 6. The
    // minima at bytes 4 to 7 stay 0.
    put_word(expect, 8, 12);
    put_word(expect, 10, 6);
    put_word(expect, 12, 12);
    put_word(expect, 14, 6);
    std::fill(expect.begin() + 16, expect.begin() + 64, 0xFF);
    expect[64] = 0xD6;
    expect[65] = 1;
    put_word(expect, 66, 13);  // odd: not rounded up
    put_word(expect, 68, 1);
    std::fill(expect.begin() + 70, expect.end(), 0xAA);
    // The whole header is compared, so a stray value in a byte not set above fails too.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + HEADER), expect);
}

TEST_F(PcxFiles, WritePcxEndsWithTheMarkerAndThePaletteTimesFour) {
    Palette pal = test_palette();
    pal[0] = 63;
    // 64 * 4 = 256, which is 0 in a byte, while the 63 in entry 0 gives 252, the highest value a
    // 6-bit colour can reach.
    pal[767] = 64;  // out of the 6-bit range: wraps in the file
    const Palette before = pal;
    const Bytes file = write_rows({{1}}, pal);
    // One pixel of colour 1 is coded as one bare byte.
    ASSERT_EQ(file.size(), HEADER + 1 + TAIL);
    EXPECT_EQ(file[file.size() - TAIL], 0x0C);
    for (size_t i = 0; i < PCX_PALETTE_BYTES; ++i)
        ASSERT_EQ(file[file.size() - PCX_PALETTE_BYTES + i], uint8_t(pal[i] * 4)) << i;
    EXPECT_EQ(file[file.size() - PCX_PALETTE_BYTES], 252);
    EXPECT_EQ(file.back(), 0);
    // The scaling by four must happen in the file only, not in the caller's palette.
    EXPECT_EQ(pal, before);
}

TEST_F(PcxFiles, WritePcxGivesTheNameTheExtensionPcxInUpperCase) {
    PCXPixel = [](int, int) { return uint8_t(3); };
    const Palette pal = test_palette();
    const std::pair<const char*, const char*> names[] = {
        {"shot", "SHOT.PCX"}, {"pic.bmp", "PIC.PCX"}, {"Art.pcx", "ART.PCX"}};
    for (const auto& [given, made] : names) {
        SCOPED_TRACE(given);
        WritePCX(0, 0, 1, 1, given, pal);
        EXPECT_TRUE(fs::exists(dir_ / made));
    }
    // Exactly three files: nothing may be left under the name as given or under a temporary one.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 3u);
}

TEST_F(PcxFiles, WritePcxSwapsReversedCornersAndVisitsRowsInOrder) {
    std::vector<std::pair<int, int>> visited;
    PCXPixel = [&visited](int x, int y) {
        visited.emplace_back(x, y);
        // Differs for all six pixels, from 10 * 16 + 20 = 180 up, so a pixel in the wrong place
        // changes the file as well as the visiting order.
        return uint8_t(x * 16 + y);
    };
    const Palette pal = test_palette();
    // Both axes are reversed. The expected list has each pixel asked for once, left to right,
    // upper row first.
    WritePCX(12, 21, 10, 20, "A", pal);
    const std::vector<std::pair<int, int>> expect = {{10, 20}, {11, 20}, {12, 20},
                                                     {10, 21}, {11, 21}, {12, 21}};
    EXPECT_EQ(visited, expect);
    const Bytes a = read_file("A.PCX");
    ASSERT_GE(a.size(), HEADER);
    // Last column and row after the swap: 12 - 10 = 2 and 21 - 20 = 1.
    EXPECT_EQ(word_at(a, 8), 2);
    EXPECT_EQ(word_at(a, 10), 1);
    visited.clear();
    WritePCX(10, 20, 12, 21, "B", pal);
    EXPECT_EQ(visited, expect);
    EXPECT_EQ(read_file("B.PCX"), a);
}

// Write system calls this process has made so far (Linux's per-process I/O
// counters).
long write_calls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscw:") return value;
    return -1;
}

TEST_F(PcxFiles, WritePcxWritesTheFileWithAHandfulOfCalls) {
    ASSERT_GE(write_calls(), 0) << "no /proc/self/io";
    // Every pixel differs from its neighbour: 63,252 runs in 252 x 251.
    PCXPixel = [](int x, int y) { return uint8_t((x + y) % 2 ? 70 : 7); };
    const long before = write_calls();
    WritePCX(0, 0, 251, 250, "BIG", test_palette());
    const long calls = write_calls() - before;
    EXPECT_LE(calls, 4);
    // 7 is written bare, 70 as C1h, 46h: three bytes for each two pixels.
    EXPECT_EQ(read_file("BIG.PCX").size(), HEADER + 252 * 251 / 2 * 3 + TAIL);
}

TEST_F(PcxFiles, WritePcxFailingToCreateTheFileThrowsIoError) {
    PCXPixel = [](int, int) { return uint8_t(0); };
    // The test's directory holds no NODIR, so the file cannot be created there.
    EXPECT_THROW(WritePCX(0, 0, 1, 1, "NODIR\\PIC", test_palette()), pc::IoError);
}

// ---------------------------------------------------------------- reader

TEST_F(PcxFiles, ReadPcxReadsBackWhatWritePcxWrote) {
    const Palette pal = test_palette();
    // Below x = 40 the colour changes every nine pixels, which gives runs; from there on
    // neighbours differ by 37, which gives lone pixels below and above 63.
    auto pixel = [](int x, int y) { return uint8_t(x < 40 ? (x / 9) * 60 : x * 37 + y * 11); };
    PCXPixel = pixel;
    WritePCX(0, 0, 99, 6, "ROUND", pal);

    Palette got{};
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(CheckPCX("ROUND.PCX", got, w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 7);
    // Times four on writing and a shift by two on reading cancel out for values up to 63.
    EXPECT_EQ(got, pal);

    // Rows are 120 bytes apart but only 100 are picture, so the 20 after each row must still hold
    // the guard.
    Bytes dest(7 * 120, GUARD);
    // Cleared so that the next comparison shows what ReadPCX itself delivers, not what CheckPCX
    // left there.
    got.fill(0);
    // The lower-case name must find ROUND.PCX.
    ASSERT_TRUE(ReadPCX("round.pcx", dest, 120, 251, 251, got, w, h));
    EXPECT_EQ(got, pal);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(dest[size_t(y * 120 + x)], x < 100 ? pixel(x, y) : GUARD) << x << "," << y;
}

TEST_F(PcxFiles, ReadPcxCutsA320By200PictureTo251ColumnsInRowsOf252) {
    auto pixel = [](int x, int y) { return uint8_t((x * 7 + y * 3) ^ (x >> 5)); };
    PCXPixel = pixel;
    WritePCX(0, 0, 319, 199, "BIG", test_palette());
    Palette pal{};
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(CheckPCX("BIG.PCX", pal, w, h));
    EXPECT_EQ(w, 320);  // the check does not cut
    EXPECT_EQ(h, 200);

    constexpr size_t STRIDE = 252;
    Bytes work(STRIDE * 251, GUARD);
    // The size limit and the row distance are separate arguments: the width comes back as 251, yet
    // each row is filled to the full stride of 252.
    ASSERT_TRUE(ReadPCX("BIG.PCX", work, STRIDE, 251, 251, pal, w, h));
    EXPECT_EQ(w, 251);
    EXPECT_EQ(h, 200);
    // Each row keeps its first 252 pixels; rows 200 on are not touched.
    for (size_t y = 0; y < 251; ++y)
        for (size_t x = 0; x < STRIDE; ++x)
            ASSERT_EQ(work[y * STRIDE + x], y < 200 ? pixel(int(x), int(y)) : GUARD)
                << x << "," << y;
}

TEST_F(PcxFiles, ReadPcxCutsTheHeightAndDropsRunsBeyondTheStride) {
    // 5 x 3, 6 bytes per line; row 1 ends in a run that overshoots the line
    // (C4h over the last two positions), and the next row starts after it.
    HandPcx p;
    p.xmax = 4;
    p.ymax = 2;
    p.bytes_per_line = 6;
    // With a stride of 4, row 0 keeps 1 2 3 4 and drops 5 and 6. In row 1 the run of four 8s
    // covers positions 2 to 5, and only two of them fit. Row 2, the 9s, lies beyond the height
    // limit of 2.
    p.data = {1, 2, 3, 4, 5, 6, 0xC2, 7, 0xC4, 8, 9, 9, 9, 9, 9, 9};
    write_file("HAND.PCX", p.bytes());
    // Three guard bytes follow the two rows of 4, to catch a write of dropped pixels past the end.
    Bytes dest(2 * 4 + 3, GUARD);
    Palette pal{};
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(ReadPCX("HAND.PCX", dest, 4, 3, 2, pal, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(dest, (Bytes{1, 2, 3, 4, 7, 7, 8, 8, GUARD, GUARD, GUARD}));
    for (size_t i = 0; i < PCX_PALETTE_BYTES; ++i) ASSERT_EQ(pal[i], uint8_t(i * 4 + 1) >> 2) << i;
}

TEST_F(PcxFiles, ReadPcxIgnoresAnEmptyRunCount) {
    HandPcx p;
    p.xmax = 1;
    p.bytes_per_line = 2;
    // C0h is a run of length 0: it takes its value byte (55h, 66h) with it and writes nothing,
    // leaving 21h and 22h as the two pixels.
    p.data = {0xC0, 0x55, 0x21, 0xC0, 0x66, 0x22};
    write_file("ZERO.PCX", p.bytes());
    Bytes dest(2, GUARD);
    Palette pal{};
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(ReadPCX("ZERO.PCX", dest, 2, 251, 251, pal, w, h));
    EXPECT_EQ(dest, (Bytes{0x21, 0x22}));
}

// Whether both CheckPCX and ReadPCX accept the file, and they agree.
bool accepted(const std::string& name) {
    Palette pal{};
    uint16_t cw = 0, ch = 0, rw = 0, rh = 0;
    Bytes dest(252 * 251, GUARD);
    const bool check = CheckPCX(name, pal, cw, ch);
    const bool read = ReadPCX(name, dest, 252, 251, 251, pal, rw, rh);
    // A disagreement fails the calling test. Files with a good palette but bad rows do disagree,
    // so the test of bad files calls the two functions itself.
    EXPECT_EQ(check, read) << name;
    return check && read;
}

TEST_F(PcxFiles, PaletteMarkerDecidesOverTheVersionField) {
    HandPcx p;
    p.xmax = 3;
    p.bytes_per_line = 4;
    p.data = {1, 2, 3, 4};
    // The header test refuses only when maker and version are both wrong; one matching field is
    // enough. After that the marker byte decides.
    struct Case {
        const char* what;
        uint8_t maker, version;
        bool tail;
        uint8_t marker;
        bool ok;
    } cases[] = {
        {"version 5 with its palette", 10, 5, true, 0x0C, true},
        {"version 5, byte at size - 769 not 0Ch", 10, 5, true, 0x0B, false},
        {"version 3 passes the header test, ends in a palette", 10, 3, true, 0x0C, true},
        {"version 3 without a palette", 10, 3, false, 0, false},
        {"right version, wrong maker", 0, 5, true, 0x0C, true},
        {"neither maker nor version", 0, 3, true, 0x0C, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        p.maker = k.maker;
        p.version = k.version;
        p.tail = k.tail;
        Bytes b = p.bytes();
        // Counted from the end, this is the byte just before the palette, where bytes() put 0Ch.
        if (k.tail)
            b[b.size() - TAIL] = k.marker;
        else
            b.resize(900, 0x11);  // long enough for the marker test to look
        write_file("T.PCX", b);
        EXPECT_EQ(accepted("T.PCX"), k.ok);
    }
}

int open_descriptors() {
    // The descriptor that the iteration itself holds is counted too. It is there in both counts
    // being compared, so it cancels out.
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Files that are cut short, empty or lie in their header are refused: no
// exception, no endless loop, no write beyond the rows asked for, and no file
// left open. The check looks at the header and the palette only, so a file
// whose rows are bad passes it and only the read refuses it.
TEST_F(PcxFiles, BadFilesAreRefusedWithoutReadingPastTheirEnd) {
    HandPcx good;
    good.xmax = 9;
    good.ymax = 9;
    good.bytes_per_line = 10;
    good.data = Bytes(100, 3);
    // 128 + 100 + 769 = 997 bytes; the cut files below are prefixes of this one.
    const Bytes whole = good.bytes();

    HandPcx rows_short =
        good;  // 250 rows promised, 30 bytes given: the rows run into the palette and the end
    rows_short.xmax = rows_short.ymax = 249;
    rows_short.bytes_per_line = 250;
    rows_short.data.resize(30);
    HandPcx huge_line = good;
    // Ten lines of 65535 bytes: even with every remaining byte read as part of a run, the file
    // cannot fill the first line.
    huge_line.bytes_per_line = 0xFFFF;
    HandPcx wrapped = good;  // maxima below the minima: the sizes wrap to 65534, cut to 251
    wrapped.xmin = 5;
    wrapped.xmax = 2;
    wrapped.ymin = 3;
    wrapped.ymax = 0;

    // check is what CheckPCX must answer; ReadPCX must refuse every case. In the 769-byte prefix
    // the marker's place falls on byte 0, which holds the maker 0Ah.
    const struct Case {
        const char* what;
        Bytes file;
        bool check;
    } cases[] = {
        {"empty", {}, false},
        {"one byte short of a header", Bytes(whole.begin(), whole.begin() + 127), false},
        {"header only", Bytes(whole.begin(), whole.begin() + 128), false},
        {"header and data, palette cut off", Bytes(whole.begin(), whole.begin() + 228), false},
        {"769 bytes", Bytes(whole.begin(), whole.begin() + 769), false},
        {"rows cut short", rows_short.bytes(), true},
        {"65535 bytes per line", huge_line.bytes(), true},
        {"sizes that wrap", wrapped.bytes(), true},
    };
    // Taken before the loop and compared after it, so a file left open by any case shows up.
    const int fds = open_descriptors();
    constexpr size_t STRIDE = 252, ROWS = 251;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_file("BAD.PCX", k.file);
        Palette pal{};
        uint16_t w = 0, h = 0;
        // Both start at the wrong answer, so a call that throws before assigning also fails the
        // checks on its result.
        bool checked = !k.check, read = true;
        EXPECT_NO_THROW(checked = CheckPCX("BAD.PCX", pal, w, h));
        EXPECT_EQ(checked, k.check);
        // 64 bytes more than the span handed to the reader. What a refused read leaves inside the
        // span is not checked, only that these bytes stay untouched.
        Bytes dest(STRIDE * ROWS + 64, GUARD);
        EXPECT_NO_THROW(read = ReadPCX("BAD.PCX", std::span(dest).first(STRIDE * ROWS), STRIDE, 251,
                                       251, pal, w, h));
        EXPECT_FALSE(read);
        EXPECT_EQ(Bytes(dest.end() - 64, dest.end()), Bytes(64, GUARD));
    }
    EXPECT_FALSE(accepted("MISSING.PCX"));
    EXPECT_EQ(open_descriptors(), fds);
}

TEST_F(PcxFiles, ReadPcxRefusesADestinationTooSmallForTheRows) {
    PCXPixel = [](int x, int) { return uint8_t(x); };
    WritePCX(0, 0, 9, 9, "TEN", test_palette());
    Palette pal{};
    uint16_t w = 0, h = 0;
    // Ten rows of 16 need 160 bytes. With 159 the pixels themselves would fit (9 * 16 + 10 = 154),
    // but full rows are required, and the refusal must come before the first write.
    Bytes dest(10 * 16 - 1, GUARD);
    EXPECT_FALSE(ReadPCX("TEN.PCX", dest, 16, 251, 251, pal, w, h));
    EXPECT_EQ(dest, Bytes(10 * 16 - 1, GUARD));
    // One byte more is enough; resize fills only the new byte.
    dest.resize(10 * 16, GUARD);
    EXPECT_TRUE(ReadPCX("TEN.PCX", dest, 16, 251, 251, pal, w, h));
}

TEST_F(PcxFiles, ReaderOpensTheDiskFileNotTheMasterFileEntry) {
    PCXPixel = [](int, int) { return uint8_t(1); };
    WritePCX(0, 0, 3, 3, "INSIDE", test_palette());
    InitMaster();
    ASSERT_TRUE(AddMasterFile("INSIDE.PCX"));
    WriteMasterFile("M.DAT");
    DoneMaster();
    // With the disk file gone, the name exists only as an entry in M.DAT.
    fs::remove("INSIDE.PCX");
    ASSERT_TRUE(OpenMasterFile("M.DAT"));
    // Shows that the entry can be found through the open master file, so the refusal that follows
    // comes from where the reader looks, not from a missing entry.
    EXPECT_GT(GetFileSize("INSIDE.PCX"), 0);
    EXPECT_FALSE(accepted("INSIDE.PCX"));
    CloseMasterFile();
}

// ---------------------------------------------------------------- interoperation

// Pictures from two outside encoders decode to the colours the outside
// reader showed for them.
TEST(PcxInteroperation, ReadPcxDecodesPicturesOfOutsideEncoders) {
    for (const char* base : {"pcx_im101x13", "pcx_netpbm37x5"}) {
        SCOPED_TRACE(base);
        const std::string name = fixture(std::string(base) + ".pcx").string();
        const Bytes file = read_file(name);
        const Bytes rgb = read_file(fixture(std::string(base) + ".rgb"));
        // Without this the pointer to the last 768 bytes could lie before the start of the data.
        ASSERT_GT(file.size(), PCX_PALETTE_BYTES);
        Palette pal{};
        uint16_t w = 0, h = 0;
        Bytes work(252 * 251, GUARD);
        ASSERT_TRUE(ReadPCX(name, work, 252, 251, 251, pal, w, h));
        // The .rgb file is bare triples without padding, so its size confirms width and height.
        ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
        const uint8_t* raw = file.data() + file.size() - PCX_PALETTE_BYTES;
        for (size_t i = 0; i < PCX_PALETTE_BYTES; ++i) ASSERT_EQ(pal[i], raw[i] >> 2) << i;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                // Rows in work are 252 apart, those in rgb only w. The colour is looked up in the
                // file's 8-bit palette because pal has lost the low two bits that rgb still has.
                const uint8_t c = work[y * 252 + x];
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_EQ(raw[3 * c + k], rgb[3 * (y * w + x) + k]) << x << "," << y;
            }
    }
}

// Asks the shell only whether the command exists; nothing is converted.
bool have_convert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// An outside decoder shows what we wrote: every pixel's colour through the
// palette (the file's 8-bit values are the 6-bit ones times four).
TEST_F(PcxFiles, OutsideDecoderReadsWhatWritePcxWrote) {
    // Without the program the test is skipped, not failed.
    if (!have_convert()) GTEST_SKIP() << "convert (ImageMagick) not installed";
    const Palette pal = test_palette();
    struct Size {
        int w, h;
    };
    // Only the width of 130 gets past x = 70 into the second half of the pattern. The single pixel
    // is (0 + 2) * 63 = 126, which has to be written with a count.
    for (const Size s : {Size{37, 9}, Size{1, 1}, Size{130, 3}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // Long runs, lone pixels above 63, and values that look like counts.
        auto pixel = [](int x, int y) {
            return uint8_t(x < 70 ? (x / 20 + y) * 63 : (x % 3 ? 0xC0 + x + y : x * 5));
        };
        PCXPixel = pixel;
        // The picture starts at (5, 2), so the comparison below must add the same offsets when it
        // asks pixel().
        WritePCX(uint16_t(5), uint16_t(2), uint16_t(5 + s.w - 1), uint16_t(2 + s.h - 1), "OUT",
                 pal);
        // The output is raw, three bytes per pixel and no header. The program's messages go to a
        // file that is printed if it fails.
        ASSERT_EQ(std::system("convert OUT.PCX -depth 8 rgb:OUT.RGB 2>CONVERT.ERR"), 0)
            << std::string(std::istreambuf_iterator<char>(std::ifstream("CONVERT.ERR").rdbuf()),
                           {});
        const Bytes rgb = read_file("OUT.RGB");
        ASSERT_EQ(rgb.size(), size_t(s.w * s.h * 3));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                // The index comes from the pattern and the colour from pal, so wrong pixels and a
                // wrong palette in the file both show up here.
                const uint8_t c = pixel(5 + x, 2 + y);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(rgb[size_t(3 * (y * s.w + x) + k)], uint8_t(pal[3 * c + k] * 4))
                        << x << "," << y;
            }
    }
}

}  // namespace
