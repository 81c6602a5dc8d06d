// Screenshots: the PNG holds one pixel per displayed pixel, 8-bit RGB, equal
// to the frame's RGB; read back with libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <vector>

#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/host/png_writer.h"
#include "png_picture.h"
#include "vga_test_util.h"

using namespace pc;
using namespace vgatest;

namespace {
using testpng::Picture;
using testpng::read_png;

std::string temp_path(const std::string& name) {
    return (std::filesystem::path(::testing::TempDir()) / name).string();
}

void put_13h(int x, int y, uint8_t c) { vga_write(uint16_t(y * 320 + x), c); }

// All 256 colours as 16 x 16 tiles of 20 x 12 pixels, a white frame and a
// red diagonal, in mode 13h.
void draw_test_screen() {
    bios_set_mode(0x13);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 320; ++x) put_13h(x, y, uint8_t((y / 12) * 16 + x / 20));
    for (int x = 0; x < 320; ++x) {
        put_13h(x, 0, 15);
        put_13h(x, 199, 15);
    }
    for (int y = 0; y < 200; ++y) {
        put_13h(0, y, 15);
        put_13h(319, y, 15);
        put_13h(y + 60, y, 40);
    }
}

class PngWriter : public ::testing::Test {
protected:
    void SetUp() override { inspect::reset_machine(); }
};
}  // namespace

TEST_F(PngWriter, Mode13hTestScreenReadsBackAsTheFrame) {
    draw_test_screen();
    const Frame f = inspect::frame();
    const std::string path = temp_path("mode13h_test_screen.png");
    ASSERT_TRUE(write_png(path, f));
    Picture pic;
    ASSERT_TRUE(read_png(path, pic));
    EXPECT_EQ(pic.width, 320);
    EXPECT_EQ(pic.height, 200);
    EXPECT_EQ(pic.rgb, f.rgb);
    // Spot checks against the DAC: tile of colour 40 is full red, 1 is blue.
    auto px = [&](int x, int y) {
        const size_t i = (size_t(y) * pic.width + x) * 3;
        return std::array<uint8_t, 3>{pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]};
    };
    EXPECT_EQ(px(8 * 20 + 5, 2 * 12 + 5), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(px(1 * 20 + 5, 0 * 12 + 5), (std::array<uint8_t, 3>{0, 0, 170}));
    EXPECT_EQ(px(0, 100), (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST_F(PngWriter, UnchainedModeGivesOnePngPixelPerDisplayedPixel) {
    enter_unchained(0xE7,
                    {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
                     {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                     {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}},
                    360);
    put_unchained(359, 479, 90, 15);
    const std::string path = temp_path("unchained_360x480.png");
    ASSERT_TRUE(write_png(path, inspect::frame()));
    Picture pic;
    ASSERT_TRUE(read_png(path, pic));
    EXPECT_EQ(pic.width, 360);
    EXPECT_EQ(pic.height, 480);
    EXPECT_EQ(pic.rgb[pic.rgb.size() - 1], 255);
    EXPECT_EQ(pic.rgb[pic.rgb.size() - 4], 0);
}

TEST_F(PngWriter, UnwritablePathOrEmptyFrameFails) {
    const Frame f = inspect::frame();
    EXPECT_FALSE(write_png(temp_path("no_such_dir/x.png"), f));
    const std::string path = temp_path("empty.png");
    EXPECT_FALSE(write_png(path, Frame{}));
    EXPECT_FALSE(std::filesystem::exists(path));
}

namespace {
constexpr int EXIT_WRITE_REFUSED = 7;
constexpr rlim_t SMALL_FILE_BYTES = 4096;

// Writes a screen of noise (far more than SMALL_FILE_BYTES as PNG) under a
// file-size limit that stands for a full disk; exits EXIT_WRITE_REFUSED when
// the writer reports the failure.
[[noreturn]] void write_under_small_limit(const std::string& path) {
    inspect::reset_machine();
    bios_set_mode(0x13);
    uint32_t noise = 12345;
    for (int i = 0; i < 320 * 200; ++i) {
        noise = noise * 1103515245u + 12345u;
        put_13h(i % 320, i / 320, uint8_t(noise >> 24));
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{SMALL_FILE_BYTES, SMALL_FILE_BYTES};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::exit(write_png(path, inspect::frame()) ? 0 : EXIT_WRITE_REFUSED);
}
}  // namespace

TEST_F(PngWriter, AFailedWriteLeavesTheOlderPictureWholeAndNoTemporary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = temp_path("kept.png");
    ASSERT_TRUE(write_png(path, inspect::frame()));  // the older picture: the text screen
    Picture before;
    ASSERT_TRUE(read_png(path, before));
    EXPECT_EXIT(write_under_small_limit(path), ::testing::ExitedWithCode(EXIT_WRITE_REFUSED), "");
    Picture after;
    ASSERT_TRUE(read_png(path, after));
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.rgb, before.rgb);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    std::filesystem::remove(path);
}
