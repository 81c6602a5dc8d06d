// titlegen: draws blixor97's title and high-score pictures and writes them
// with the library's SCR writer into the current folder:
//   TITLE1.SCR  the opening picture: a ringed planet rising over a moon's
//               horizon, "PLANOR PRESENTS"
//   TITLE2.SCR  the title: "BLIXOR 97" in large letters over black space,
//               where the title's star field flies (it draws only on black,
//               in the grey ramp 233..255, so the picture stays below 233)
//   TITLE3.SCR  the high-score screen: a trophy above, a frame around the
//               middle band where the prompts and the name field go (rows
//               77 to 122 stay dark)
//
//   titlegen
//
// Each picture is drawn into the emulated machine's video memory in mode 0
// and saved with SaveSCR. Large letters are the BIOS 8 x 14 font drawn small
// below the picture, read back pixel by pixel and blown up into blocks.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_Text.h"
#include "X_Triangle.h"
#include "platform/dos/runtime.h"

namespace {

constexpr Word W = 320, H = 200;
constexpr Word SCRATCH_ROW = 400;  // small text is drawn here, below the picture
constexpr Byte BIOS_8X8 = 0, BIOS_8X14 = 1;
constexpr Byte SCRATCH_INK = 255;

using Palette = std::array<uint8_t, PALETTE_BYTES>;

void set(Palette& p, int i, int r, int g, int b) {
    p[size_t(3 * i)] = uint8_t(std::clamp(r, 0, 63));
    p[size_t(3 * i + 1)] = uint8_t(std::clamp(g, 0, 63));
    p[size_t(3 * i + 2)] = uint8_t(std::clamp(b, 0, 63));
}

// A ramp of n entries from colour a to colour b.
void ramp(Palette& p, int first, int n, std::array<int, 3> a, std::array<int, 3> b) {
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? double(i) / (n - 1) : 0;
        set(p, first + i, int(std::lround(a[0] + (b[0] - a[0]) * t)), int(std::lround(a[1] + (b[1] - a[1]) * t)),
            int(std::lround(a[2] + (b[2] - a[2]) * t)));
    }
}

// Fixed specks of light (never black, so the flying stars pass behind them).
void specks(int count, Byte first, int shades, uint32_t seed, Word max_y) {
    uint32_t s = seed;
    auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return (s >> 16) & 0x7FFF;
    };
    for (int i = 0; i < count; ++i) {
        const Word x = Word(next() % W), y = Word(next() % max_y);
        PutPixel(x, y, Byte(first + next() % Word(shades)));
    }
}

// A filled disc, each pixel's colour from shade(dx, dy) (0 = skip).
template <typename Shade>
void disc(int cx, int cy, int r, Shade shade) {
    for (int dy = -r; dy <= r; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= int(H)) continue;
        const int half = int(std::sqrt(double(r * r - dy * dy)));
        for (int dx = -half; dx <= half; ++dx) {
            const int x = cx + dx;
            if (x < 0 || x >= int(W)) continue;
            const Byte c = shade(dx, dy);
            if (c) PutPixel(Word(x), Word(y), c);
        }
    }
}

// Text in the current font, scale times larger, with its top-left at (x, y);
// colour(row of the glyph) gives each row of the letters its colour, and the
// shadow colour (0 = none) is put one block down and right.
template <typename RowColour>
void big_text(int x, int y, int scale, const std::string& text, RowColour colour, Byte shadow) {
    const int w = TextWidth(text), h = LineHeight();
    box(0, SCRATCH_ROW, W, Word(SCRATCH_ROW + h), 0);
    OutText(0, Integer(SCRATCH_ROW), SCRATCH_INK, text);
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        const int off = pass == 0 ? scale / 2 + 1 : 0;
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < w; ++gx) {
                if (GetPixel(Word(gx), Word(SCRATCH_ROW + gy)) != SCRATCH_INK) continue;
                const Byte c = pass == 0 ? shadow : colour(gy);
                box(Word(x + gx * scale + off), Word(y + gy * scale + off), Word(x + (gx + 1) * scale + off),
                    Word(y + (gy + 1) * scale + off), c);
            }
    }
    box(0, SCRATCH_ROW, W, Word(SCRATCH_ROW + h), 0);
}

void centred(Integer y, Byte colour, const std::string& s) { OutText(0, y, colour, CenterPad(s, W)); }

// --- TITLE1: planet rise ---------------------------------------------------
// 1..31 sky, 32..63 planet, 64..79 rings, 80..95 moon ground, 96..103 specks,
// 104..119 letters, 120 letter shadow.
Palette title1() {
    Palette p{};
    ramp(p, 1, 31, {0, 0, 6}, {10, 4, 22});
    ramp(p, 32, 32, {6, 2, 0}, {63, 44, 20});
    ramp(p, 64, 16, {12, 10, 8}, {56, 52, 40});
    ramp(p, 80, 16, {4, 4, 6}, {30, 30, 34});
    ramp(p, 96, 8, {20, 20, 28}, {63, 63, 63});
    ramp(p, 104, 16, {63, 63, 40}, {40, 20, 63});
    set(p, 120, 4, 0, 10);
    return p;
}

void draw_title1() {
    for (Word y = 0; y < H; ++y) box(0, y, W, Word(y + 1), Byte(1 + y * 31 / H));
    specks(140, 96, 8, 7, 150);
    // The planet, lit from the upper left, half behind the horizon.
    disc(200, 150, 70, [](int dx, int dy) {
        const double light = (-dx * 0.6 - dy * 0.8) / 70.0;
        return Byte(32 + std::clamp(int(16 + light * 16), 0, 31));
    });
    // Its ring: a flat ellipse band in front of the planet's lower half.
    for (int a = 0; a < 3600; ++a) {
        const double t = a * M_PI / 1800.0;
        for (int k = 0; k < 6; ++k) {
            const double rx = 110 + k * 3, ry = 18 + k * 0.6;
            const int x = int(200 + rx * std::cos(t)), y = int(150 + ry * std::sin(t) - 8);
            const bool behind = std::sin(t) < 0 && std::hypot(x - 200, y - 150) < 70;
            if (!behind && x >= 0 && x < int(W) && y >= 0 && y < 170)
                PutPixel(Word(x), Word(y), Byte(64 + 15 - k * 2 - (std::cos(t) < 0 ? 3 : 0)));
        }
    }
    // The moon's ground: a curved horizon with a few craters.
    for (int x = 0; x < int(W); ++x) {
        const int top = 165 + int(12 * std::pow((x - 130) / 190.0, 2));
        for (int y = top; y < int(H); ++y) PutPixel(Word(x), Word(y), Byte(80 + std::clamp(15 - (y - top) / 2, 0, 15)));
    }
    for (const auto [cx, cy, r] : {std::array{40, 186, 9}, std::array{250, 192, 6}, std::array{150, 182, 4}})
        disc(cx, cy, r, [r = r](int dx, int dy) { return Byte(80 + std::clamp(4 + (dx + dy) * 6 / r, 0, 15)); });
    SetFont(BIOS_8X14);
    big_text(16, 20, 2, "PLANOR", [](int gy) { return Byte(104 + gy); }, 120);
    big_text(16 + 6 * 16 + 14, 20, 2, "PRESENTS", [](int gy) { return Byte(104 + gy); }, 120);
}

// --- TITLE2: the title ------------------------------------------------------
// 1..28 letters (gold to red), 29 shadow, 30..45 planet, 46..53 specks,
// 60 subtitle, 229 the title's bottom texts.
Palette title2() {
    Palette p{};
    ramp(p, 1, 28, {63, 60, 20}, {50, 6, 4});
    set(p, 29, 10, 2, 16);
    ramp(p, 30, 16, {0, 4, 12}, {10, 40, 63});
    ramp(p, 46, 8, {16, 16, 22}, {44, 44, 50});
    set(p, 60, 40, 52, 63);
    set(p, 229, 30, 60, 63);
    return p;
}

void draw_title2() {
    specks(60, 46, 8, 97, 200);
    // A blue planet in the lower right corner, its night side to the centre.
    disc(300, 215, 90, [](int dx, int dy) {
        const double light = (dx * 0.5 - dy * 0.86) / 90.0;
        return Byte(30 + std::clamp(int(6 + light * 12), 0, 15));
    });
    SetFont(BIOS_8X14);
    const int scale = 4, letters = 9;
    big_text(int(W) / 2 - letters * 8 * scale / 2, 12, scale, "BLIXOR 97", [](int gy) { return Byte(1 + gy * 2); }, 29);
    SetFont(BIOS_8X8);
    centred(76, 60, "THE LAST DEFENCE OF MODE X");
}

// --- TITLE3: the high-score screen -------------------------------------------
// 1..16 frame, 17..32 trophy gold, 33 trophy shadow, 34..41 specks,
// 254 prompts (gold), 255 text (white).
Palette title3() {
    Palette p{};
    ramp(p, 1, 16, {4, 6, 20}, {30, 40, 63});
    ramp(p, 17, 16, {30, 18, 0}, {63, 58, 30});
    set(p, 33, 12, 6, 0);
    ramp(p, 34, 8, {14, 14, 20}, {44, 44, 52});
    set(p, 254, 63, 50, 10);
    set(p, 255, 63, 63, 63);
    return p;
}

void draw_title3() {
    specks(80, 34, 8, 31, 200);
    // The frame around the band of the prompts: rows 68..132.
    for (int k = 0; k < 8; ++k) {
        const Byte c = Byte(1 + 15 - k * 2);
        Line(Word(20 + k), Word(68 - k), Word(299 - k), Word(68 - k), c);
        Line(Word(20 + k), Word(132 + k), Word(299 - k), Word(132 + k), c);
    }
    box(28, 69, 292, 132, 0);
    // A trophy: cup, handles, stem, base.
    const int cx = int(W) / 2;
    disc(cx, 22, 20, [](int dx, int dy) { return dy < 0 ? Byte(0) : Byte(17 + std::clamp(12 - dx / 3 - dy / 4, 0, 15)); });
    box(Word(cx - 20), 10, Word(cx + 21), 23, 0);
    for (int y = 10; y < 23; ++y) box(Word(cx - 20), Word(y), Word(cx + 21), Word(y + 1), Byte(17 + 14 - (y - 10) / 2));
    for (const int side : {-1, 1}) {
        disc(cx + side * 24, 24, 7, [](int dx, int dy) { return dx * dx + dy * dy > 16 ? Byte(26) : Byte(0); });
    }
    FillTriangle(Integer(cx - 4), 42, Integer(cx + 4), 42, Integer(cx), 34, 22);
    box(Word(cx - 3), 42, Word(cx + 4), 52, 24);
    box(Word(cx - 14), 52, Word(cx + 15), 58, 30);
    box(Word(cx - 18), 58, Word(cx + 19), 62, 20);
    // Laurels at the bottom.
    for (int i = 0; i < 9; ++i)
        for (const int side : {-1, 1}) {
            const int x = cx + side * (20 + i * 12), y = 170 - int(std::abs(i - 4) * 2);
            FillTriangle(Integer(x), Integer(y - 6), Integer(x + side * 10), Integer(y), Integer(x), Integer(y + 6),
                         Byte(17 + 4 + i));
        }
    SetFont(BIOS_8X8);
    centred(186, 254, "HALL OF FAME");
}

void save(const std::string& name, const Palette& p) { SaveSCR(name, p, H); }

int titlegen() {
    x_set_mode(0, W);
    InitFonts();
    x_clear_vram();
    draw_title1();
    save("TITLE1.SCR", title1());
    x_clear_vram();
    draw_title2();
    save("TITLE2.SCR", title2());
    x_clear_vram();
    draw_title3();
    save("TITLE3.SCR", title3());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return pc::run_program(argc, argv, titlegen);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "titlegen: %s\n", e.what());
        return 1;
    }
}
