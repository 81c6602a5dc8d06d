// flipshow end to end: where the pictures come from (master file, loose
// PBMs, PCX pictures), what it says when they are missing or unusable, and
// the film strip with a frame of the animation found in the screenshot at
// the place the clip window allows.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const fs::path FRAMES = fs::path(PLANOR_BIN_DIR) / "../assets/flipshow";
const fs::path MASTER = fs::path(PLANOR_BIN_DIR) / "flipshow.dat";

const std::string LOADING = "Loading Bitmaps ...\n";
const std::string NO_MASTER = "FLIPSHOW.DAT not found - looking for single Bitmaps.\n";
const std::string CREDITS =
    "Thanks for watching this little demo of the PLANOR Mode X library.\n"
    "If you liked the bird, read the comic book it comes from:\n"
    "   -Rufus and the Endless Sky-, the story of a red bird\n"
    "   who never learned to land, told in forty pages of sky.\n"
    "Also told in German (-Rufus und der endlose Himmel-) and in Portuguese.\n";

constexpr int W = 80, H = 48;              // the frames' size
constexpr int PICTURE_Y = 100;
constexpr int CLIP_LEFT = 80, CLIP_END = 284;  // byte columns 20..70 of the clip window
constexpr int WHITE = 255;

// RGB of an index of the default palette: the 6 x 7 x 6 cube, then greys.
uint32_t default_rgb(uint8_t c) {
    if (c >= 252) {
        const uint8_t g[4] = {12, 25, 50, 63};
        return e2e::dac_rgb(g[c - 252], g[c - 252], g[c - 252]);
    }
    return e2e::dac_rgb(uint8_t(c / 42 * 12), uint8_t(c % 42 / 6 * 10), uint8_t(c % 6 * 12));
}

// Pixel (x, y) of a PBM file's picture.
uint8_t pbm_pixel(const std::string& pbm, int x, int y) {
    const int w4 = uint8_t(pbm[0]), h = uint8_t(pbm[1]);
    return uint8_t(pbm[2 + size_t(x % 4) * w4 * h + size_t(y) * w4 + x / 4]);
}

// The x at which frame `pbm` appears in the shot, clipped to the strip: at
// least MIN_SEEN columns of it visible, bird among them, all pixels equal.
constexpr int MIN_SEEN = 24;
std::optional<int> find_frame(const e2e::Picture& shot, const std::string& pbm) {
    for (int x = 2; x <= 280; ++x) {
        const int from = std::max(x, CLIP_LEFT), to = std::min(x + W, CLIP_END);
        if (to - from < MIN_SEEN) continue;
        bool all = true, bird = false;
        for (int sx = from; sx < to && all; ++sx)
            for (int y = 0; y < H && all; ++y) {
                const uint8_t c = pbm_pixel(pbm, sx - x, y);
                bird = bird || c != WHITE;
                all = shot.at(sx, PICTURE_Y + y) == default_rgb(c);
            }
        if (all && bird) return x;
    }
    return std::nullopt;
}

class Flipshow : public ::testing::Test {
protected:
    void copy(const fs::path& from, const std::string& as) { fs::copy_file(from, dir_.path() / as); }
    void copy_frames(const std::string& ext) {
        for (int i = 1; i <= 3; ++i) copy(FRAMES / ("ani_pic" + std::to_string(i) + ext), "ani_pic" + std::to_string(i) + ext);
    }
    e2e::Outcome run(const std::string& script = "wait 60\nshot a.png\nwait 400\nshot b.png\nkey Space\n") {
        return e2e::run("flipshow", dir_.path(), {}, {e2e::script_env(dir_.path(), script), e2e::shots_env(dir_.path())});
    }
    std::string frame(int i) { return e2e::read_file(FRAMES / ("ani_pic" + std::to_string(i) + ".pbm")); }
    // Which frame shows at which x; -1 when none matches.
    std::pair<int, int> frame_in(const std::string& shot) {
        const e2e::Picture p = e2e::read_png(dir_.path() / shot);
        if (!p.loaded()) return {-1, -1};
        for (int i = 1; i <= 3; ++i)
            if (auto x = find_frame(p, frame(i))) return {i, *x};
        return {-1, -1};
    }
    e2e::ScratchDir dir_;
};

TEST_F(Flipshow, FromTheMasterFileTheBirdFliesLeftAlongTheStrip) {
    copy(MASTER, "flipshow.dat");
    const e2e::Outcome r = run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, LOADING + CREDITS);
    const auto [fa, xa] = frame_in("a.png");
    const auto [fb, xb] = frame_in("b.png");
    ASSERT_NE(fa, -1);
    ASSERT_NE(fb, -1);
    // 60 frames: about ten steps of 2 pixels from 200; 400 more: past the
    // left end of the strip, partly cut off there.
    EXPECT_NEAR(xa, 180, 4);
    EXPECT_NEAR(xb, 180 - 2 * 66, 4);
    EXPECT_LT(xb, CLIP_LEFT);
}

// The shipped master with one more directory entry, for a file its end does
// not hold: the directory grows by that entry and every offset moves with it.
std::string with_entry_past_the_end(const std::string& master) {
    auto le = [](const std::string& b, size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
        return v;
    };
    auto put = [](std::string& b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
    };
    const std::string extra = "LOST.PBM";
    const uint32_t count = le(master, 0, 2);
    const uint32_t grow = uint32_t(1 + extra.size() + 8);
    std::string dir;
    put(dir, count + 1, 2);
    size_t at = 2;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t len = uint8_t(master[at]);
        dir += master.substr(at, 1 + len);
        put(dir, le(master, at + 1 + len, 4) + grow, 4);
        put(dir, le(master, at + 5 + len, 4), 4);
        at += 1 + len + 8;
    }
    dir += char(extra.size()) + extra;
    put(dir, uint32_t(master.size()) + grow + 100, 4);  // 100 bytes past the end
    put(dir, 64, 4);
    return dir + master.substr(at);
}

TEST_F(Flipshow, AMasterWithOneEntryPastItsEndStillServesItsPictures) {
    std::ofstream(dir_.path() / "flipshow.dat", std::ios::binary)
        << with_entry_past_the_end(e2e::read_file(MASTER));
    const e2e::Outcome r = run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, LOADING + CREDITS);
    EXPECT_NE(frame_in("a.png").first, -1);
}

TEST_F(Flipshow, TheStripHasPerforationsAndNothingIsDrawnOutsideTheClipWindow) {
    copy(MASTER, "flipshow.dat");
    ASSERT_EQ(run().exit_code, 0);
    const e2e::Picture p = e2e::read_png(dir_.path() / "b.png");
    ASSERT_TRUE(p.loaded());
    ASSERT_EQ(p.width, 360);
    ASSERT_EQ(p.height, 240);
    const uint32_t white = default_rgb(WHITE);
    // Strip from x = 80 to 283, y = 90 to 157; holes of 4 x 4 every 10 pixels.
    for (int i = 0; i < 20; ++i) {
        const int x = 84 + 10 * i;
        EXPECT_EQ(p.at(x, 92), 0u) << i;
        EXPECT_EQ(p.at(x + 3, 95), 0u) << i;
        EXPECT_EQ(p.at(x, 152), 0u) << i;
        EXPECT_EQ(p.at(x + 4, 92), white) << i;
    }
    EXPECT_EQ(p.at(80, 90), white);
    EXPECT_EQ(p.at(283, 157), white);
    EXPECT_EQ(p.at(79, 120), 0u);
    EXPECT_EQ(p.at(284, 120), 0u);
    // The clip window is in byte columns: from w + 2 = 82 it starts at
    // pixel 80. Left and right of it the pictures' rows stay black, whatever
    // ran past.
    for (int y = PICTURE_Y; y < PICTURE_Y + H; ++y) {
        for (int x = 0; x < CLIP_LEFT; ++x) ASSERT_EQ(p.at(x, y), 0u) << x << "," << y;
        for (int x = CLIP_END; x < 360; ++x) ASSERT_EQ(p.at(x, y), 0u) << x << "," << y;
    }
}

// The two caption lines in the program's own font, centred in 340 pixels
// from x = 10: white with a grey shadow, then dark grey one line lower.
TEST_F(Flipshow, TheCaptionsAreCentredAboveTheStripInTheirGreys) {
    copy(MASTER, "flipshow.dat");
    ASSERT_EQ(run().exit_code, 0);
    const e2e::Picture p = e2e::read_png(dir_.path() / "a.png");
    ASSERT_TRUE(p.loaded());
    struct Band {
        int y0, y1;
        uint32_t colour;
    };
    const uint32_t white = default_rgb(255), shadow = default_rgb(153), dark = default_rgb(253);
    for (const Band& b : {Band{10, 19, white}, Band{11, 20, shadow}, Band{23, 32, dark}}) {
        int min_x = 360, max_x = -1, n = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 360; ++x)
                if (p.at(x, y) == b.colour) {
                    EXPECT_TRUE(y >= b.y0 && y < b.y1) << x << "," << y;
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                    ++n;
                }
        EXPECT_GT(n, 100);
        EXPECT_GE(min_x, 10);
        EXPECT_LE(max_x, 350);
        EXPECT_NEAR((min_x + max_x) / 2.0, 10 + 340 / 2.0, 6);
    }
}

TEST_F(Flipshow, WithTheMasterFileLooseBitmapsAreNotUsed) {
    copy(MASTER, "flipshow.dat");
    // Loose pictures of another size and colour; a frame of them would show.
    const std::string other = std::string("\x04\x08", 2) + std::string(4 * 4 * 8, '\x23');
    for (int i = 1; i <= 3; ++i) std::ofstream(dir_.path() / ("ani_pic" + std::to_string(i) + ".pbm"), std::ios::binary) << other;
    ASSERT_EQ(run().exit_code, 0);
    EXPECT_NE(frame_in("a.png").first, -1);
}

TEST_F(Flipshow, WithoutTheMasterFileLoosePbmsAndThenPcxPicturesServe) {
    for (const std::string ext : {".pbm", ".pcx"}) {
        e2e::ScratchDir dir;
        for (int i = 1; i <= 3; ++i)
            fs::copy_file(FRAMES / ("ani_pic" + std::to_string(i) + ext), dir.path() / ("ani_pic" + std::to_string(i) + ext));
        const e2e::Outcome r = e2e::run("flipshow", dir.path(), {},
                                        {e2e::script_env(dir.path(), "wait 60\nshot a.png\nkey Space\n"), e2e::shots_env(dir.path())});
        ASSERT_EQ(r.exit_code, 0) << ext << r.err;
        EXPECT_EQ(r.out, NO_MASTER + LOADING + CREDITS) << ext;
        const e2e::Picture p = e2e::read_png(dir.path() / "a.png");
        ASSERT_TRUE(p.loaded()) << ext;
        bool found = false;
        for (int i = 1; i <= 3 && !found; ++i) found = find_frame(p, frame(i)).has_value();
        EXPECT_TRUE(found) << ext;
    }
}

TEST_F(Flipshow, MissingOrUnusablePicturesAreNamedAndNothingIsShown) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> prepare;
        std::string says;
    };
    auto put = [](const fs::path& d, int i, const std::string& ext) {
        fs::copy_file(FRAMES / ("ani_pic" + std::to_string(i) + ext), d / ("ani_pic" + std::to_string(i) + ext));
    };
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}, "ani_pic1.pbm not found."},
        {"only the first", [&](const fs::path& d) { put(d, 1, ".pbm"); }, "ani_pic2.pbm not found."},
        {"a PCX picture 256 pixels wide",
         [&](const fs::path& d) {
             put(d, 1, ".pcx");
             std::fstream f(d / "ani_pic1.pcx", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(8);
             f.put(char(255)).put(0);  // right edge 255: 256 pixels
         },
         "ani_pic1.pbm-File format error"},
    };
    for (const Case& c : cases) {
        e2e::ScratchDir dir;
        c.prepare(dir.path());
        const e2e::Outcome r = e2e::run("flipshow", dir.path());
        EXPECT_EQ(r.exit_code, 1) << c.what << r.err;
        EXPECT_EQ(r.out, NO_MASTER + LOADING + c.says + "\n") << c.what;
    }
}

}  // namespace
