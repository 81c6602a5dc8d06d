// The editor's shared state: one set of module-level variables for the whole
// run, read and written by every module of the editor (shell, zoom window,
// tools, palette editor, load/save, clipboard, help, colour menu).
//
// Invariants:
//  - EdBitmap is column-major: byte 0 the working width w, byte 1 the working
//    height h, pixel (x, y) at 2 + x * ED_SIDE + y for x, y in 0..252;
//  - the working width is a multiple of 4 (at most 252) whenever the editor
//    sets it; the working height is at most 251 when set by the editor;
//  - WorkA and WorkB are scratch buffers of WORK_BYTES each;
//  - the geometry (ZoomW, ZoomH) is recomputed after every mode change.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "X_Const.h"

// Side of the virtual bitmap in pixels.
constexpr int ED_SIDE = 253;
// Bytes of EdBitmap: the two size bytes and 253 columns of 253 pixels.
constexpr size_t ED_BYTES = 2 + ED_SIDE * ED_SIDE;
// Bytes of each scratch buffer: 252 x 252 + 1.
constexpr size_t WORK_BYTES = 252 * 252 + 1;
// Largest working width and height the editor sets.
constexpr int ED_MAX_WIDTH = 252;
constexpr int ED_MAX_HEIGHT = 251;

inline std::vector<uint8_t> EdBitmap;  // ED_BYTES while the editor runs
inline std::vector<uint8_t> WorkA;     // WORK_BYTES: linear bitmaps, pictures, filter results
inline std::vector<uint8_t> WorkB;     // WORK_BYTES: planar bitmaps, the undo copy

inline std::string FileName;                // current picture name, default of every prompt
inline std::string PalFileName = "TAVI.pal";
inline std::array<uint8_t, 768> EdPalette{};  // 6-bit RGB
inline Byte PalDisplay = 0;  // 0: the 36 x 7 grid, 1: the 16 x 16 grid
inline Byte CurColor = 0;
inline Byte Zoom = 4;  // 3..9 screen pixels per cell
inline Word ScrollX = 0, ScrollY = 0;  // bitmap column and row of the top-left cell
inline Word CursorX = 1, CursorY = 1;  // cursor cell in the zoom window
inline Byte ScreenMode = 0;
inline Word TempCount = 0;  // number of the Get tool's next temporary file
inline bool ExitFlag = false;
inline Byte LastKey = 0;

// Zoom window size in pixels: W * 3 div 4 + 1 by H * 3 div 4 + 1.
inline Word ZoomW = 0, ZoomH = 0;

// Working width and height, kept in EdBitmap's first two bytes.
inline int EdWidth() { return EdBitmap[0]; }
inline int EdHeight() { return EdBitmap[1]; }
// The pixel (x, y) of the virtual bitmap, x and y in 0..252.
inline uint8_t& EdPixel(int x, int y) { return EdBitmap[2 + size_t(x) * ED_SIDE + size_t(y)]; }
