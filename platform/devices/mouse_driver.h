// The DOS mouse driver on int 33h, fed by the host's pointer events.
//
// Units: the driver counts horizontally in dots of the display (two per
// pixel in the 256-colour modes, where a pixel is two dots wide; one per
// pixel otherwise) and vertically in pixels, the way the drivers of the
// time count a 320-pixel mode as 640 units wide. A host position of frame
// pixel (x, y) becomes driver position (x * dots_per_pixel, y), clamped into
// the ranges of functions 07h/08h, so a program that halves the driver's x
// finds the pixel under the host's pointer. Relative host motion (mickeys)
// moves the position by mickeys * 8 / ratio units (function 0Fh), remainders
// carried.
//
// Invariants: min <= max for both ranges and the position lies inside them;
// the event handler is called only from a host event (inside the machine's
// interrupt delivery), never nested, with AX = the events that occurred and
// were in its mask.
//
// Choices where drivers differ: three buttons; version 8.20 (BX = 0814h);
// type 4 (PS/2) on interrupt line 12; reset sets the ranges to 0-639 and
// 0-199, the position to their centre, the ratio to 8 and 16 and removes
// the event handler; the driver's own cursor is never drawn (01h/02h only
// count); a ratio of 0 in function 0Fh is ignored (it would divide by zero).
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t INT_MOUSE = 0x33;

// Functions (in AX).
namespace mouse_fn {
constexpr uint16_t RESET = 0x00;
constexpr uint16_t SHOW = 0x01;
constexpr uint16_t HIDE = 0x02;
constexpr uint16_t GET_STATE = 0x03;
constexpr uint16_t SET_POSITION = 0x04;
constexpr uint16_t PRESS_INFO = 0x05;
constexpr uint16_t RELEASE_INFO = 0x06;
constexpr uint16_t X_RANGE = 0x07;
constexpr uint16_t Y_RANGE = 0x08;
constexpr uint16_t MOTION = 0x0B;
constexpr uint16_t SET_HANDLER = 0x0C;
constexpr uint16_t RATIO = 0x0F;
constexpr uint16_t SET_SENSITIVITY = 0x1A;
constexpr uint16_t GET_SENSITIVITY = 0x1B;
constexpr uint16_t SOFT_RESET = 0x21;
constexpr uint16_t INFO = 0x24;
}  // namespace mouse_fn

// Event bits (handler mask and AX of a handler call).
namespace mouse_event {
constexpr uint16_t MOVED = 0x01;
constexpr uint16_t LEFT_DOWN = 0x02;
constexpr uint16_t LEFT_UP = 0x04;
constexpr uint16_t RIGHT_DOWN = 0x08;
constexpr uint16_t RIGHT_UP = 0x10;
constexpr uint16_t MIDDLE_DOWN = 0x20;
constexpr uint16_t MIDDLE_UP = 0x40;
}  // namespace mouse_event

constexpr uint16_t MOUSE_PRESENT = 0xFFFF;  // AX after reset
constexpr uint16_t MOUSE_BUTTONS = 3;
constexpr uint16_t MOUSE_VERSION = 0x0814;  // 8.20
// How the mouse is attached, as the information call (24h) reports it: the
// type code in CH and the IRQ in CL. PLANOR_MOUSE picks one (default ps2).
constexpr uint8_t MOUSE_TYPE_BUS = 1;
constexpr uint8_t MOUSE_TYPE_SERIAL = 2;
constexpr uint8_t MOUSE_TYPE_INPORT = 3;
constexpr uint8_t MOUSE_TYPE_PS2 = 4;
constexpr uint8_t MOUSE_IRQ_BUS = 5;
constexpr uint8_t MOUSE_IRQ_SERIAL = 4;  // the first serial port
constexpr uint8_t MOUSE_IRQ_INPORT = 5;
constexpr uint8_t MOUSE_IRQ = 12;        // the PS/2 port

constexpr uint16_t MOUSE_DEFAULT_X_MAX = 639;
constexpr uint16_t MOUSE_DEFAULT_Y_MAX = 199;
constexpr uint16_t MOUSE_DEFAULT_X_RATIO = 8;   // mickeys per 8 units
constexpr uint16_t MOUSE_DEFAULT_Y_RATIO = 16;
constexpr uint16_t MOUSE_DEFAULT_SENSITIVITY = 50;

}  // namespace pc
