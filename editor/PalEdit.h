// PalEdit: the palette editor page of the colour menu: the palette as a
// grid, the selection, the red, green and blue steps, the menu colours, the
// matches, and the palette file's Load, Save, Dir and Xload (the palette of
// a picture file). The file itself is PalFile's, the searches ColourMatch's.
//
// Invariants:
//  - while the page is open the DAC shows EditPal (until F1's help page);
//    on leaving, EdPalette takes EditPal whatever key left.
#pragma once
#include <cstdint>

// Where an arrow key (its scan code) moves the page's selection from sel in
// the current PalDisplay layout; sel itself where the move is not possible.
int PalArrowMove(int sel, uint8_t scan);

// The palette editor page; returns to the colour menu's screen.
void PaletteEditor();
// The "Which Color ?" picker of the page: an index, or 256 when cancelled.
uint16_t PickColor();
