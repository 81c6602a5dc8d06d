// ColorMatch: the two nearest-colour searches over a 256-entry palette of
// 6-bit components.
//
// The distance is the Euclidean one; the squares are 16-bit integers, the
// root and the comparisons floating point. Both searches start from the
// distance 500 and index 0 and take an entry only when it is strictly
// nearer, so ties go to the lowest index.
#pragma once
#include <array>
#include <cstdint>

#include "X_Const.h"

using Palette768 = std::array<uint8_t, 768>;

// Nearest entry, stopping at the first one within distance 2.
uint8_t NearestColor(const Palette768& Pal, int r, int g, int b);
// Nearest entry over all 256.
uint8_t NearestColorFull(const Palette768& Pal, int r, int g, int b);
