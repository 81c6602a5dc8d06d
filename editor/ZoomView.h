// ZoomView: the zoom window onto the virtual bitmap, its grid, cursor and
// working-area border, the 1:1 preview, the palette strip, mouse painting
// and colour picking, cell picking and scrolling.
//
// Screen layout (W = GetMaxX, H = GetMaxY): the zoom window is x 0 to
// ZoomW - 1, y 0 to ZoomH - 1; cell (cx, cy) covers cx * Zoom .. cx * Zoom +
// Zoom - 1 and shows bitmap pixel (ScrollX + cx, ScrollY + cy); its last
// column and row are grid lines. The palette strip is x ZoomW to W - 1, y 0
// to 68; the preview starts at (ZoomW, ZoomH + 1).
//
// Invariants:
//  - every routine here draws with the mouse cursor hidden, except
//    MouseEdit and PickCell, which hide and show it themselves;
//  - the cursor cell is drawn as that cell's right and bottom grid lines in
//    Gray4; the border as the working area's right and bottom edge in Gray2;
//  - ScrollX + ZoomW div Zoom and ScrollY + ZoomH div Zoom never pass 252
//    after DrawZoom, so every visible cell lies in the 253 x 253 store.
#pragma once
#include <cstdint>

#include "TaviState.h"

// The colour bar under the palette strip: rows 69 to 75 (+ and -), 69 to 76
// (picks), 69 to 77 (a right click in the zoom window).
constexpr Word COLOR_BAR_TOP = 69;
constexpr Word COLOR_BAR_KEYS_END = 75;
constexpr Word COLOR_BAR_PICK_END = 76;
constexpr Word COLOR_BAR_ZOOM_PICK_END = 77;
// Last row of the palette strip.
constexpr Word STRIP_BOTTOM = 68;

// The sides of ScrollToBorder.
enum class BorderSide { Left, Right, Top, Bottom };

// Visible cells of the zoom window.
int ZoomCols();
int ZoomRows();

// Clamps the scroll position and redraws the whole zoom window.
void DrawZoom();
// The working area's right and bottom edge in c (Gray2 shows, Gray1 erases).
void DrawBorder(Byte c);
// Moves the cursor to a visible cell; calls outside the window are ignored.
void MoveCursor(int cx, int cy);
// Draws the cursor cell's right and bottom grid lines in c.
void DrawCursorLines(Byte c);
// Paints cell (cx, cy) in c on the screen only.
void PaintCell(int cx, int cy, Byte c);
// Sets the pixel under a cell to c on the screen, in the preview and in EdBitmap.
void SetCell(int cx, int cy, Byte c);
// Marks the preview as not drawn, so the next UpdatePreview draws it.
void ForgetPreview();
// Draws the preview at its current origin.
void DrawPreview();
// Draws the preview only when its origin changed.
void UpdatePreview();
// The palette strip in the current PalDisplay.
void DrawPaletteStrip();
// Makes the colour under a strip position current (and paints the colour bar).
void PickFromStrip(int x, int y);
// Paints the colour bar from COLOR_BAR_TOP to y2 (exclusive) in CurColor.
void PaintColorBar(Word y2);
// Handles a mouse press in the zoom window or the strip; true if taken.
bool MouseEdit();
// Lets the user choose a cell by click or arrow keys; true when confirmed with Enter.
bool PickCell(int& cx, int& cy);
// One scroll step: dx, dy one of -1, 0, 1 (one of them 0).
void ScrollStep(int dx, int dy);
// Scrolls to a border of the working area (Home, End, PgUp, PgDn).
void ScrollToBorder(BorderSide side);
// The "I" command: the working area's bottom-right corner by a click.
void SizeByClick();
// "Bitmap on virtuell Pos:(x,y)" on the message line.
void ShowScrollPos();
