// framegen: draws the three frames of flipshow's animation - a small red
// bird flapping its wings, seen from the side and flying left - and writes
// them as planar bitmaps and as 256-colour PCX pictures, plus one sprite for
// the bitmap benchmark.
//
//   framegen OUT_DIR SPRITE_FILE
//
// writes OUT_DIR/ani_pic1.pbm .. ani_pic3.pbm, OUT_DIR/ani_pic1.pcx ..
// ani_pic3.pcx and SPRITE_FILE (the bird of the middle frame on colour 0, so
// that masked draws leave the background around it).
//
// Colours are indexes of the library's default palette (a cube of 6 reds x
// 7 greens x 6 blues, index 42r + 6g + b, and four greys at 252..255); the PCX
// files carry that palette. Every frame keeps a border of sky at least two
// pixels wide on every side: the demo moves the frames two pixels left and
// draws each one opaque, so the sky at the right edge wipes the last frame.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 80;  // a multiple of 4 for the planar form
constexpr int HEIGHT = 48;
constexpr int PLANES = 4;
// The bird is drawn in its own coordinates, this far from the left edge.
constexpr double BIRD_LEFT = 12;

// Colour cube of the default palette.
constexpr uint8_t cube(int r, int g, int b) { return uint8_t(42 * r + 6 * g + b); }
constexpr uint8_t SKY = 255;  // white, the film strip's own colour
constexpr uint8_t BODY = cube(5, 1, 0);
constexpr uint8_t WING = cube(4, 0, 0);
constexpr uint8_t WING_EDGE = cube(3, 0, 0);
constexpr uint8_t BELLY = cube(5, 4, 2);
constexpr uint8_t BEAK = cube(5, 6, 0);
constexpr uint8_t EYE_WHITE = cube(5, 6, 5);
constexpr uint8_t EYE = cube(0, 0, 1);
constexpr uint8_t TAIL = cube(3, 1, 0);
constexpr uint8_t TRANSPARENT = 0;

struct Frame {
    std::vector<uint8_t> px = std::vector<uint8_t>(WIDTH * HEIGHT, SKY);
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT) px[y * WIDTH + x] = c;
    }
    uint8_t at(int x, int y) const { return px[y * WIDTH + x]; }
};

void ellipse(Frame& f, double cx, double cy, double rx, double ry, uint8_t c) {
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const double dx = (x + 0.5 - BIRD_LEFT - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) f.set(x, y, c);
        }
}

double cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

void triangle(Frame& f, double x1, double y1, double x2, double y2, double x3, double y3, uint8_t c) {
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const double px = x + 0.5 - BIRD_LEFT, py = y + 0.5;
            const double a = cross(x1, y1, x2, y2, px, py), b = cross(x2, y2, x3, y3, px, py),
                         d = cross(x3, y3, x1, y1, px, py);
            if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) f.set(x, y, c);
        }
}

// The wing tip of each frame: raised, level, lowered.
struct Tip {
    double x, y;
};
constexpr Tip TIPS[3] = {{40, 3}, {52, 15}, {40, 44}};

Frame draw(int frame) {
    Frame f;
    // Tail feathers behind the body, then body, belly, head.
    triangle(f, 38, 25, 54, 19, 54, 31, TAIL);
    ellipse(f, 31, 26, 13, 8, BODY);
    ellipse(f, 30, 29, 9, 4, BELLY);
    ellipse(f, 18, 20, 7, 6.5, BODY);
    triangle(f, 12, 18, 12, 23, 4, 21, BEAK);
    ellipse(f, 16, 18.5, 2.2, 2.2, EYE_WHITE);
    f.set(int(BIRD_LEFT) + 15, 18, EYE);
    // The wing: a fan from the shoulder to the tip, with a darker edge.
    const Tip t = TIPS[frame];
    triangle(f, 23, 21, 37, 27, t.x, t.y, WING);
    triangle(f, 34, 25.5, 37, 27, t.x, t.y, WING_EDGE);
    return f;
}

// PBM: width / 4, height, then the four planes of HEIGHT rows of WIDTH / 4.
std::vector<uint8_t> to_pbm(const Frame& f) {
    std::vector<uint8_t> b = {uint8_t(WIDTH / PLANES), uint8_t(HEIGHT)};
    for (int p = 0; p < PLANES; ++p)
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = p; x < WIDTH; x += PLANES) b.push_back(f.at(x, y));
    return b;
}

void put_word(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t(v >> 8);
}

// The default palette in 8 bits per component, as a PCX file keeps it.
std::vector<uint8_t> default_palette_8bit() {
    std::vector<uint8_t> pal(768, 0);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b) {
                uint8_t* e = &pal[3 * cube(r, g, b)];
                e[0] = uint8_t(r * 12 * 4);
                e[1] = uint8_t(g * 10 * 4);
                e[2] = uint8_t(b * 12 * 4);
            }
    const int greys[4] = {12, 25, 50, 63};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) pal[3 * (252 + i) + k] = uint8_t(greys[i] * 4);
    return pal;
}

// 256-colour PCX, version 5, one plane of 8 bits, run-length coded rows.
std::vector<uint8_t> to_pcx(const Frame& f) {
    constexpr int HEADER = 128, MAX_RUN = 63;
    std::vector<uint8_t> b(HEADER, 0);
    b[0] = 10;  // maker
    b[1] = 5;   // version
    b[2] = 1;   // run-length coded
    b[3] = 8;   // bits per pixel
    put_word(b, 8, WIDTH - 1);
    put_word(b, 10, HEIGHT - 1);
    put_word(b, 12, 72);
    put_word(b, 14, 72);
    b[65] = 1;  // planes
    put_word(b, 66, WIDTH);
    put_word(b, 68, 1);  // colour palette
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH;) {
            const uint8_t c = f.at(x, y);
            int n = 1;
            while (x + n < WIDTH && n < MAX_RUN && f.at(x + n, y) == c) ++n;
            if (n > 1 || (c & 0xC0) == 0xC0) b.push_back(uint8_t(0xC0 | n));
            b.push_back(c);
            x += n;
        }
    b.push_back(12);  // palette marker
    const std::vector<uint8_t> pal = default_palette_8bit();
    b.insert(b.end(), pal.begin(), pal.end());
    return b;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::fprintf(stderr, "framegen: cannot write %s\n", path.c_str());
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: framegen OUT_DIR SPRITE_FILE\n");
        return 1;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        const Frame f = draw(i);
        const std::string stem = dir + "/ani_pic" + std::to_string(i + 1);
        ok = write(stem + ".pbm", to_pbm(f)) && ok;
        ok = write(stem + ".pcx", to_pcx(f)) && ok;
    }
    Frame sprite = draw(1);
    for (auto& c : sprite.px)
        if (c == SKY) c = TRANSPARENT;
    ok = write(argv[2], to_pbm(sprite)) && ok;
    return ok ? 0 : 1;
}
