// X_Gif: results, the LZW details (code sizes, full table, long strings),
// interlace and placement, the writers on the emulated card, palettes, Esc,
// damaged files, and agreement with the reference decoder on pictures from
// outside encoders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Const.h"
#include "X_Gif.h"
#include "X_Keys.h"
#include "gif_helpers.h"
#include "platform/host/host_headless.h"
#include "platform/devices/keyboard.h"
#include "unit_fixture.h"

using namespace pc;
using namespace unit_test;
using namespace gif_test;
using bitmap_test::fixture;
using bitmap_test::read_file;
using bitmap_test::write_file;

namespace {

constexpr uint8_t NO_PALETTE = 1;  // PalMode that leaves the DAC alone

class Gif : public ::testing::Test {
protected:
    void SetUp() override {
        auto h = std::make_unique<HeadlessHost>();
        host_ = h.get();
        set_host(std::move(h));
        reset_machine();
        inspect::log_ports(false);
        canvas_.attach();
    }
    void TearDown() override {
        inspect::log_ports(false);
        GifPixelProc = [](uint16_t, uint16_t, uint8_t) {};
        GifRowProc = nullptr;
        SetGifWriter(GIF_WRITER_BIOS);
    }
    int16_t to_canvas(const Bytes& file, int16_t xofs = 0, int16_t yofs = 0) {
        canvas_.attach();
        return LoadGIFImage(file, 0, 0, GIF_WRITER_PROC, NO_PALETTE, xofs, yofs);
    }
    // The canvas as rows of the image, -1 where nothing was written.
    std::vector<int> image(int left, int top, int w, int h) const {
        std::vector<int> out(size_t(w * h), -1);
        for (auto& [p, c] : canvas_.at)
            if (p.first >= left && p.first < left + w && p.second >= top && p.second < top + h)
                out[size_t((p.second - top) * w + p.first - left)] = c;
        return out;
    }
    HeadlessHost* host_ = nullptr;
    Canvas canvas_;
};

Picture random_picture(int w, int h, int colours, unsigned seed) {
    std::mt19937 rng(seed);
    Picture p{w, h, Bytes(size_t(w * h)), Bytes(size_t(3 * colours))};
    for (auto& v : p.pixels) v = uint8_t(rng() % unsigned(colours));
    for (auto& v : p.palette) v = uint8_t(rng());
    return p;
}

std::vector<int> as_ints(const Bytes& b) { return std::vector<int>(b.begin(), b.end()); }

// ------------------------------------------------------------------ results

// The pixel procedure takes whatever a std::function takes: a function
// with state is called on its one copy, pixel after pixel; an empty
// function or a null pointer leaves writer 200 drawing nothing.
TEST_F(Gif, ThePixelProcedureIsOneCallablePerAssignmentAndAnEmptyOneDrawsNothing) {
    const Bytes file = encode(random_picture(23, 7, 256, 3));
    int calls = 0;
    uint32_t sum = 0;
    GifPixelProc = [calls = 0, &sum, &total = calls](uint16_t x, uint16_t y, uint8_t c) mutable {
        total = ++calls;  // its own count, kept across the runs of every row
        sum += uint32_t(c) + x + y;
    };
    ASSERT_EQ(LoadGIFImage(file, 0, 0, GIF_WRITER_PROC, NO_PALETTE, 0, 0), GIF_DECODED);
    EXPECT_EQ(calls, 23 * 7);
    EXPECT_NE(sum, 0u);
    GifPixelProc(1, 2, 3);  // called directly: the same copy
    EXPECT_EQ(calls, 23 * 7 + 1);
    void (*none)(uint16_t, uint16_t, uint8_t) = nullptr;
    for (const GifPixelProcType& unset : {GifPixelProcType(std::function<void(uint16_t, uint16_t, uint8_t)>()),
                                          GifPixelProcType(none), GifPixelProcType(nullptr)}) {
        EXPECT_FALSE(unset);
        GifPixelProc = unset;
        EXPECT_EQ(LoadGIFImage(file, 0, 0, GIF_WRITER_PROC, NO_PALETTE, 0, 0), GIF_DECODED);
    }
}

TEST_F(Gif, NotGifGivesMinus2AndNoImageGivesMinus3) {
    EXPECT_EQ(to_canvas(Bytes{'P', 'N', 'G', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}), GIF_BAD_HEADER);
    EXPECT_EQ(to_canvas(Bytes{'G', 'I', 'F', '8', '9'}), GIF_BAD_HEADER);
    EXPECT_EQ(to_canvas(Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0}), GIF_NO_IMAGE);
    // The trailer where the image should be.
    EXPECT_EQ(to_canvas(Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}), GIF_NO_IMAGE);
    EXPECT_TRUE(canvas_.order.empty());
}

TEST_F(Gif, MissingFileGivesMinus1AndABackslashPathFallsBackToTheCurrentFolder) {
    const auto dir = std::filesystem::temp_directory_path() / ("planor_gif_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    write_file("pic.gif", encode(random_picture(3, 2, 4, 1)));
    canvas_.attach();
    EXPECT_EQ(LoadGIF("NOWHERE.GIF", 0, 0, GIF_WRITER_PROC, NO_PALETTE, 0, 0), GIF_CANNOT_OPEN);
    EXPECT_EQ(LoadGIF("C:\\NO\\SUCH\\PIC.GIF", 0, 0, GIF_WRITER_PROC, NO_PALETTE, 0, 0), GIF_DECODED);
    EXPECT_EQ(canvas_.order.size(), 6u);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------------ LZW

TEST_F(Gif, SixteenColoursUseClear16End17AndFiveBitCodes) {
    // Clear, 1, 2, then code 18 (= "1 2", the first entry), end: five bits each.
    const Bytes data = Codes().add(16, 5).add(1, 5).add(2, 5).add(18, 5).add(17, 5).blocks();
    EXPECT_EQ(to_canvas(handmade(4, 1, 4, 4, data)), GIF_DECODED);
    EXPECT_EQ(image(0, 0, 4, 1), (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(Gif, LiteralsBeyondTheColourTableAreMaskedInStringsOfEveryLength) {
    // Four colours (mask 3) but code size 4: literal 13 is colour 1, 14 colour 2.
    // Codes 18 to 26 each repeat the last string plus its first pixel (2 to 10
    // pixels), 25 names a defined 9-pixel string again.
    Codes c;
    c.add(16, 5).add(13, 5);
    for (unsigned code = 18; code <= 26; ++code) c.add(code, 5);
    c.add(25, 5).add(14, 5).add(17, 5);
    constexpr int PIXELS = 1 + (2 + 10) * 9 / 2 + 9 + 1;
    EXPECT_EQ(to_canvas(handmade(PIXELS, 1, 2, 4, c.blocks())), GIF_DECODED);
    std::vector<int> want(PIXELS, 1);
    want.back() = 2;
    EXPECT_EQ(image(0, 0, PIXELS, 1), want);
}

// An encoder that never clears on its own: once the table is full it goes on
// with 12-bit codes of the strings it has, and with clear_after > 0 it sends
// a clear that many codes later (a deferred clear) and starts a new table.
Bytes encode_without_clear(const Bytes& pixels, int min_size, int clear_after = 0) {
    const unsigned clear = 1u << min_size;
    std::map<std::pair<unsigned, uint8_t>, unsigned> dict;
    unsigned next = clear + 2, width = unsigned(min_size) + 1;
    int since_full = 0;
    Codes codes;
    codes.add(clear, width);
    unsigned cur = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        auto it = dict.find({cur, pixels[i]});
        if (it != dict.end()) {
            cur = it->second;
            continue;
        }
        codes.add(cur, width);
        if (next < 4096) {
            dict[{cur, pixels[i]}] = next++;
            if (next > (1u << width) && width < 12) ++width;
        } else if (clear_after > 0 && ++since_full == clear_after) {
            codes.add(clear, width);
            dict.clear();
            next = clear + 2;
            width = unsigned(min_size) + 1;
            since_full = 0;
        }
        cur = pixels[i];
    }
    codes.add(cur, width);
    codes.add(clear + 1, width);
    return codes.blocks();
}

// The table fills early and its strings are named again long after they were
// decoded: in the long pictures most of them stand far back in the output
// (several hundred kilobytes), with and without clears deferred past the full table.
TEST_F(Gif, AFullTableWithoutClearGoesOnWith12BitCodes) {
    struct Case {
        int w, h, colours, min_size, clear_after;
    };
    for (const Case k : {Case{120, 100, 256, 8, 0}, Case{1000, 700, 4, 2, 0}, Case{1000, 700, 16, 4, 0},
                         Case{900, 500, 8, 3, 30000}, Case{1000, 700, 4, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " colours " << k.colours << " clear after "
                                        << k.clear_after);
        const Picture p = random_picture(k.w, k.h, k.colours, unsigned(k.w + k.colours));
        const Bytes file = handmade(k.w, k.h, k.min_size, k.min_size,
                                    encode_without_clear(p.pixels, k.min_size, k.clear_after));
        ASSERT_EQ(to_canvas(file), GIF_DECODED);
        ASSERT_EQ(image(0, 0, k.w, k.h), as_ints(p.pixels));
        const Reference ref = reference_decode(file);
        ASSERT_TRUE(ref.ok);
        EXPECT_EQ(ref.pixels, p.pixels);
    }
}

TEST_F(Gif, StringsLongerThan1024BytesDecode) {
    // One colour: each new string is one longer, up to about 1400 bytes.
    Picture p{1000, 1000, Bytes(1000 * 1000, 1), Bytes(6, 7)};
    ASSERT_EQ(to_canvas(encode(p)), GIF_DECODED);
    EXPECT_EQ(canvas_.order.size(), 1000u * 1000u);
    EXPECT_EQ(image(0, 0, 1000, 1000), std::vector<int>(1000 * 1000, 1));
}

// ------------------------------------------------------------------ placement

TEST_F(Gif, InterlacedEightRowsArriveInPassOrder) {
    const Picture p = random_picture(3, 8, 4, 2);
    EncodeOptions o;
    o.interlaced = true;
    ASSERT_EQ(to_canvas(encode(p, o)), GIF_DECODED);
    std::vector<int> rows;
    for (size_t i = 0; i < canvas_.order.size(); i += 3) rows.push_back(canvas_.order[i].second);
    EXPECT_EQ(rows, (std::vector<int>{0, 4, 2, 6, 1, 3, 5, 7}));
    EXPECT_EQ(image(0, 0, 3, 8), as_ints(p.pixels));
}

TEST_F(Gif, ShortInterlacedImagesSkipTheEmptyPasses) {
    for (int h : {1, 2, 3, 5}) {
        const Picture p = random_picture(2, h, 4, unsigned(h));
        EncodeOptions o;
        o.interlaced = true;
        ASSERT_EQ(to_canvas(encode(p, o)), GIF_DECODED) << h;
        EXPECT_EQ(image(0, 0, 2, h), as_ints(p.pixels)) << h;
        EXPECT_EQ(canvas_.at.size(), size_t(2 * h)) << h;
    }
}

TEST_F(Gif, ImageAtLeft10Top5IsWrittenFromThereplusTheOffsets) {
    const Picture p = random_picture(4, 3, 16, 9);
    EncodeOptions o;
    o.left = 10;
    o.top = 5;
    o.screen_w = 30;
    o.screen_h = 20;
    ASSERT_EQ(to_canvas(encode(p, o), 100, -2), GIF_DECODED);
    EXPECT_EQ(canvas_.order.front(), (std::pair<int, int>{110, 3}));
    EXPECT_EQ(image(110, 3, 4, 3), as_ints(p.pixels));
    EXPECT_EQ(canvas_.at.size(), 12u);
}

// ------------------------------------------------------------------ damage

TEST_F(Gif, AFileEndingInsideTheImageStopsWhenTheDataRunOut) {
    const Picture p = random_picture(40, 30, 64, 4);
    const Bytes file = encode(p);
    const size_t data_start = 13 + 3 * 64 + 10 + 1;
    for (size_t n = data_start; n < file.size() - 3; n += 7) {
        const Bytes cut(file.begin(), file.begin() + long(n));
        EXPECT_EQ(to_canvas(cut), GIF_INTERRUPTED) << n;
        // Whatever arrived is the start of the picture.
        const auto got = image(0, 0, 40, 30);
        for (size_t i = 0; i < canvas_.order.size(); ++i) ASSERT_EQ(got[i], p.pixels[i]) << n;
        EXPECT_EQ(canvas_.at.size(), canvas_.order.size());
    }
}

TEST_F(Gif, ACodeBeyondTheNextFreeCodeStopsTheDecode) {
    // Clear, 1, 2, then 30 while the next free code is 19.
    const Bytes data = Codes().add(16, 5).add(1, 5).add(2, 5).add(30, 5).add(1, 5).add(17, 5).blocks();
    EXPECT_EQ(to_canvas(handmade(5, 1, 4, 4, data)), GIF_INTERRUPTED);
    EXPECT_EQ(image(0, 0, 5, 1), (std::vector<int>{1, 2, -1, -1, -1}));
    // A string code straight after a clear has no string to stand for.
    const Bytes after_clear = Codes().add(16, 5).add(18, 5).add(17, 5).blocks();
    EXPECT_EQ(to_canvas(handmade(2, 1, 4, 4, after_clear)), GIF_INTERRUPTED);
    EXPECT_TRUE(canvas_.order.empty());
    // Minimum code sizes that cannot work.
    for (int s : {0, 12, 200}) EXPECT_EQ(to_canvas(handmade(2, 1, 4, s, Bytes{1, 0, 0})), GIF_INTERRUPTED) << s;
}

TEST_F(Gif, PixelsBeyondTheImageAreDroppedAndMissingEndCodeCountsWhenComplete) {
    // Three literals for two pixels; the table reaches 8 entries, so the end code takes 4 bits.
    const Bytes extra = Codes().add(4, 3).add(1, 3).add(2, 3).add(3, 3).add(5, 4).blocks();
    EXPECT_EQ(to_canvas(handmade(2, 1, 2, 2, extra)), GIF_DECODED);
    EXPECT_EQ(canvas_.order.size(), 2u);
    const Bytes no_end = Codes().add(4, 3).add(1, 3).add(2, 3).blocks();
    EXPECT_EQ(to_canvas(handmade(2, 1, 2, 2, no_end)), GIF_DECODED);
    // The padding bits of the last byte decode as two more zeros: still short of eight.
    EXPECT_EQ(to_canvas(handmade(8, 1, 2, 2, no_end)), GIF_INTERRUPTED);
    EXPECT_EQ(image(0, 0, 8, 1), (std::vector<int>{1, 2, 0, 0, -1, -1, -1, -1}));
}

// ------------------------------------------------------------------ keys

TEST_F(Gif, EscStopsTheDecodeWithPartOfThePictureDrawn) {
    const Picture p = random_picture(200, 100, 256, 8);
    const Bytes file = encode(p);
    HostEvent esc;
    esc.type = HostEvent::Type::Key;
    esc.scancode = scan::ESC;
    esc.pressed = true;
    esc.ch = 27;
    host_->push_event(esc, now_ns() + 20 * KEY_CHECK_COST_NS);  // after a few key checks
    EXPECT_EQ(to_canvas(file), GIF_INTERRUPTED);
    EXPECT_GT(canvas_.order.size(), 100u);
    EXPECT_LT(canvas_.order.size(), 20000u);
}

TEST_F(Gif, OtherKeysAreReadAndDropped) {
    PushKeys("ab");
    EXPECT_EQ(to_canvas(encode(random_picture(90, 60, 16, 3))), GIF_DECODED);
    EXPECT_EQ(canvas_.order.size(), 5400u);
    EXPECT_FALSE(KeysPressed());
}

// A decode shorter than one batch of codes between key checks still looks
// at the keyboard once at its end: a key typed during it is read and
// dropped, Esc stops it.
TEST_F(Gif, KeysTypedDuringAShortDecodeAreReadAndEscStopsIt) {
    const Bytes file = encode(random_picture(6, 4, 16, 5));  // far fewer than 64 codes
    auto type_key = [&](uint8_t scancode, uint8_t ch) {
        HostEvent k;
        k.type = HostEvent::Type::Key;
        k.scancode = scancode;
        k.pressed = true;
        k.ch = ch;
        host_->push_event(k, now_ns());
    };
    constexpr uint8_t SCAN_A = 0x1E;
    type_key(SCAN_A, 'a');
    EXPECT_EQ(to_canvas(file), GIF_DECODED);
    EXPECT_FALSE(KeysPressed());
    type_key(scan::ESC, 27);
    EXPECT_EQ(to_canvas(file), GIF_INTERRUPTED);
    EXPECT_FALSE(KeysPressed());
}

// The row procedure gets the same pixels in the same order as the pixel
// procedure, in pieces that each lie within one row; while it is set the
// pixel procedure is not called.
TEST_F(Gif, RowProcedureReceivesThePixelProceduresPixelsInRowPieces) {
    EncodeOptions interlaced;
    interlaced.interlaced = true;
    interlaced.left = 3;
    interlaced.top = 2;
    for (const Bytes& file : {encode(random_picture(77, 9, 256, 9)), encode(random_picture(31, 20, 16, 4), interlaced)}) {
        ASSERT_EQ(to_canvas(file, 5, 1), GIF_DECODED);
        const auto pixel_order = canvas_.order;
        const auto pixels = canvas_.at;
        canvas_.attach();
        std::vector<std::pair<int, int>> row_order;
        std::map<std::pair<int, int>, uint8_t> rows;
        GifRowProc = [&](uint16_t x, uint16_t y, const uint8_t* px, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                row_order.push_back({x + int(i), y});
                rows[{x + int(i), y}] = px[i];
            }
        };
        EXPECT_EQ(LoadGIFImage(file, 0, 0, GIF_WRITER_PROC, NO_PALETTE, 5, 1), GIF_DECODED);
        GifRowProc = nullptr;
        EXPECT_TRUE(canvas_.order.empty());
        EXPECT_EQ(row_order, pixel_order);
        EXPECT_EQ(rows, pixels);
    }
}

// ------------------------------------------------------------------ writers

TEST_F(Gif, ModeXWriterWithAnotherActivePageStillLandsAtOffset0) {
    x_set_mode(0, 320);
    x_set_activ_start_addr(0, 200);
    const Picture p = random_picture(9, 4, 256, 6);
    ASSERT_EQ(LoadGIFImage(encode(p), 0, 0, GIF_WRITER_MODEX, NO_PALETTE, 0, 0), GIF_DECODED);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(inspect::plane_byte(x % 4, Word(y * 80 + x / 4)), p.pixels[y * 9 + x]) << x << "," << y;
    EXPECT_EQ(inspect::plane_byte(0, 200 * 80), 0);
    EXPECT_EQ(vga().sc_index, SC_MAP_MASK);
}

TEST_F(Gif, Mode13AndBiosWritersPutPixelsAtYTimes320PlusX) {
    for (uint8_t writer : {GIF_WRITER_MODE13, GIF_WRITER_BIOS}) {
        reset_machine();
        const Picture p = random_picture(5, 3, 256, writer);
        // ModeBefore sets mode 13h through the BIOS; ModeAfter returns to text.
        ASSERT_EQ(LoadGIFImage(encode(p), 0x13, 0, writer, NO_PALETTE, 300, 100), GIF_DECODED);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const unsigned a = unsigned(100 + y) * 320 + 300 + x;
                ASSERT_EQ(inspect::plane_byte(int(a % 4), Word(a & ~3u)), p.pixels[y * 5 + x]) << int(writer);
            }
    }
    EXPECT_EQ(LoadGIFImage(encode(random_picture(2, 2, 4, 1)), 0x13, 0x03, GIF_WRITER_MODE13, NO_PALETTE, 0, 0),
              GIF_DECODED);
    EXPECT_EQ(inspect::real_memory()[0x449], 0x03);
}

TEST_F(Gif, PlanarWriterSetsOneBitPerPixelThroughSetReset) {
    // A 16-colour planar screen: unchained, odd/even off, 80 bytes a line.
    outb(SC_INDEX, SC_MEMORY_MODE);
    outb(SC_DATA, 0x06);
    outw(SC_INDEX, SC_MAP_MASK | 0x0F00);
    outw(GC_INDEX, GC_MODE);
    poke16(BDA_SEG, BDA_COLUMNS, 80);
    poke8(BDA_SEG, BDA_VIDEO_MODE, 0x12);
    const Picture p = random_picture(19, 3, 16, 12);
    ASSERT_EQ(LoadGIFImage(encode(p), 0, 0, GIF_WRITER_PLANAR16, NO_PALETTE, 5, 2), GIF_DECODED);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 19; ++x) {
            const int sx = x + 5, sy = y + 2;
            for (int plane = 0; plane < 4; ++plane) {
                const uint8_t byte = inspect::plane_byte(plane, Word(sy * 80 + sx / 8));
                ASSERT_EQ((byte >> (7 - sx % 8)) & 1, (p.pixels[y * 19 + x] >> plane) & 1) << sx << "," << sy;
            }
        }
}

struct BankCase {
    uint8_t writer;
    std::vector<inspect::PortWrite> bank1;  // the writes that select bank 1
};
class GifBanked : public Gif, public ::testing::WithParamInterface<BankCase> {};

TEST_P(GifBanked, SwitchesBanksOnlyWhenTheHighWordChanges) {
    const BankCase k = GetParam();
    poke16(BDA_SEG, BDA_COLUMNS, 80);  // 640 pixels a line in an SVGA mode
    poke8(BDA_SEG, BDA_VIDEO_MODE, 0x5F);
    outb(SC_INDEX, SC_MEMORY_MODE);
    outb(SC_DATA, 0x0E);  // chained, as a packed-pixel window is
    outw(SC_INDEX, SC_MAP_MASK | 0x0F00);
    outw(GC_INDEX, GC_BIT_MASK | 0xFF00);
    outw(GC_INDEX, GC_MISC | 0x0100);  // graphics mode; scheme 14 adds its 64 KB window bit
    const Picture p = random_picture(4, 6, 16, 3);
    canvas_.attach();
    SetGifWriter(k.writer);
    start_log();
    // Rows 100 to 105: 102 * 640 + 639 < 65536 <= 103 * 640.
    ASSERT_EQ(LoadGIFImage(encode(p), 0, 0, GIF_WRITER_KEEP, NO_PALETTE, 636, 100), GIF_DECODED);
    std::vector<inspect::PortWrite> log;
    for (const auto& w : inspect::port_log())
        if (w.port >= SC_INDEX && w.port <= 0x3DF && w.port != STATUS_1) log.push_back(w);
    // The bank switches are all the card sees: one to bank 0, one to bank 1.
    const size_t half = log.size() / 2;
    ASSERT_EQ(log.size() % 2, 0u);
    std::vector<inspect::PortWrite> second(log.begin() + long(half), log.end());
    ASSERT_EQ(second.size(), k.bank1.size());
    for (size_t i = 0; i < second.size(); ++i) {
        EXPECT_EQ(second[i].port, k.bank1[i].port) << i;
        EXPECT_EQ(second[i].value, k.bank1[i].value) << i;
    }
    // Pixel (636 + x, 100 + y) lies at (100 + y) * 640 + 636 + x - 65536 in bank 1.
    for (int x = 0; x < 4; ++x) {
        const unsigned a = 103 * 640 + 636 + unsigned(x) - 65536;
        EXPECT_EQ(inspect::plane_byte(int(a % 4), Word(a & ~3u)), p.pixels[3 * 4 + x]) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, GifBanked,
    ::testing::Values(BankCase{10, {{0x3CD, 0x49}}}, BankCase{11, {{0x3CD, 0x11}}},
                      BankCase{12, {{0x3DE, 0x11}, {0x3DF, 0x11}}}, BankCase{13, {{0x3CE, 0x09}, {0x3CF, 0x10}}},
                      BankCase{14, {{0x3CE, 0x06}, {0x3CF, 0x05}, {0x3C4, 0x0B}, {0x3C4, 0x0E}, {0x3C5, 0x03}}}));

// ------------------------------------------------------------------ palettes

TEST_F(Gif, SetGifPaletteWritesEntries255To1AndLeavesEntry0) {
    x_set_mode(0, 320);
    outb(DAC_WRITE_INDEX, 0);
    for (uint8_t v : {11, 12, 13}) outb(DAC_DATA, v);
    Bytes pal(768);
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t(63 - i % 64);
    SetGifPalette(pal);
    EXPECT_EQ(inspect::dac(0), (std::array<uint8_t, 3>{11, 12, 13}));
    for (int e : {1, 100, 255}) EXPECT_EQ(inspect::dac(uint8_t(e))[1], pal[3 * e + 1]) << e;
    GifBlackPalette();
    EXPECT_EQ(inspect::dac(0), (std::array<uint8_t, 3>{11, 12, 13}));
    EXPECT_EQ(inspect::dac(255), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(Gif, PalMode0SetsTheFilesPaletteAnd2BlacksItOut) {
    x_set_mode(0, 320);
    Picture p = random_picture(2, 2, 4, 3);
    ASSERT_EQ(LoadGIFImage(encode(p), 0, 0, GIF_WRITER_PROC, GIF_PAL_SET, 0, 0), GIF_DECODED);
    EXPECT_EQ(inspect::dac(2), (std::array<uint8_t, 3>{uint8_t(p.palette[6] >> 2), uint8_t(p.palette[7] >> 2),
                                                       uint8_t(p.palette[8] >> 2)}));
    ASSERT_EQ(LoadGIFImage(encode(p), 0, 0, GIF_WRITER_PROC, GIF_PAL_BLACK, 0, 0), GIF_DECODED);
    EXPECT_EQ(inspect::dac(2), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(Gif, ExtensionsAreSkippedAndALocalTableIsThePalette) {
    Picture p = random_picture(7, 5, 8, 21);
    EncodeOptions o;
    o.local_table = true;
    o.comment = true;
    const Bytes file = encode(p, o);
    ASSERT_EQ(file[4], '9');
    ASSERT_EQ(to_canvas(file), GIF_DECODED);
    EXPECT_EQ(image(0, 0, 7, 5), as_ints(p.pixels));
    Bytes pal(768, 0xEE);
    GetGifPalette(pal);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(pal[i], p.palette[i] >> 2) << i;
    EXPECT_EQ(pal[24], 0);
    EXPECT_TRUE(GifImage.LocalTable);
}

// ------------------------------------------------------------------ interop

// Pictures from outside encoders decode exactly as the reference decoder
// reads them, palette entry for entry.
TEST_F(Gif, OutsideEncodersAgreeWithTheReferenceDecoder) {
    for (const char* name : {"gif_odd37x23_many.gif", "gif_interlaced61x45_16.gif", "gif_two19x7.gif",
                             "gif_87a33x17_64.gif", "gif_ext_local13x6.gif"}) {
        SCOPED_TRACE(name);
        const Bytes file = read_file(fixture(name));
        ASSERT_FALSE(file.empty());
        const Reference ref = reference_decode(file);
        ASSERT_TRUE(ref.ok);
        ASSERT_EQ(to_canvas(file), GIF_DECODED);
        EXPECT_EQ(GifImage.Left, ref.left);
        EXPECT_EQ(GifImage.Top, ref.top);
        EXPECT_EQ(image(ref.left, ref.top, ref.width, ref.height), as_ints(ref.pixels));
        EXPECT_EQ(canvas_.at.size(), size_t(ref.width * ref.height));
        Bytes pal(768);
        GetGifPalette(pal);
        for (size_t i = 0; i < ref.palette.size(); ++i) ASSERT_EQ(pal[i], ref.palette[i] >> 2) << i;
    }
}

// With the outside encoders installed, freshly made pictures (perhaps by
// newer versions of them) agree too.
TEST_F(Gif, FreshlyEncodedPicturesAgreeWhenTheEncodersAreInstalled) {
    for (const char* tool : {"/usr/bin/convert", "/usr/bin/gifbuild", "/usr/bin/ppmtogif", "/usr/bin/ppmtopcx"})
        if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    const auto dir = std::filesystem::temp_directory_path() / ("planor_fixtures_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string cmd = std::string(PLANOR_SOURCE_DIR) + "/tests/fixtures/make_fixtures.sh " + dir.string() +
                            " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const Bytes file = read_file(e.path().string());
        SCOPED_TRACE(e.path().filename().string());
        if (e.path().extension() == ".gif") {
            const Reference ref = reference_decode(file);
            ASSERT_TRUE(ref.ok);
            ASSERT_EQ(to_canvas(file), GIF_DECODED);
            EXPECT_EQ(image(ref.left, ref.top, ref.width, ref.height), as_ints(ref.pixels));
            ++checked;
        } else if (e.path().extension() == ".pcx") {
            Bytes rgb = read_file(e.path().parent_path() / (e.path().stem().string() + ".rgb"));
            Bytes bm(PCXImageToBMSize(file), 0);
            ASSERT_TRUE(PCXImageToBM(file, bm));
            const int w = (file[8] | file[9] << 8) - (file[4] | file[5] << 8) + 1;
            ASSERT_EQ(rgb.size(), size_t(w * bm[1] * 3));
            const uint8_t* pal = file.data() + file.size() - 768;
            for (int r = 0; r < bm[1]; ++r)
                for (int c = 0; c < w; ++c)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(pal[3 * bm[2 + r * bm[0] + c] + k], rgb[3 * (r * w + c) + k]);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 7);
    std::filesystem::remove_all(dir);
}

}  // namespace
