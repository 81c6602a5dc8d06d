// Filled triangles (one colour, or a colour per screen row) and convex
// polygons on the active page, clipped to the clip window of X_Const.
#pragma once
#include <cstdint>

namespace X_Triangle {

struct Point {
    int16_t x;
    int16_t y;
};

// Fills the triangle; the corners in any order. The top row is not drawn.
void FillTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                  uint8_t Color);
// As FillTriangle, row y taking the colour Colors[y]. Only rows inside the
// clip window are looked up, so the table must cover ClipTop..ClipBottom.
void FillTriangleRows(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      const uint8_t* Colors);
// Fills the convex polygon Points[0..n] as a fan of triangles from Points[0].
void FillPolygon(const Point* Points, uint16_t n, uint8_t Color);
// Row y, pixels x1 <= x < x2, clipped, on the page at video offset Base.
void FillSpan(int16_t x1, int16_t x2, int16_t y, uint8_t Color, uint16_t Base);

}  // namespace X_Triangle

using namespace X_Triangle;
