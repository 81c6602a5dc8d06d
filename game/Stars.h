// The background star field of the play and high-score screens: 256 stars
// falling at 1 to 3 pixels a frame behind everything. A star with y >= 200 is
// parked (not on screen) and comes back at the top at random. The page is
// cleared every frame, so stars are never erased.
//
// Invariants: every star's x is 0..319; a star is drawn only while its y is
// below STAR_PARKED_Y, so never outside the page.
#pragma once
#include <array>
#include <cstdint>

constexpr int STAR_COUNT = 256;
constexpr int16_t STAR_PARKED_Y = 200;

struct Star {
    int16_t x = 0;
    int16_t y = STAR_PARKED_Y;
};
inline std::array<Star, STAR_COUNT> Stars{};

// Parks every star (y := 200).
void ParkStars();
// One frame of the field on the page being drawn; nothing when StarsOn is off.
void MoveStars();
