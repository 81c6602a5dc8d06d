// PalEdit: the palette editor page, the editor's palette file, the default
// palette and the two nearest-colour searches.
//
// Palette file (extension PAL): 768 bytes of palette (256 x red, green,
// blue, 0 to 63), optionally the six menu colours Gray0 to Gray5, optionally
// one PalDisplay byte. The editor writes 774 bytes; a file without the
// display byte sets PalDisplay to 1.
//
// Invariants:
//  - the searches visit the entries in index order and take an entry only
//    when it is strictly nearer, so ties go to the lowest index;
//  - while the page is open the DAC shows EditPal (until F1's help page);
//    on leaving, EdPalette takes EditPal whatever key left.
#pragma once
#include <array>
#include <cstdint>

#include "TaviState.h"

using Palette768 = std::array<uint8_t, 768>;

// Palette file sizes: the palette alone, with the six menu colours, with
// the display byte.
constexpr int32_t PAL_FILE_BYTES = 768;
constexpr int32_t PAL_FILE_WITH_GRAYS = 774;
constexpr int32_t PAL_FILE_WITH_DISPLAY = 775;

// Distance below which NearestColor stops searching.
constexpr double NEAREST_GOOD_ENOUGH = 2.0;

// The first entry within distance 2 of (r, g, b), else the nearest (lowest index on ties).
uint8_t NearestColor(const Palette768& Pal, int r, int g, int b);
// The nearest entry of all 256 (lowest index on ties).
uint8_t NearestColorFull(const Palette768& Pal, int r, int g, int b);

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
// Where an arrow key (its scan code) moves the page's selection from sel in
// the current PalDisplay layout; sel itself where the move is not possible.
int PalArrowMove(int sel, uint8_t scan);

// The palette editor page; returns to the colour menu's screen.
void PaletteEditor();
// The "Which Color ?" picker of the page: an index, or 256 when cancelled.
uint16_t PickColor();
