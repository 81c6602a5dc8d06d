// HelpScreen: the help page, its tiles and the palette animation.
#include "HelpScreen.h"

#include <array>
#include <vector>

#include "HelpText.h"
#include "Planor.h"
#include "TaviScreen.h"
#include "X_Bitmap.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"

namespace {

constexpr Word HELP_MODE = 3;  // 360 x 240
constexpr Word HELP_VIRTUAL_WIDTH = 416;
constexpr int TILES_ACROSS = 24, TILES_DOWN = 16;
constexpr int TILE_COLOURS = HELP_TILE * HELP_TILE;  // colours 1..225
constexpr Word ANIMATED_ENTRIES = TILE_COLOURS + 1;  // DAC entries 0..225
constexpr int GREY_FIRST = 250, GREY_STEP = 12;
constexpr Byte TEXT_COLOUR = 255, TEXT_SHADOW = 253;
constexpr int SHADOW_OFFSET = 1;  // the shadow lies one pixel right of the text
constexpr int16_t TEXT_X = 5, TITLE_Y = 5, FIRST_LINE_Y = 30;
constexpr Word TITLE_WIDTH = 350;
constexpr int CHANNELS = 3;
constexpr int PERIOD_STEP = 90;
constexpr Byte TILE_W4 = 4;

using Palette = std::array<Byte, PAL_TABLE_BYTES>;

// One tile as a PBM: pixel (x, y) has colour 1 + x + 15y, column 15 is 0.
std::vector<uint8_t> make_tile() {
    std::vector<uint8_t> bm(size_t(TILE_W4) * 4 * (HELP_TILE + 1) + 2, 0);
    const int w = TILE_W4 * 4;
    bm[0] = Byte(w);
    bm[1] = Byte(HELP_TILE);
    for (int y = 0; y < HELP_TILE; ++y)
        for (int x = 0; x < HELP_TILE; ++x) bm[2 + size_t(y * w + x)] = Byte(1 + x + HELP_TILE * y);
    std::vector<uint8_t> pbm(size_t(w) * HELP_TILE + 2, 0);
    BMtoPBM(bm, pbm);
    return pbm;
}

// The palette before the first frame: black, with six greys at 250..255.
Palette start_palette() {
    Palette pal{};
    for (int k = GREY_FIRST; k < PAL_ENTRIES; ++k)
        for (int j = 0; j < CHANNELS; ++j) pal[size_t(3 * k + j)] = Byte((k - GREY_FIRST) * GREY_STEP);
    return pal;
}

// Writes the cone, shifted by (ox, oy) with wrap-around, into channel ch of
// the tile colours.
void shift_cone(Palette& pal, int ch, int ox, int oy) {
    for (int c = 0; c < TILE_COLOURS + 1; ++c) {
        const int u = (c % HELP_TILE + ox) % HELP_TILE;
        const int v = (c / HELP_TILE + oy) % HELP_TILE;
        pal[size_t(3 * (c + 1) + ch)] = HelpCone(u, v);
    }
}

bool help_ends() { return KeysPressed() || ButtonStatus != 0; }

}  // namespace

void DrawHelpText(int page) {
    OutTextShadow(TEXT_X, TITLE_Y, TEXT_COLOUR, TEXT_SHADOW, CenterPad(HelpTitle(), TITLE_WIDTH));
    // The descriptions start in one pixel column (the font is proportional,
    // so the spaces of the table align them only roughly).
    const std::vector<std::string> lines = HelpPage(page);
    const int column = HelpTextColumn(lines, TEXT_X, GetMaxX - SHADOW_OFFSET);
    int16_t y = FIRST_LINE_Y;
    for (const std::string& s : lines) {
        const HelpLineParts parts = SplitHelpLine(s);
        if (!parts.name.empty()) OutTextShadow(TEXT_X, y, TEXT_COLOUR, TEXT_SHADOW, parts.name);
        if (!parts.text.empty())
            OutTextShadow(int16_t(HelpTextX(parts, TEXT_X, column)), y, TEXT_COLOUR, TEXT_SHADOW, parts.text);
        y = int16_t(y + LineHeight());
    }
    OutTextShadow(1, int16_t(GetMaxY - LineHeight() - 2), TEXT_COLOUR, TEXT_SHADOW,
                  HelpMemoryLine(pc::free_memory_total()));
}

void ShowHelp(int page) {
    const int channel = pc::Random(CHANNELS);
    const int period = PERIOD_STEP * pc::Random(2) + PERIOD_STEP;
    constexpr int32_t PATH_BYTES = 2 * HELP_PATH_STEPS;
    const bool took = pc::heap_take(PATH_BYTES);
    const HelpPath path = MakeHelpPath(period);
    Palette pal = start_palette();

    x_set_mode(HELP_MODE, HELP_VIRTUAL_WIDTH);
    BlackPalette();
    const std::vector<uint8_t> tile = make_tile();
    for (int i = 0; i < TILES_ACROSS; ++i)
        for (int j = 0; j < TILES_DOWN; ++j) PutPBM(Word(HELP_TILE * i), Word(HELP_TILE * j), tile);
    SelectFont();
    DrawHelpText(page);
    SetPalette(pal.data(), PAL_ENTRIES, 0, false);

    int i = HELP_PATH_START;
    do {
        i = NextHelpPathIndex(i);
        shift_cone(pal, channel, path.x[size_t(i)], path.y[size_t(i)]);
        WaitRetrace();
        SetPalette(pal.data(), ANIMATED_ENTRIES, 0, false);
    } while (!help_ends());

    FadeOut(pal.data());
    if (took) pc::heap_give(PATH_BYTES);
    FlushKeys();
    // A mouse button that ended the help must not press a button of the
    // screen the caller rebuilds.
    while (ButtonStatus != 0) WaitRetrace();
}
