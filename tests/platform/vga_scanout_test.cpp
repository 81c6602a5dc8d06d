// Scan-out: the frame follows from the registers, the latched start address
// and pel panning, the pixel mask and the DAC.
#include <gtest/gtest.h>

#include <functional>

#include "platform/bios/bios_video.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/vga/vga_scanout.h"
#include "vga_test_util.h"

using namespace pc;
using namespace vgatest;

namespace {
using Rgb = std::array<uint8_t, 3>;

Rgb rgb_at(const Frame& f, int x, int y) {
    const size_t i = (size_t(y) * f.width + x) * 3;
    return {f.rgb[i], f.rgb[i + 1], f.rgb[i + 2]};
}
uint8_t index_at(const Frame& f, int x, int y) { return f.index[size_t(y) * f.width + x]; }

void put_pixel_13h(int x, int y, uint8_t c) {
    Regs r;
    r.ax = uint16_t(0x0C00 | c);
    r.cx = uint16_t(x);
    r.dx = uint16_t(y);
    intr(0x10, r);
}

// Mode X 320x200: mode 13h unchained, 80 bytes per line.
void enter_320x200_unchained() {
    enter_unchained(0, {{0x14, 0x00}, {0x17, 0xE3}}, 320);
}

class Scanout : public ::testing::Test {
protected:
    void SetUp() override { inspect::reset_machine(); }
};
}  // namespace

TEST_F(Scanout, BiosMode13hShows320x200At70Hz) {
    bios_set_mode(0x13);
    const Frame f = inspect::frame();
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 200);
    EXPECT_NEAR(f.refresh_hz, 70.09, 0.01);
    EXPECT_EQ(f.index.size(), 320u * 200u);
    EXPECT_EQ(f.rgb.size(), 320u * 200u * 3u);
}

TEST_F(Scanout, Mode13hPixelAppearsAtItsPlace) {
    bios_set_mode(0x13);
    put_pixel_13h(100, 50, 40);  // colour 40: full red in the default palette
    put_pixel_13h(319, 199, 15);
    const Frame f = inspect::frame();
    EXPECT_EQ(index_at(f, 100, 50), 40);
    EXPECT_EQ(rgb_at(f, 100, 50), (Rgb{255, 0, 0}));
    EXPECT_EQ(index_at(f, 101, 50), 0);
    EXPECT_EQ(index_at(f, 100, 51), 0);
    EXPECT_EQ(rgb_at(f, 319, 199), (Rgb{255, 255, 255}));
}

TEST_F(Scanout, DacValuesScaleToEightBitsRounded) {
    bios_set_mode(0x13);
    outb(DAC_WRITE_INDEX, 7);
    for (uint8_t v : {1, 32, 62}) outb(DAC_DATA, v);
    put_pixel_13h(0, 0, 7);
    // v * 255 / 63 rounded: 4.05 -> 4, 129.5 -> 130, 251.0 -> 251.
    EXPECT_EQ(rgb_at(inspect::frame(), 0, 0), (Rgb{4, 130, 251}));
}

TEST_F(Scanout, PixelMaskAppliesBeforeTheDac) {
    bios_set_mode(0x13);
    put_pixel_13h(3, 3, 0x2A);
    outb(DAC_PIXEL_MASK, 0x0F);
    const Frame f = inspect::frame();
    EXPECT_EQ(index_at(f, 3, 3), 0x0A);
    EXPECT_EQ(rgb_at(f, 3, 3), (Rgb{85, 255, 85}));  // default colour 0Ah, light green
}

TEST_F(Scanout, PelPanTwoMovesThe256ColourPictureOnePixelLeft) {
    bios_set_mode(0x13);
    put_pixel_13h(10, 0, 9);
    set_pel_pan(2);
    EXPECT_EQ(index_at(inspect::frame(), 10, 0), 9);  // not before the retrace
    pass_retrace();
    Frame f = inspect::frame();
    EXPECT_EQ(index_at(f, 9, 0), 9);
    EXPECT_EQ(index_at(f, 10, 0), 0);
    set_pel_pan(6);
    pass_retrace();
    f = inspect::frame();
    EXPECT_EQ(index_at(f, 7, 0), 9);
}

TEST_F(Scanout, StartAddressInMode13hCountsFourPixelsPerStep) {
    bios_set_mode(0x13);
    put_pixel_13h(4, 1, 12);
    set_start(1);
    pass_retrace();
    EXPECT_EQ(index_at(inspect::frame(), 0, 1), 12);
}

TEST_F(Scanout, UnchainedStartAddressMovesByBytesOfAPlane) {
    enter_320x200_unchained();
    put_unchained(6, 3, 80, 33);
    const Frame before = inspect::frame();
    EXPECT_EQ(index_at(before, 6, 3), 33);
    set_start(80 + 1);  // one line and four pixels
    EXPECT_EQ(index_at(inspect::frame(), 6, 3), 33);  // not yet
    pass_retrace();
    EXPECT_EQ(index_at(inspect::frame(), 2, 2), 33);
}

TEST_F(Scanout, UnchainedPixelsComeFromPlanesInOrder) {
    enter_320x200_unchained();
    for (int x = 0; x < 8; ++x) put_unchained(x, 0, 80, uint8_t(0x30 + x));
    const Frame f = inspect::frame();
    for (int x = 0; x < 8; ++x) EXPECT_EQ(index_at(f, x, 0), 0x30 + x) << x;
    EXPECT_EQ(inspect::plane_byte(1, 1), 0x35);
}

TEST_F(Scanout, PlaneOffsetsWrapAt64K) {
    enter_320x200_unchained();
    put_unchained(0, 0, 80, 77);          // plane offset 0
    put_unchained(4, 0, 80, 78);          // plane offset 1
    set_start(uint16_t(65536 - 2 * 80));  // row 2 begins at offset 65536
    pass_retrace();
    const Frame f = inspect::frame();
    EXPECT_EQ(index_at(f, 0, 2), 77);
    EXPECT_EQ(index_at(f, 4, 2), 78);
}

TEST_F(Scanout, RowStrideFollowsTheOffsetRegister) {
    enter_unchained(0, {{0x14, 0x00}, {0x17, 0xE3}}, 640);  // 160 bytes per line
    put_unchained(0, 1, 160, 5);
    const Frame f = inspect::frame();
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(index_at(f, 0, 1), 5);
}

TEST_F(Scanout, SixteenColourModeTakesOneBitFromEachPlane) {
    bios_set_mode(0x13);
    seq_write(SC_MEMORY_MODE, 0x06);
    unlock_crtc();
    crtc_write(CRTC_UNDERLINE, 0x00);
    crtc_write(CRTC_MODE_CONTROL, 0xE3);
    (void)inb(STATUS_1);
    outb(ATTR_INDEX, ATTR_PAS | ATTR_MODE_CONTROL);
    outb(ATTR_INDEX, 0x01);  // graphics, 16 colours
    outb(ATTR_INDEX, ATTR_PAS | 0x04);
    outb(ATTR_INDEX, 0x3C);  // palette entry 4
    seq_write(SC_MAP_MASK, 0x01);
    vga_write(0, 0x80);
    seq_write(SC_MAP_MASK, 0x04);
    vga_write(0, 0x40);
    const Frame f = inspect::frame();
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(index_at(f, 0, 0), 0x01);
    EXPECT_EQ(index_at(f, 1, 0), 0x3C);
    EXPECT_EQ(index_at(f, 2, 0), 0x00);
}

namespace {
// A recognisable glyph: a frame with a dot in the middle.
constexpr uint8_t GLYPH[14] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x99,
                               0x99, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};

void load_test_glyph(uint8_t ch) {
    uint8_t* rom = pc::real_memory() + bios_font_linear(14);
    std::copy(std::begin(GLYPH), std::end(GLYPH), rom + ch * 14);
}
}  // namespace

TEST_F(Scanout, TextMode03hIs720x400) {
    bios_set_mode(0x03);
    const Frame f = inspect::frame();
    EXPECT_EQ(f.width, 720);
    EXPECT_EQ(f.height, 400);
    EXPECT_NEAR(f.refresh_hz, 70.09, 0.01);
}

TEST_F(Scanout, TextCharacterIsDrawnWithItsAttributeColours) {
    bios_set_mode(0x03);
    load_test_glyph('A');
    poke16(TEXT_SEG, uint16_t((2 * 80 + 5) * 2), 0x1E00 | 'A');  // yellow on blue, row 2 col 5
    const Frame f = inspect::frame();
    const int x0 = 5 * 9, y0 = 2 * 16 + 1;  // the 14-line glyph sits one line down in the cell
    const Rgb yellow{255, 255, 85}, blue{0, 0, 170}, black{0, 0, 0};
    EXPECT_EQ(rgb_at(f, x0, y0 - 1), blue);  // the cell's first line is above the glyph
    for (int x = 0; x < 8; ++x) EXPECT_EQ(rgb_at(f, x0 + x, y0), yellow) << x;
    EXPECT_EQ(rgb_at(f, x0 + 8, y0), blue);  // ninth column: background
    EXPECT_EQ(rgb_at(f, x0, y0 + 1), yellow);
    EXPECT_EQ(rgb_at(f, x0 + 1, y0 + 1), blue);
    EXPECT_EQ(rgb_at(f, x0 + 3, y0 + 6), yellow);
    EXPECT_EQ(rgb_at(f, x0 + 2, y0 + 6), blue);
    EXPECT_EQ(index_at(f, x0, y0), 0x3E);  // attribute palette entry 14
    EXPECT_EQ(rgb_at(f, x0 - 1, y0), black);  // the blank cell to the left
}

TEST_F(Scanout, LineGraphicsCharactersRepeatTheirLastColumn) {
    bios_set_mode(0x03);
    load_test_glyph(0xC4);
    load_test_glyph('B');
    poke16(TEXT_SEG, 0, 0x0700 | 0xC4);
    poke16(TEXT_SEG, 2, 0x0700 | 'B');
    const Frame f = inspect::frame();
    EXPECT_EQ(index_at(f, 8, 1), 0x07);       // C4h: ninth dot follows the eighth
    EXPECT_EQ(index_at(f, 9 + 8, 1), 0x00);   // 'B': ninth dot is background
}

TEST_F(Scanout, TextStartAddressScrollsByCharacters) {
    bios_set_mode(0x03);
    load_test_glyph('Z');
    poke16(TEXT_SEG, uint16_t(80 * 2), 0x0F00 | 'Z');  // row 1, col 0
    set_start(80);
    pass_retrace();
    EXPECT_EQ(index_at(inspect::frame(), 0, 1), 0x3F);  // now on row 0
}

TEST_F(Scanout, TextCursorCoversItsLinesAndBlinksWithTheFrames) {
    bios_set_mode(0x03);
    Regs r;
    r.ax = 0x0200;
    r.dx = 0x0304;  // row 3, column 4
    intr(0x10, r);
    poke16(TEXT_SEG, uint16_t((3 * 80 + 4) * 2), 0x0E20);  // yellow on black, blank
    auto cursor_pixel = [] { return index_at(inspect::frame(), 4 * 9 + 2, 3 * 16 + 13); };
    // Find the frames where the cursor is on, then the next 8-frame phase is off.
    while (cursor_pixel() != 0x3E) pass_retrace();
    EXPECT_EQ(index_at(inspect::frame(), 4 * 9 + 2, 3 * 16 + 12), 0);  // line 12: above the cursor
    int on = 0;
    while (cursor_pixel() == 0x3E) {
        pass_retrace();
        ++on;
    }
    EXPECT_LE(on, 8);
    int off = 0;
    while (cursor_pixel() != 0x3E) {
        pass_retrace();
        ++off;
        ASSERT_LE(off, 20);
    }
    EXPECT_EQ(off, 8);
}

TEST_F(Scanout, BlinkingCharactersHideTheirForegroundHalfTheTime) {
    bios_set_mode(0x03);
    load_test_glyph('K');
    poke16(TEXT_SEG, uint16_t(10 * 2), 0x8F00 | 'K');  // blinking white on black
    int shown = 0, hidden = 0;
    for (int i = 0; i < 64; ++i) {
        (index_at(inspect::frame(), 10 * 9, 1) == 0x3F ? shown : hidden)++;
        pass_retrace();
    }
    EXPECT_EQ(shown, 32);
    EXPECT_EQ(hidden, 32);
}

// The retrace task renders text into one kept frame and redraws only the
// character rows that changed: after each change that frame must equal a
// frame rendered whole, and every row outside the rows it names as changed
// must be the frame before's (a cursor blink names one character row).
TEST_F(Scanout, KeptTextFrameRedrawsEveryChangeAsAWholeScanOutWould) {
    auto cursor_to = [](uint8_t row, uint8_t col) {
        Regs r;
        r.ax = 0x0200;
        r.dx = uint16_t(row << 8 | col);
        intr(0x10, r);
    };
    // Lets frames pass until the blink of the given period is in the phase.
    auto to_phase = [](int64_t period, int64_t phase) {
        while ((vga_retrace_count() / period) % 2 != phase) pass_retrace();
    };
    const struct {
        const char* change;
        std::function<void()> make;
    } steps[] = {
        {"text mode", [] { bios_set_mode(0x03); }},
        {"a character", [] { poke16(TEXT_SEG, uint16_t((12 * 80 + 40) * 2), 0x1E00 | 'A'); }},
        {"the cursor moves", [&] { cursor_to(5, 7); }},
        {"the cursor blinks off", [&] { to_phase(8, 1); }},
        {"the cursor blinks on", [&] { to_phase(8, 0); }},
        {"the cursor lines", [] { crtc_write(CRTC_CURSOR_START, 0x00); }},
        {"a blinking character", [] { poke16(TEXT_SEG, uint16_t((20 * 80 + 3) * 2), 0x8F00 | 'K'); }},
        {"blinking characters hidden", [&] { to_phase(16, 1); }},
        {"blinking characters shown", [&] { to_phase(16, 0); }},
        {"an attribute palette entry",
         [] {
             (void)inb(STATUS_1);
             outb(ATTR_INDEX, ATTR_PAS | 0x0E);
             outb(ATTR_INDEX, 0x3F);
         }},
        {"a DAC entry",
         [] {
             outb(DAC_WRITE_INDEX, 0x3F);
             for (uint8_t v : {63, 0, 0}) outb(DAC_DATA, v);
         }},
        {"a glyph of the font", [] { load_test_glyph('A'); }},
        {"the start address",
         [] {
             set_start(80);
             pass_retrace();
         }},
        {"mode 13h", [] {
             bios_set_mode(0x13);
             put_pixel_13h(3, 4, 40);
         }},
        {"text mode again", [] {
             bios_set_mode(0x03);
             poke16(TEXT_SEG, 0, 0x0700 | 'K');
         }},
        {"the cursor hidden", [] { crtc_write(CRTC_CURSOR_START, 0x20); }},
    };
    Frame kept;
    for (const auto& s : steps) {
        s.make();
        const Frame before = kept;
        vga_scanout_again(kept);
        Frame whole;
        vga_scanout(whole);
        ASSERT_EQ(kept.width, whole.width) << s.change;
        ASSERT_EQ(kept.height, whole.height) << s.change;
        EXPECT_TRUE(kept.index == whole.index) << s.change;
        EXPECT_TRUE(kept.rgb == whole.rgb) << s.change;
        // Serials count every kept-frame scan of the run, other tests' too:
        // only the steps after the first follow one another.
        if (before.serial != 0) EXPECT_EQ(kept.serial, before.serial + 1) << s.change;
        else EXPECT_GT(kept.serial, 0u) << s.change;
        if (kept.width != before.width || kept.height != before.height) continue;
        const size_t w = size_t(kept.width);
        for (int y = 0; y < kept.height; ++y) {
            if (y >= kept.rows_from && y <= kept.rows_to) continue;
            EXPECT_TRUE(std::equal(&kept.index[y * w], &kept.index[(y + 1) * w], &before.index[y * w]))
                << s.change << ": row " << y << " changed but was not named";
        }
        if (std::string(s.change).starts_with("the cursor blinks")) {
            EXPECT_EQ(kept.rows_to - kept.rows_from + 1, 16) << s.change;  // the cursor's row of 16-line cells
        }
    }
}

// Start address and pel panning as a VGA takes them, frame by frame for 30
// frames: the start address at the retrace start, the panning where the
// display begins. Byte k of video memory holds k, so the frame's first pixel
// shows which pair is in use: 4 x start + panning / 2 in mode 13h.
class PanningPairs : public ::testing::Test {
protected:
    static constexpr int FRAMES = 30;
    void SetUp() override {
        inspect::reset_machine();
        bios_set_mode(0x13);
        for (int x = 0; x < 256; ++x) put_pixel_13h(x, 0, uint8_t(x));
        wait_display();
    }
    static uint16_t start_of(int n) { return uint16_t(n % 60 + 1); }
    static uint8_t pan_of(int n) { return uint8_t(2 * ((n + 1) % 4)); }
    static int shown(uint16_t start, uint8_t pan) { return 4 * start + pan / 2; }
    static void write_pair(int n) {
        set_start(start_of(n));
        set_pel_pan(pan_of(n));
    }
    // Into the displayed lines of the next frame, as a program's wait for
    // the display enable after a retrace does.
    static void wait_display() {
        while (!(inb(STATUS_1) & STATUS_VRETRACE)) {
        }
        while (inb(STATUS_1) & STATUS_DISPLAY_DISABLED) {
        }
    }
    static int first_pixel() { return index_at(inspect::frame(), 0, 0); }
};

// The usual smooth scrolling: written inside the retrace, the panning shows
// in the frame that follows at once and the start address one frame later.
TEST_F(PanningPairs, PairsWrittenInsideTheRetraceShowTheirPanningAFrameBeforeTheirStart) {
    uint16_t start = 0;
    for (int n = 0; n < FRAMES; ++n) {
        while (!(inb(STATUS_1) & STATUS_VRETRACE)) {
        }
        write_pair(n);
        while (inb(STATUS_1) & STATUS_DISPLAY_DISABLED) {
        }
        ASSERT_EQ(first_pixel(), shown(start, pan_of(n))) << "frame " << n;
        start = start_of(n);
    }
}

// Written during the displayed lines, a pair shows whole in the next frame
// and the frame being displayed keeps the one before.
TEST_F(PanningPairs, PairsWrittenDuringTheDisplayShowTogetherInTheNextFrame) {
    for (int n = 0; n < FRAMES; ++n) {
        const int before = first_pixel();
        write_pair(n);
        ASSERT_EQ(first_pixel(), before) << "frame " << n << " changed while displayed";
        wait_display();
        ASSERT_EQ(first_pixel(), shown(start_of(n), pan_of(n))) << "frame " << n;
    }
}
