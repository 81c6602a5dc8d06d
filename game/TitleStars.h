// The title's three-dimensional star field: 51 stars that fly out of the
// screen's centre (160, 100), drawn only over black in the grey ramp 233 to
// 255 of the palette, so the picture and the texts (in lower colours) are
// never touched by the ordinary erase.
//
// A star is at x, y (-50..49) scaled by z / 200 from the centre; z grows by
// `speed` a frame, and speed follows z and how near the star is to the two
// axes.
//
// Invariants: a step draws a star only over colour 0 and erases only pixels
// of the grey ramp; between steps every star's z is 200 to 20000.
#pragma once
#include <array>
#include <cstdint>

constexpr int TITLE_STAR_COUNT = 51;
constexpr uint8_t TITLE_STAR_COLOUR = 233;  // + brightness 0..22
constexpr int TITLE_STAR_LEVELS = 23;

struct TitleStar {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    int16_t speed = 0;
};
inline std::array<TitleStar, TITLE_STAR_COUNT> TitleStars{};

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Screen point of a star at scale s, products in 32 bits.
ScreenPoint TitleProject(int16_t x, int16_t y, int32_t s);
// The same with the products cut to their low 16 bits taken as signed (the
// erase and the respawn, which only meet points drawn before).
ScreenPoint TitleProject16(int16_t x, int16_t y, int16_t s);
// 5 - |x * y| div 500: how fast a star at x, y speeds up.
int16_t TitleSpeedFactor(int16_t x, int16_t y);

// Seeds the random generator from the clock, places every star at random
// and sets the 23 grey entries 233..255 of the DAC.
void TitleStarsInit();
// One frame of the field on the active page.
void TitleStarsStep();
// Erases star i where it was drawn and places it anew near the centre.
void TitleStarRespawn(int i);
