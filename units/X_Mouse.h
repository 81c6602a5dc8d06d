// A mouse for Mode X screens: the driver's event handler keeps position and
// buttons in the variables below and moves an 8 x 14 one-colour cursor drawn
// straight into video memory, saving the 12 x 14 pixels under it through the
// latches in a save area at MouseBack. Without a driver every operation
// returns at once and the cursor stays hidden.
#pragma once
#include <array>
#include <cstdint>

namespace X_Mouse {

using CursorShape = std::array<uint8_t, 14>;

inline uint16_t Mouse_X = 0;
inline uint16_t Mouse_Y = 0;
inline uint16_t ButtonStatus = 0;  // bit 0 left, bit 1 right, bit 2 middle
inline bool MouseMoved = false;

// The default cursor: an arrow pointing up and to the left.
inline constexpr CursorShape MyMouseForm = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F,
                                            0xFF, 0xFF, 0x1C, 0x3C, 0x7C, 0x00, 0x00};

// Installs the event handler in the driver; the cursor stays hidden.
void MyMouseInit();
// Hides the cursor and removes the handler.
void MyMouseDone();
// Sets the cursor shape (bit 0 of a row the leftmost pixel) and colour.
void DefineMouseCursor(const CursorShape& shape, uint8_t color);
// Limits the cursor to x1..x2-7, y1..y2.
void SetMouseWindow(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void ShowMouse();
void HideMouse();
bool isMouseHidden();
// Whether the mouse position lies within the bounds, all inclusive.
bool InBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

}  // namespace X_Mouse

using namespace X_Mouse;
