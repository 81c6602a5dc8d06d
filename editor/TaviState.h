// The editor's shared state: one set of module-level variables for the whole
// run, read by every module of the editor (shell, zoom window, tools,
// palette editor, load/save, clipboard, help, colour menu). Beside each
// variable: the files that may change it; every other file only reads it.
// The bottom floor of the editor: it includes nothing of the editor.
//
// Invariants:
//  - EdBitmap is column-major: byte 0 the working width w, byte 1 the working
//    height h, pixel (x, y) at 2 + x * ED_SIDE + y for x, y in 0..252;
//  - the working width is a multiple of 4 (at most 252) and the working
//    height at most 251 whenever the editor sets them (SetWorkingSize);
//  - WorkA and WorkB are scratch buffers of WORK_BYTES each;
//  - the geometry (ZoomW, ZoomH) is recomputed after every mode change
//    (SetZoomGeometry).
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

// Allocated and freed by TaviShell. The pixels are changed by the editing
// (ZoomView, ToolsMenu, AreaTools, Filters, SoftFilter, RotateArea, GetPut),
// the loads (PicFiles) and the palette page's match (PalEdit); the two size
// bytes only through SetWorkingSize.
inline std::vector<uint8_t> EdBitmap;  // ED_BYTES while the editor runs
// Allocated by TaviShell; written by PicFiles, GetPut, Filters, SoftFilter,
// ToolsMenu (a clipboard entry for Put).
inline std::vector<uint8_t> WorkA;  // WORK_BYTES: linear bitmaps, pictures, filter results
// Allocated by TaviShell; written by PicFiles, GetPut, Filters (the undo copy).
inline std::vector<uint8_t> WorkB;  // WORK_BYTES: planar bitmaps, the undo copy

inline std::string FileName;                  // TaviShell, PicFiles, PalEdit: current picture name
inline std::string PalFileName = "TAVI.pal";  // TaviShell, PalEdit
inline std::array<uint8_t, 768> EdPalette{};  // TaviShell, PalEdit: 6-bit RGB
inline Byte PalDisplay = 0;  // TaviShell, ColourMenu, PalFile: 0 the 36 x 7 grid, 1 the 16 x 16 grid
inline Byte CurColor = 0;    // TaviShell, ZoomView
inline Byte Zoom = 4;        // TaviShell, ToolsMenu: 3..9 screen pixels per cell
inline Word ScrollX = 0, ScrollY = 0;  // TaviShell, ZoomView: bitmap column and row of the top-left cell
inline Word CursorX = 1, CursorY = 1;  // TaviShell, ZoomView, ToolsMenu: cursor cell in the zoom window
inline Byte ScreenMode = 0;  // TaviShell, ToolsMenu
inline Word TempCount = 0;   // TaviShell, TempFiles: number of the Get tool's next temporary file
inline bool ExitFlag = false;  // TaviShell
inline Byte LastKey = 0;       // TaviShell, ToolsMenu, ColourMenu: the last key a dispatcher read

// Zoom window size in pixels, only through SetZoomGeometry (TaviShell at
// the start, ToolsMenu after a mode change).
inline Word ZoomW = 0, ZoomH = 0;

// The working width the editor sets for a wanted width w: rounded up to a
// multiple of 4, at most 252.
int WorkingWidth(int w);
// The working size (EdBitmap's two size bytes): WorkingWidth(w) by h, the
// height at most 251.
void SetWorkingSize(int w, int h);
// ZoomW and ZoomH of the current screen: W * 3 div 4 + 1 by H * 3 div 4 + 1.
void SetZoomGeometry();

// Working width and height, kept in EdBitmap's first two bytes.
inline int EdWidth() { return EdBitmap[0]; }
inline int EdHeight() { return EdBitmap[1]; }
// The pixel (x, y) of the virtual bitmap, x and y in 0..252.
inline uint8_t& EdPixel(int x, int y) { return EdBitmap[2 + size_t(x) * ED_SIDE + size_t(y)]; }
