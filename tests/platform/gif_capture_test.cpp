// GIF capture on the headless host: the file read back by giflib shows, image
// by image, the frames the VGA's scan-out rendered at each retrace that
// changed the picture (or at every Nth), with their times as delays; it is
// written under a temporary name; a change of size ends it whole.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gif_playback.h"
#include "input_fixture.h"
#include "platform/host/gif_recorder.h"
#include "platform/vga/vga.h"
#include "vga_test_util.h"

using namespace pc;
using testgif::play_gif;
using testgif::Played;
namespace fs = std::filesystem;

namespace {

constexpr int W = 320, H = 200;

void set_dac(uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
    outb(DAC_WRITE_INDEX, entry);
    outb(DAC_DATA, r);
    outb(DAC_DATA, g);
    outb(DAC_DATA, b);
}

class GifCapture : public InputMachine {
protected:
    void SetUp() override {
        InputMachine::SetUp();
        std::string tmpl = (fs::temp_directory_path() / "planor_gif_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        vgatest::bios_set_mode(0x13);
        vgatest::pass_to_next_frame();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        InputMachine::TearDown();
    }
    GifRecorder& rec() { return *host_->gif_recorder(); }
    void start(int every_n) {
        std::string error;
        ASSERT_TRUE(rec().start(path().string(), inspect::frame(), now_ns(), every_n, error)) << error;
    }
    void stop() {
        std::string error;
        ASSERT_TRUE(rec().stop(now_ns(), error)) << error;
    }
    // Lets the next retrace show what was drawn; the frame it shows.
    std::vector<uint8_t> show() {
        vgatest::pass_to_next_frame();
        return inspect::frame().rgb;
    }
    fs::path path() const { return dir_ / "clip.gif"; }
    fs::path dir_;
};

}  // namespace

// A pixel, a palette change (a colour table of its own), a retrace with
// nothing new (no image), a wide change: each changed retrace is one image
// whose picture equals the rendered frame, and the delays add up to the
// time recorded.
TEST_F(GifCapture, EachChangedRetraceIsOneImageShowingTheRenderedFrame) {
    set_dac(1, 63, 0, 0);
    std::vector<std::vector<uint8_t>> want{inspect::frame().rgb};
    const int64_t t0 = now_ns();
    start(1);
    vga_write(10, 1);  // one red pixel at (10, 0)
    want.push_back(show());
    set_dac(1, 0, 40, 63);  // the pixel turns blue: only the DAC changed
    want.push_back(show());
    show();  // nothing changed at this retrace
    for (int x = 0; x < W; ++x) vga_write(uint16_t(150 * W + x), uint8_t(x));
    want.push_back(show());
    EXPECT_TRUE(fs::exists(fs::path(path().string() + ".part")));
    EXPECT_FALSE(fs::exists(path()));
    stop();
    const int64_t recorded_cs = (now_ns() - t0 + 5'000'000) / 10'000'000;
    EXPECT_FALSE(fs::exists(fs::path(path().string() + ".part")));

    const Played p = play_gif(path().string());
    EXPECT_EQ(p.width, W);
    EXPECT_EQ(p.height, H);
    ASSERT_EQ(p.rgb.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(p.rgb[i] == want[i]) << "image " << i;
    EXPECT_TRUE(p.local_table_seen);
    int sum = 0;
    for (int d : p.delays_cs) sum += d;
    EXPECT_EQ(sum, recorded_cs);
    // 70 Hz: the image after the one pixel stood one retrace, 1 or 2 cs.
    EXPECT_GE(p.delays_cs[1], 1);
    EXPECT_LE(p.delays_cs[1], 2);
}

// PLANOR_GIF_EVERY=3 with a picture that changes at every retrace: the file
// holds the pictures of retraces 3, 6 and 9 after the start only.
TEST_F(GifCapture, EveryNthRetraceKeepsThePicturesOfThoseRetraces) {
    std::vector<std::vector<uint8_t>> want{inspect::frame().rgb};
    start(3);
    for (int r = 1; r <= 9; ++r) {
        vga_write(uint16_t(r), uint8_t(r + 30));
        const auto shown = show();
        if (r % 3 == 0) want.push_back(shown);
    }
    stop();
    const Played p = play_gif(path().string());
    ASSERT_EQ(p.rgb.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(p.rgb[i] == want[i]) << "image " << i;
}

// A mode of another size ends the recording: the file is whole (a viewer
// reads every image) and holds the pictures before the change.
TEST_F(GifCapture, AnotherModeSizeEndsTheRecordingWithTheFileWhole) {
    start(1);
    vga_write(5, 9);
    show();
    vgatest::bios_set_mode(0x03);
    show();
    EXPECT_FALSE(rec().recording());
    const Played p = play_gif(path().string());
    EXPECT_EQ(p.rgb.size(), 2u);
    EXPECT_EQ(p.width, W);
}

TEST_F(GifCapture, AFolderThatDoesNotExistIsTheReasonAndNoFileIsLeft) {
    std::string error;
    const fs::path missing = dir_ / "no" / "clip.gif";
    EXPECT_FALSE(rec().start(missing.string(), inspect::frame(), now_ns(), 1, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(rec().recording());
    EXPECT_TRUE(fs::is_empty(dir_));
}
