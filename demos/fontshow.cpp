// fontshow: shadowed text in the BIOS 8x14 font over a background that moves
// by palette animation alone.
//
// The screen is tiled with one 15 x 15 bitmap whose every pixel has a colour
// of its own (1..225). Each frame those 225 DAC entries are rewritten from a
// shaded blue disc shifted along a circle, so the disc seems to slide under
// the text while not one pixel is written after the start. The text uses the
// greys 250..255, which the animation never touches.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int DEGREES = 360;
constexpr double SWING = 50.0;  // radius of the circle the disc slides along
constexpr int CENTRE = 100;     // table values lie in CENTRE +- SWING

constexpr int TILE = 15;  // the tile's visible size; its 16th column is colour 0
constexpr int TILE_COLOURS = TILE * TILE;
constexpr int TILE_BYTE_WIDTH = 4;  // 16 pixels in each of the four planes
constexpr int TILE_PIXEL_WIDTH = TILE_BYTE_WIDTH * planar::PIXELS_PER_BYTE;
constexpr int TILE_BYTES = 2 + TILE_PIXEL_WIDTH * TILE;
constexpr int TILES_ACROSS = 23;
constexpr int TILES_DOWN = 16;

constexpr double DISC_MIDDLE = 7.5;
constexpr double DISC_FALLOFF = 4.0;  // blue steps per pixel of distance
constexpr int BLUE_FULL = 63;

constexpr int GREY_FIRST = 250;  // greys 250..255 for the text
constexpr int GREY_STEP = 12;
constexpr Byte TEXT_COLOUR = 255;
constexpr Byte TEXT_SHADOW = 253;
// Entries 0..225 are rewritten each frame: 0 stays black, 1..225 the tile.
constexpr Word ANIMATED_ENTRIES = TILE_COLOURS + 1;

constexpr Word MODE_360X240 = 3;
constexpr Word VIRTUAL_WIDTH = 380;
constexpr uint8_t FONT_8X14 = 1;

const std::string GREETING = "Moin ";
constexpr int GREETING_COLUMNS = 7;  // i = 1..7
constexpr int GREETING_ROW_FIRST = 2;
constexpr int GREETING_ROW_LAST = 10;
constexpr int16_t BOTTOM_LINE_X = 10;

struct Tables {
    std::array<Byte, DEGREES> sine{}, cosine{};
    std::array<Byte, TILE_COLOURS * PAL_BYTES_PER_ENTRY> shade{};
    std::array<Byte, PAL_TABLE_BYTES> screen{};
    std::vector<uint8_t> tile = std::vector<uint8_t>(TILE_BYTES, 0);
};

void build_waves(Tables& t) {
    for (int k = 0; k < DEGREES; ++k) {
        const double a = k * std::numbers::pi / (DEGREES / 2);
        t.sine[k] = Byte(std::trunc(std::sin(a) * SWING) + CENTRE);
        t.cosine[k] = Byte(std::trunc(std::cos(a) * SWING) + CENTRE);
    }
}

// A disc that is brightest in the middle and darker by distance.
void build_shade(Tables& t) {
    for (int i = 0; i < TILE; ++i) {
        for (int j = 0; j < TILE; ++j) {
            const double d = std::sqrt((DISC_MIDDLE - i) * (DISC_MIDDLE - i) + (DISC_MIDDLE - j) * (DISC_MIDDLE - j));
            Byte* e = &t.shade[(TILE * i + j) * PAL_BYTES_PER_ENTRY];
            e[0] = 0;
            e[1] = 0;
            e[2] = Byte(BLUE_FULL - int(std::trunc(DISC_FALLOFF * d)));
        }
    }
}

void build_screen_palette(Tables& t) {
    for (int c = GREY_FIRST; c < PAL_ENTRIES; ++c)
        for (int k = 0; k < PAL_BYTES_PER_ENTRY; ++k) t.screen[c * PAL_BYTES_PER_ENTRY + k] = Byte((c - GREY_FIRST) * GREY_STEP);
}

// Pixel (x, y) of the tile has colour 15y + x + 1; column 15 stays 0.
void build_tile(Tables& t) {
    t.tile[0] = TILE_BYTE_WIDTH;
    t.tile[1] = TILE;
    const int plane_bytes = TILE_BYTE_WIDTH * TILE;
    for (int y = 0; y < TILE; ++y)
        for (int x = 0; x < TILE; ++x)
            t.tile[2 + (x % planar::PIXELS_PER_BYTE) * plane_bytes + y * TILE_BYTE_WIDTH + x / planar::PIXELS_PER_BYTE] =
                uint8_t(TILE * y + x + 1);
}

void draw_screen(const Tables& t) {
    for (int a = 0; a < TILES_ACROSS; ++a)
        for (int b = 0; b < TILES_DOWN; ++b) PutPBM(Word(TILE * a), Word(TILE * b), t.tile);
    SetFont(FONT_8X14);
    SetPalette(t.screen.data(), PAL_ENTRIES, 0, false);
    for (int i = 1; i <= GREETING_COLUMNS; ++i)
        for (int j = GREETING_ROW_FIRST; j <= GREETING_ROW_LAST; ++j)
            OutTextShadow(int16_t(TextWidth(GREETING) * i), int16_t(LineHeight() * j), TEXT_COLOUR, TEXT_SHADOW, GREETING);
    OutText(BOTTOM_LINE_X, int16_t(GetMaxY - LineHeight()), TEXT_COLOUR, "German >Hallo<");
}

// Entry c + 1 takes the shade of the disc moved by (dx, dy). The last pass
// (c = 225) fills table entry 226, which no pixel uses and no frame sends.
void shift_disc(Tables& t, int k) {
    const int dx = t.sine[k], dy = t.cosine[k];
    for (int c = 0; c <= TILE_COLOURS; ++c) {
        const int u = (c % TILE + dx) % TILE, v = (c / TILE + dy) % TILE;
        for (int n = 0; n < PAL_BYTES_PER_ENTRY; ++n)
            t.screen[(c + 1) * PAL_BYTES_PER_ENTRY + n] = t.shade[(TILE * u + v) * PAL_BYTES_PER_ENTRY + n];
    }
}

int fontshow() {
    Tables t;
    build_waves(t);
    build_shade(t);
    build_screen_palette(t);
    build_tile(t);
    x_set_mode(MODE_360X240, VIRTUAL_WIDTH);
    InitFonts();
    draw_screen(t);
    int k = 0;
    while (!KeysPressed()) {
        k = (k + 1) % DEGREES;
        shift_disc(t, k);
        WaitRetrace();
        SetPalette(t.screen.data(), ANIMATED_ENTRIES, 0, false);
    }
    FadeOut(t.screen.data());
    x_text_mode();
    FlushKeys();
    return 0;
}

}  // namespace

constexpr const char* USAGE =
    "usage : fontshow\n"
    "Shadowed text in the BIOS 8x14 font over a background that moves by\n"
    "palette animation alone. Any key ends it.";

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, pc::with_window_keys(USAGE))) return 0;
    return pc::run_program(argc, argv, fontshow);
}
