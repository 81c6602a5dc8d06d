// The display state every drawing unit reads, the six panel colours and the
// vertical-retrace wait.
//
// Invariants: one instance of this state per program; x_set_mode is the only
// writer of the geometry (GetMaxX .. MaxScrollY), x_set_activ_start_addr of
// ScreenOfs, x_set_clip_rect of the clip window, the mouse unit of MouseBack.
// All 16-bit quantities are unsigned and wrap modulo 65536.
#pragma once
#include <cstdint>

using Byte = uint8_t;
using Word = uint16_t;
using Integer = int16_t;
using LongInt = int32_t;

// True once a mode is set; false before and after a refused mode.
inline bool InGraphics = false;
// Number of the current mode, 0..13.
inline Word CurrXMode = 0;
// Visible width and height in pixels.
inline Word GetMaxX = 0;
inline Word GetMaxY = 0;
// Bytes of one visible row in one plane (GetMaxX div 4).
inline Word PhysBytesPerLine = 0;
// Bytes of one row of the virtual screen in one plane.
inline Word BytesPerLine = 0;
// Virtual screen size: width in pixels, rows that fit in one plane.
inline Word VirtualWidth = 0;
inline Word VirtualHeight = 0;
// Largest scroll offsets that keep a whole visible screen in the virtual one.
inline Word MaxScrollX = 0;
inline Word MaxScrollY = 0;
// Video offset of the active page; every drawing operation adds it.
inline Word ScreenOfs = 0;
// Page base of the visible start: ScreenOfs when PageMode is 1, otherwise
// VisiblePageOfs.
inline Word PageMode = 0;
inline Word VisiblePageOfs = 0;
// x div 4 of the last visible start.
inline Word VisibleX4 = 0;
// Clip window: rows ClipTop..ClipBottom, byte columns ClipLeft..ClipRight.
inline Word ClipTop = 0;
inline Word ClipBottom = 0;
inline Word ClipLeft = 0;
inline Word ClipRight = 0;

// Video offset of the mouse unit's background save area.
constexpr Word MOUSE_BACK_NONE = 0xFFFF;
inline Word MouseBack = MOUSE_BACK_NONE;

// Panel, border and shadow colours. They start as below and the editor may
// change them, so they are variables.
constexpr Byte GRAY0_START = 0;
constexpr Byte GRAY1_START = 252;
constexpr Byte GRAY2_START = 253;
constexpr Byte GRAY3_START = 153;
constexpr Byte GRAY4_START = 202;
constexpr Byte GRAY5_START = 255;
inline Byte Gray0 = GRAY0_START;
inline Byte Gray1 = GRAY1_START;
inline Byte Gray2 = GRAY2_START;
inline Byte Gray3 = GRAY3_START;
inline Byte Gray4 = GRAY4_START;
inline Byte Gray5 = GRAY5_START;

// Returns at the start of a vertical retrace: waits while one is in progress,
// then until the next one begins.
void WaitRetrace();

// Waits until the status register shows a vertical retrace; returns at once
// when one is already in progress.
void wait_for_retrace();
