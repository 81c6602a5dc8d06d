// modeshow end to end: the mode list at the terminal, the test screen of
// several modes compared pixel by pixel with a picture built here from the
// screen's layout (grid, swatches in the default palette, the two texts in
// the BIOS 8x8 font, the status line, the mouse cursor), the status line
// following the mouse, and the refusal of numbers that are no mode.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>
#include <vector>

#include "platform/bios/bios_fonts.h"
#include "png_picture.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

// --- expectations built from the screen's layout ---

struct ModeSize {
    int mode, width, height;
};
// Visible sizes of the fourteen modes.
const std::array<ModeSize, 14> MODE_SIZES = {{{0, 320, 200},
                                              {1, 320, 240},
                                              {2, 360, 200},
                                              {3, 360, 240},
                                              {4, 376, 282},
                                              {5, 320, 400},
                                              {6, 320, 480},
                                              {7, 360, 400},
                                              {8, 360, 480},
                                              {9, 360, 360},
                                              {10, 376, 308},
                                              {11, 376, 564},
                                              {12, 256, 200},
                                              {13, 256, 240}}};

using testpng::Rgb;  // red, green, blue

uint8_t dac_to_8bit(int v) { return uint8_t((v * 255 + 31) / 63); }

// The default palette: a 6 x 7 x 6 colour cube and four greys.
Rgb default_colour(int c) {
    static const std::array<int, 4> GREYS = {12, 25, 50, 63};
    if (c >= 252) {
        const uint8_t v = dac_to_8bit(GREYS[size_t(c - 252)]);
        return {v, v, v};
    }
    return {dac_to_8bit(c / 42 * 12), dac_to_8bit(c % 42 / 6 * 10), dac_to_8bit(c % 6 * 12)};
}

constexpr int WHITE = 255, DARK_GREY = 253, MIDDLE_GREY = 153;
constexpr int GLYPH = 8;       // the 8x8 font: 8 pixels a character
constexpr int LINE_HEIGHT = 9;  // its line height

// A picture of palette indexes, drawn the way the program draws.
class Model {
public:
    Model(int w, int h) : w_(w), h_(h), px_(size_t(w * h), 0) {}
    int width() const { return w_; }
    int height() const { return h_; }
    int at(int x, int y) const { return px_[size_t(y * w_ + x)]; }
    void put(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[size_t(y * w_ + x)] = c;
    }
    void fill(int x1, int y1, int x2, int y2, int c) {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) put(x, y, c);
    }
    // Text in the BIOS 8x8 font, only the set pixels.
    void text(int x, int y, int c, const std::string& s) {
        const uint8_t* font = pc::bios_font_8x8();
        for (size_t k = 0; k < s.size(); ++k)
            for (int row = 0; row < GLYPH; ++row) {
                const uint8_t bits = font[uint8_t(s[k]) * GLYPH + row];
                for (int col = 0; col < GLYPH; ++col)
                    if (bits & (0x80 >> col)) put(x + int(k) * GLYPH + col, y + row, c);
            }
    }
    void cursor(int x, int y) {
        static const std::array<uint8_t, 14> ARROW = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F,
                                                      0xFF, 0xFF, 0x1C, 0x3C, 0x7C, 0x00, 0x00};
        for (int row = 0; row < 14; ++row)
            for (int col = 0; col < 8; ++col)
                if (ARROW[size_t(row)] & (1 << col)) put(x + col, y + row, WHITE);
    }

private:
    int w_, h_;
    std::vector<int> px_;
};

// A number centred in a field of `width` pixels, a space added on each side
// while it still fits.
std::string centred(int n, int width) {
    std::string s = std::to_string(n);
    while (int(s.size() + 2) * GLYPH <= width) s = " " + s + " ";
    return s;
}

std::string status_text(int x, int y, int colour, int buttons) {
    return "(" + centred(x, 40) + "," + centred(y, 40) + ") : " + centred(colour, 50) +
           "  Status :" + std::to_string(buttons);
}

int status_top(int height) { return height - 4 * LINE_HEIGHT; }

// Everything but the status line and the cursor.
Model test_screen(int w, int h) {
    Model m(w, h);
    for (int x = 50; x <= w; x += 50) m.fill(x, 0, x + 1, h, WHITE);
    for (int y = 50; y <= h; y += 50) m.fill(0, y, w, y + 1, WHITE);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 42; ++j) m.fill(8 * j, 19 * i + 5, 8 * j + 6, 19 * i + 20, 42 * i + j);
    for (int c = 252; c <= 255; ++c) m.fill(336, 19 * (c - 252) + 5, 342, 19 * (c - 252) + 20, c);
    const std::string exit_text = "Press any Key to Exit";
    const int ex = w - int(exit_text.size()) * GLYPH - 1, ey = h - LINE_HEIGHT - 1;
    m.text(ex + 1, ey + 1, DARK_GREY, exit_text);
    m.text(ex, ey, WHITE, exit_text);
    const std::vector<std::pair<std::string, int>> parts = {
        {"This ", WHITE}, {"is ", 23}, {"a ", 216}, {"test ", WHITE}, {"for ", 36}, {"me.", 138}};
    int x = 10;
    const int y = h - 2 * LINE_HEIGHT - 1;
    for (const auto& [s, c] : parts) {
        m.text(x + 1, y + 1, MIDDLE_GREY, s);
        m.text(x, y, c, s);
        x += int(s.size()) * GLYPH;
    }
    return m;
}

// The whole screen with the mouse at (mx, my) and the given buttons.
Model screen_with_mouse(int w, int h, int mx, int my, int buttons, bool with_cursor = true) {
    Model m = test_screen(w, h);
    const int top = status_top(h);
    const int colour = m.at(mx, my);
    m.fill(1, top, w, top + LINE_HEIGHT, 0);
    m.text(1, top, WHITE, status_text(mx, my, colour, buttons));
    if (with_cursor) m.cursor(mx, my);
    return m;
}

// --- screenshots ---

using testpng::Picture;

bool read_png(const fs::path& path, Picture& pic) { return testpng::read_png(path.string(), pic); }

// Pixels of the picture that differ from the model; the first few described.
int mismatches(const Picture& pic, const Model& m, std::string& first) {
    int n = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const Rgb want = default_colour(m.at(x, y)), got = pic.at(x, y);
            if (want == got) continue;
            if (++n <= 5)
                first += " (" + std::to_string(x) + "," + std::to_string(y) + ") wants colour " +
                         std::to_string(m.at(x, y)) + " got rgb " + std::to_string(got[0]) + "," +
                         std::to_string(got[1]) + "," + std::to_string(got[2]) + ";";
        }
    return n;
}

bool rows_equal(const Picture& a, const Picture& b, int y1, int y2) {
    for (int y = y1; y < y2; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.at(x, y) == b.at(x, y))) return false;
    return true;
}

std::string script(const std::string& name) {
    return std::string(PLANOR_SOURCE_DIR) + "/tests/e2e/scripts/" + name;
}

e2e::Outcome run_modeshow(const e2e::ScratchDir& dir, const std::string& input,
                          const std::string& script_name = "") {
    std::vector<std::string> env = {"PLANOR_SHOTS=" + dir.path().string()};
    if (!script_name.empty()) env.push_back("PLANOR_SCRIPT=" + script(script_name));
    return e2e::run("modeshow", dir.path(), {}, env, input);
}

// The terminal lines up to the prompt, built from the mode sizes.
std::vector<std::string> mode_list_lines() {
    std::vector<std::string> v = {"! All Modes with 256 Color ! Some Modes only on Multisync.", ""};
    std::string line;
    for (const ModeSize& m : MODE_SIZES) {
        const std::string n = m.mode < 10 ? " " + std::to_string(m.mode) : std::to_string(m.mode);
        line += "[" + n + "]   with  " + std::to_string(m.width) + "x" + std::to_string(m.height) +
                " Pixel.    ";
        if (m.mode % 2 == 1) {
            v.push_back(line);
            line.clear();
        }
    }
    return v;
}

}  // namespace

TEST(Modeshow, ListsTheModesTwoToALineAndEndsCleanlyAtEndOfInput) {
    e2e::ScratchDir dir;
    const e2e::Outcome r = run_modeshow(dir, "");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> want = mode_list_lines();
    want.push_back("Select Mode ?");
    want.push_back("No more input - no mode shown.");
    const std::vector<std::string> got = e2e::lines(r.out);
    EXPECT_EQ(got, want);
    ASSERT_GE(got.size(), 7u);
    EXPECT_EQ(got[6], "[ 8]   with  360x480 Pixel.    [ 9]   with  360x360 Pixel.    ");
}

class ModeshowScreen : public ::testing::TestWithParam<ModeSize> {};

// Rest, move, button: every screenshot is the mode's size and equals the
// picture built from the layout, pixel for pixel.
TEST_P(ModeshowScreen, ShowsGridSwatchesTextsCursorAndALiveStatusLine) {
    const ModeSize mode = GetParam();
    e2e::ScratchDir dir;
    const e2e::Outcome r = run_modeshow(dir, std::to_string(mode.mode) + "\n", "modeshow_screen.txt");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    struct Shot {
        const char* file;
        int mx, my, buttons;
    };
    const std::array<Shot, 4> shots = {{{"rest1.png", 1, 1, 0},
                                        {"rest2.png", 1, 1, 0},
                                        {"moved.png", 130, 50, 0},
                                        {"pressed.png", 130, 50, 1}}};
    std::array<Picture, 4> pics;
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(shots[i].file);
        ASSERT_TRUE(read_png(dir.path() / shots[i].file, pics[i]));
        ASSERT_EQ(pics[i].width, mode.width);
        ASSERT_EQ(pics[i].height, mode.height);
        const Model want =
            screen_with_mouse(mode.width, mode.height, shots[i].mx, shots[i].my, shots[i].buttons);
        std::string first;
        EXPECT_EQ(mismatches(pics[i], want, first), 0) << first;
    }
    // Fixed points of the layout, independent of the model above.
    const Picture& rest = pics[0];
    for (int x = 50; x < mode.width; x += 50)
        EXPECT_EQ(rest.at(x, 130), (Rgb{255, 255, 255})) << "grid column " << x;
    EXPECT_EQ(rest.at(129, 51), default_colour(100)) << "swatch of colour 100";
    EXPECT_EQ(default_colour(100), (Rgb{97, 81, 194}));
    const int top = status_top(mode.height);
    EXPECT_TRUE(rows_equal(pics[0], pics[1], top, top + LINE_HEIGHT)) << "redrawn while resting";
    EXPECT_FALSE(rows_equal(pics[1], pics[2], top, top + LINE_HEIGHT)) << "not redrawn after a move";
    EXPECT_FALSE(rows_equal(pics[2], pics[3], top, top + LINE_HEIGHT)) << "not redrawn after a press";
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeshowScreen,
                         ::testing::Values(MODE_SIZES[0], MODE_SIZES[3], MODE_SIZES[8],
                                           MODE_SIZES[11], MODE_SIZES[12]),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(Modeshow, AcceptsSpacesAndAPlusSignAroundTheNumber) {
    e2e::ScratchDir dir;
    const e2e::Outcome r = run_modeshow(dir, " +3 \n", "modeshow_screen.txt");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Picture pic;
    ASSERT_TRUE(read_png(dir.path() / "rest1.png", pic));
    EXPECT_EQ(pic.width, 360);
    EXPECT_EQ(pic.height, 240);
}

// Without a mouse driver the screen has no cursor and the status line,
// drawn once, shows the position the mouse unit starts from.
TEST(Modeshow, WithoutMouseDriverDrawsTheStatusLineOnceAndNoCursor) {
    e2e::ScratchDir dir;
    const e2e::Outcome r = e2e::run("modeshow", dir.path(), {},
                                    {"PLANOR_SHOTS=" + dir.path().string(), "PLANOR_MOUSE=none",
                                     "PLANOR_SCRIPT=" + script("modeshow_screen.txt")},
                                    "0\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* file : {"rest1.png", "moved.png", "pressed.png"}) {
        SCOPED_TRACE(file);
        Picture pic;
        ASSERT_TRUE(read_png(dir.path() / file, pic));
        ASSERT_EQ(pic.width, 320);
        ASSERT_EQ(pic.height, 200);
        std::string first;
        EXPECT_EQ(mismatches(pic, screen_with_mouse(320, 200, 0, 0, 0, false), first), 0) << first;
    }
}

struct Refusal {
    const char* name;
    const char* input;
    const char* reason;
};

class ModeshowRefuses : public ::testing::TestWithParam<Refusal> {};

// A number that is no mode leaves the machine in text mode with the reason
// on the terminal and the text screen; a key ends the program normally.
TEST_P(ModeshowRefuses, StaysInTextModeWithTheReasonUntilAKey) {
    const Refusal c = GetParam();
    e2e::ScratchDir dir;
    const e2e::Outcome r = run_modeshow(dir, std::string(c.input) + "\n", "modeshow_refused.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> screen = mode_list_lines();
    screen.push_back("Select Mode ?");
    screen.push_back(c.reason);
    screen.push_back("Press any Key to Exit");
    EXPECT_EQ(e2e::lines(r.out), screen);

    // Text mode 03h: 80 x 25 cells of 9 x 16 pixels. A cell is lit exactly
    // where the terminal text has a visible character.
    Picture pic;
    ASSERT_TRUE(read_png(dir.path() / "text.png", pic));
    ASSERT_EQ(pic.width, 720);
    ASSERT_EQ(pic.height, 400);
    constexpr int CELL_W = 9, CELL_H = 16, COLS = 80, ROWS = 25;
    int wrong = 0;
    std::string first;
    for (int row = 0; row < ROWS; ++row)
        for (int col = 0; col < COLS; ++col) {
            const bool text = size_t(row) < screen.size() && size_t(col) < screen[size_t(row)].size() &&
                              screen[size_t(row)][size_t(col)] != ' ';
            if (row == int(screen.size()) && col == 0) continue;  // the blinking text cursor
            bool lit = false;
            for (int y = 0; y < CELL_H; ++y)
                for (int x = 0; x < CELL_W; ++x)
                    if (!(pic.at(col * CELL_W + x, row * CELL_H + y) == Rgb{0, 0, 0})) lit = true;
            if (lit != text && ++wrong <= 5)
                first += " cell " + std::to_string(col) + "," + std::to_string(row) + (lit ? " lit" : " dark");
        }
    EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, ModeshowRefuses,
    ::testing::Values(Refusal{"Fourteen", "14", "There is no mode 14. Modes are 0 to 13."},
                      Refusal{"BeyondAWord", "99999", "There is no mode 99999. Modes are 0 to 13."},
                      Refusal{"Letters", "abc", "\"abc\" is not a mode number. Modes are 0 to 13."},
                      Refusal{"Negative", " -3 ", "\"-3\" is not a mode number. Modes are 0 to 13."},
                      Refusal{"TrailingLetter", "8x", "\"8x\" is not a mode number. Modes are 0 to 13."},
                      Refusal{"EmptyLine", "", "No mode number was typed. Modes are 0 to 13."}),
    [](const auto& info) { return std::string(info.param.name); });
