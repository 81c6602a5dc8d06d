// ColourMatch: the two nearest-colour searches of the editor, used by the
// picture imports, the palette page's match, the clipboard's remap and the
// Soft filter. A format of the editor: it depends on nothing of the editor.
//
// Invariants: the searches visit the entries in index order and take an
// entry only when it is strictly nearer, so ties go to the lowest index.
#pragma once
#include <array>
#include <cstdint>

using Palette768 = std::array<uint8_t, 768>;

// Distance below which NearestColor stops searching.
constexpr double NEAREST_GOOD_ENOUGH = 2.0;

// The first entry within distance 2 of (r, g, b), else the nearest (lowest index on ties).
uint8_t NearestColor(const Palette768& Pal, int r, int g, int b);
// The nearest entry of all 256 (lowest index on ties).
uint8_t NearestColorFull(const Palette768& Pal, int r, int g, int b);
