// PalFile: the palette file and the default palette (see PalFile.h).
#include "PalFile.h"

#include "TaviState.h"
#include "X_FileIO.h"
#include "X_Palette.h"

namespace {

constexpr int COLOURS = 256;
constexpr uint8_t DAC_VALUE_BITS = 0x3F;
// Default palette: r * 42 + g * 6 + b := (12 r, 10 g, 12 b), then four greys.
constexpr int DEF_RB_LEVELS = 6, DEF_G_LEVELS = 7;
constexpr int DEF_RB_STEP = 12, DEF_G_STEP = 10;
constexpr uint8_t DEF_GREYS[] = {12, 25, 50, 63};
constexpr int FIRST_GREY = 252;

}  // namespace

Byte* GrayVar(int i) {
    Byte* grays[MENU_GRAYS] = {&Gray0, &Gray1, &Gray2, &Gray3, &Gray4, &Gray5};
    return grays[i];
}

void DefaultPal(Palette768& Pal) {
    for (int r = 0; r < DEF_RB_LEVELS; ++r)
        for (int gr = 0; gr < DEF_G_LEVELS; ++gr)
            for (int b = 0; b < DEF_RB_LEVELS; ++b) {
                uint8_t* e = &Pal[size_t(3 * (r * DEF_G_LEVELS * DEF_RB_LEVELS + gr * DEF_RB_LEVELS + b))];
                e[0] = uint8_t(DEF_RB_STEP * r);
                e[1] = uint8_t(DEF_G_STEP * gr);
                e[2] = uint8_t(DEF_RB_STEP * b);
            }
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) Pal[size_t(3 * (FIRST_GREY + i) + c)] = DEF_GREYS[i];
    SetPalette(Pal.data(), COLOURS, 0, true);
    PalDisplay = 0;
}

bool LoadPalFile(Palette768& Pal) {
    const int32_t size = GetFileSize(PalFileName);
    File f;
    if (size < PAL_FILE_BYTES || !OpenRead(f, PalFileName)) return false;
    pc::block_read(f, Pal.data(), Pal.size());
    // The DAC takes six bits of each value; the editor keeps what it shows,
    // so that its numbers and its colour matching agree with the screen.
    for (uint8_t& v : Pal) v = uint8_t(v & DAC_VALUE_BITS);
    SetPalette(Pal.data(), COLOURS, 0, true);
    if (size >= PAL_FILE_WITH_GRAYS)
        for (int i = 0; i < MENU_GRAYS; ++i) *GrayVar(i) = ReadByte(f);
    // Only 0 chooses the 36 x 7 grid; a file without the byte (or with any
    // other value) gets the 16 x 16 grid.
    PalDisplay = size >= PAL_FILE_WITH_DISPLAY && ReadByte(f) == 0 ? 0 : 1;
    CloseFile(f);
    return true;
}

void SavePalFile(const Palette768& Pal) {
    File f;
    OpenWrite(f, PalFileName);
    pc::block_write(f, Pal.data(), Pal.size());
    uint8_t grays[MENU_GRAYS];
    for (int i = 0; i < MENU_GRAYS; ++i) grays[i] = *GrayVar(i);
    pc::block_write(f, grays, sizeof grays);
    CloseFile(f);
}
