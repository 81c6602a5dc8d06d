// PalFile: the editor's palette file, its default palette and the six menu
// colours. A format of the editor: below everything that uses it, above
// the shared state only.
//
// Palette file (extension PAL): 768 bytes of palette (256 x red, green,
// blue, 0 to 63), optionally the six menu colours Gray0 to Gray5, optionally
// one PalDisplay byte. The editor writes 774 bytes; a file without the
// display byte sets PalDisplay to 1.
#pragma once
#include <cstdint>

#include "ColourMatch.h"
#include "X_Const.h"

// Palette file sizes: the palette alone, with the six menu colours, with
// the display byte.
constexpr int32_t PAL_FILE_BYTES = 768;
constexpr int32_t PAL_FILE_WITH_GRAYS = 774;
constexpr int32_t PAL_FILE_WITH_DISPLAY = 775;
// The menu colours Gray0 to Gray5.
constexpr int MENU_GRAYS = 6;

// The editor's default palette (6 x 7 x 6 colours and four greys) in Pal and
// the DAC; PalDisplay becomes 0.
void DefaultPal(Palette768& Pal);
// Reads PalFileName into Pal and the DAC, and the menu colours and
// PalDisplay as far as the file holds them. A file shorter than 768 bytes
// leaves everything as it was and returns false.
bool LoadPalFile(Palette768& Pal);
// Writes Pal and the six menu colours (774 bytes) to PalFileName.
void SavePalFile(const Palette768& Pal);
// The menu colour Gray0 .. Gray5 by its number i (0 to 5).
Byte* GrayVar(int i);
