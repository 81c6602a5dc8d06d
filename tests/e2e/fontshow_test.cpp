// fontshow end to end: two screenshots some frames apart. The tiles show the
// shaded disc at some phase of its circle, the phase moves between the shots,
// and the greys of the text stay where the text was drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr int TILE = 15;
constexpr int TILED_WIDTH = 23 * TILE;  // 345: the tiles end here, column 345 is colour 0
constexpr int LINE = 15;                // 8x14 font line height
const uint32_t TEXT = e2e::dac_rgb(60, 60, 60);
const uint32_t SHADOW = e2e::dac_rgb(36, 36, 36);

int wave(double (*f)(double), int k) { return int(std::trunc(f(k * std::numbers::pi / 180) * 50)) + 100; }

// Blue of the disc at (i, j): bright in the middle, darker with distance.
uint8_t disc_blue(int i, int j) {
    return uint8_t(63 - int(std::trunc(4 * std::hypot(7.5 - i, 7.5 - j))));
}

// Colour of tile pixel (x, y) at phase k: entry 15y + x + 1 holds the shade
// of the disc moved by (Sine[k], Cosine[k]).
uint32_t tile_colour(int x, int y, int k) {
    const int u = (x + wave(std::sin, k)) % TILE, v = (y + wave(std::cos, k)) % TILE;
    return e2e::dac_rgb(0, 0, disc_blue(u, v));
}

bool is_text(uint32_t c) { return c == TEXT || c == SHADOW; }

// The phases whose palette explains every background pixel of the shot
// (pixels under the text are skipped).
std::set<int> matching_phases(const e2e::Picture& shot) {
    std::set<int> ks;
    for (int k = 0; k < 360; ++k) {
        bool all = true;
        for (int y = 0; y < shot.height && all; ++y)
            for (int x = 0; x < TILED_WIDTH && all; ++x)
                if (!is_text(shot.at(x, y)) && shot.at(x, y) != tile_colour(x % TILE, y % TILE, k)) all = false;
        if (all) ks.insert(k);
    }
    return ks;
}

class Fontshow : public ::testing::Test {
protected:
    void SetUp() override {
        r_ = e2e::run("fontshow", dir_.path(), {},
                      {e2e::script_env(dir_.path(), "wait 10\nshot a.png\nwait 40\nshot b.png\nkey Space\nwait 33\nshot c.png\n"),
                       e2e::shots_env(dir_.path())});
        a_ = e2e::read_png(dir_.path() / "a.png");
        b_ = e2e::read_png(dir_.path() / "b.png");
        c_ = e2e::read_png(dir_.path() / "c.png");
    }
    e2e::ScratchDir dir_;
    e2e::Outcome r_;
    e2e::Picture a_, b_, c_;
};

TEST_F(Fontshow, EndsWithExitCode0OnAKeyAfterShowingMode360x240) {
    EXPECT_EQ(r_.exit_code, 0) << r_.err;
    EXPECT_EQ(r_.out, "");
    ASSERT_TRUE(a_.loaded() && b_.loaded());
    EXPECT_EQ(a_.width, 360);
    EXPECT_EQ(a_.height, 240);
}

TEST_F(Fontshow, EveryTileShowsTheShadedDiscAtOnePhaseAndThePhaseMoves) {
    ASSERT_TRUE(a_.loaded() && b_.loaded());
    const std::set<int> ka = matching_phases(a_), kb = matching_phases(b_);
    ASSERT_FALSE(ka.empty());
    ASSERT_FALSE(kb.empty());
    // One palette upload per frame: 40 frames later the phase is about 40 on.
    bool forty_on = false;
    for (int k : ka)
        for (int d = 39; d <= 41; ++d) forty_on = forty_on || kb.count((k + d) % 360);
    EXPECT_TRUE(forty_on);
    EXPECT_EQ(ka.count(*kb.begin()), 0u);
    // Right of the tiles: colour 0 of the tile's 16th column, and memory
    // never drawn.
    for (int y = 0; y < 200; y += 7) EXPECT_EQ(a_.at(TILED_WIDTH + 5, y), 0u) << y;
}

TEST_F(Fontshow, TheGreysOfTheTextStayPutWhileTheBackgroundChanges) {
    ASSERT_TRUE(a_.loaded() && b_.loaded());
    int text_pixels = 0, changed = 0;
    std::set<int> text_rows;
    for (int y = 0; y < a_.height; ++y)
        for (int x = 0; x < a_.width; ++x) {
            const uint32_t c = a_.at(x, y);
            if (is_text(c)) {
                ++text_pixels;
                text_rows.insert(y / LINE);
                EXPECT_EQ(b_.at(x, y), c) << x << "," << y;
            } else if (b_.at(x, y) != c) {
                ++changed;
            }
        }
    EXPECT_GT(text_pixels, 1000);
    EXPECT_GT(changed, 10000);
    // Nine lines of greetings from line 2 on, and the bottom line.
    EXPECT_EQ(text_rows, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 15}));
}

}  // namespace

namespace {

// After the key the whole palette fades out over 65 frames: half-way the
// text's grey is about half as bright, and still grey.
TEST_F(Fontshow, AfterTheKeyThePaletteFadesToBlack) {
    ASSERT_TRUE(a_.loaded() && c_.loaded());
    int checked = 0;
    for (int y = 0; y < a_.height && checked < 50; ++y)
        for (int x = 0; x < a_.width && checked < 50; ++x)
            if (a_.at(x, y) == TEXT) {
                const uint32_t c = c_.at(x, y);
                const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
                EXPECT_TRUE(r == g && g == b) << x << "," << y;
                EXPECT_GT(r, 243 / 4) << x << "," << y;
                EXPECT_LT(r, 243 * 3 / 4) << x << "," << y;
                ++checked;
            }
    EXPECT_EQ(checked, 50);
}

}  // namespace
