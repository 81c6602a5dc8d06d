// ZoomView: the zoom window, preview, palette strip, mouse editing and
// scrolling (see ZoomView.h for the layout and invariants).
#include "ZoomView.h"

#include "Planor.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "X_Box.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"

namespace {

// Highest index of a row or column of the 253 x 253 store.
constexpr int ED_LAST = ED_SIDE - 1;
// Scroll limits: a step is allowed while position + 1 < SCROLL_END - cells.
constexpr int SCROLL_END = 252;
// Preview scale: the preview shows ZoomW div 3 columns.
constexpr int PREVIEW_DIVISOR = 3;
// The preview's origin when not drawn yet.
constexpr int PREVIEW_NOT_DRAWN = 255;
// 16 x 16 strip: rows of 4 pixels, 3 drawn.
constexpr int STRIP16_ROW = 4;
constexpr int STRIP16_COLOURS = 16;
constexpr Word STRIP16_WIDTH_MASK = 0xFFF0;
constexpr int STRIP16_PICK_BOTTOM = 63;
// 36 x 7 strip: cells 2 pixels wide and 10 rows high, then four grey bars.
constexpr int STRIP36_CELL_W = 2;
constexpr int STRIP36_CELL_H = 10;
constexpr int STRIP36_COLS = 36;
constexpr int STRIP36_ROWS = 7;
constexpr int STRIP36_BAR_X = 72;
constexpr int STRIP36_BAR_PICK_BOTTOM = 39;
constexpr int FIRST_BAR_COLOUR = 252;
constexpr int BAR_COLOURS = 4;
// Waits of the border jumps and of SizeByClick.
constexpr uint32_t JUMP_WAIT_MS = 100;
constexpr uint32_t FITS_WAIT_MS = 10;
constexpr uint32_t SIZE_WAIT_MS = 200;

// Origin of the preview now on the screen. PreviewX and PreviewY stay below 253, so the start
// value 255 matches no real origin and forces a first draw.
int LastPX = PREVIEW_NOT_DRAWN, LastPY = PREVIEW_NOT_DRAWN;

int Z() { return Zoom; }
int PreviewCols() { return ZoomW / PREVIEW_DIVISOR; }
int PreviewRows() { return ZoomH / PREVIEW_DIVISOR - 1; }
int PreviewX() {
    return PreviewCols() + ScrollX < ED_SIDE ? int(ScrollX) : ED_SIDE - 2 - PreviewCols();
}
int PreviewY() {
    return ZoomH / PREVIEW_DIVISOR + ScrollY < ED_SIDE ? int(ScrollY)
                                                        : ED_SIDE - 2 - ZoomH / PREVIEW_DIVISOR;
}
Byte CellPixel(int cx, int cy) { return EdPixel(ScrollX + cx, ScrollY + cy); }

// The last cell column (f) or row (g) inside both the working area and the window.
int BorderCell(int size, int scroll, int cells) { return size - scroll < cells ? size - scroll - 1 : cells - 1; }

void PaintRow(int cy) {
    for (int cx = 0; cx < ZoomCols(); ++cx) PaintCell(cx, cy, CellPixel(cx, cy));
}
void PaintColumn(int cx) {
    for (int cy = 0; cy < ZoomRows(); ++cy) PaintCell(cx, cy, CellPixel(cx, cy));
}

void ShowColorNumber() { ShowMessage("You got Color Number " + IntStr(CurColor) + "."); }

// The four single steps; each does nothing when its limit is reached.
void StepDown() {
    const int z = Z();
    if (ScrollY + 1 >= SCROLL_END - ZoomRows()) return;
    // Must come before ScrollY changes, because DrawBorder works out its place from the scroll
    // position and would otherwise erase the wrong lines.
    DrawBorder(Gray1);
    DrawCursorLines(Gray1);  // the copy would carry the cursor one cell along
    ++ScrollY;
    // The source stops one cell short of the window's end, so the copy fills rows 0 to ZoomRows()
    // - 3 and the last two rows are painted from the store.
    x_copy_box(0, Word(z), Word(ZoomW - 1), Word(ZoomH - z - 1), 0, 0);
    PaintRow(ZoomRows() - 2);
    PaintRow(ZoomRows() - 1);
}
void StepUp() {
    const int z = Z();
    if (ScrollY == 0) return;
    DrawBorder(Gray1);
    DrawCursorLines(Gray1);
    --ScrollY;
    // Source and target areas overlap, so rows move one at a time from the bottom up; each is
    // copied before the row above lands on it.
    for (int i = ZoomRows() - 2; i >= 0; --i)
        x_copy_box(0, Word(z * i), Word(ZoomW - 1), Word(z * i + z - 1), 0, Word(z * (i + 1)));
    PaintRow(0);
}
// A shift by 4 or 8 pixels leaves each pixel in its own plane of the four, so the screen can be
// copied sideways. At other zooms the sideways steps redraw the whole window.
bool LatchCopyZoom() { return Zoom == 4 || Zoom == 8; }
void StepLeft() {
    const int z = Z();
    if (ScrollX == 0) return;
    DrawBorder(Gray1);
    FlushKeys();
    --ScrollX;
    if (!LatchCopyZoom()) {
        DrawZoom();
        return;
    }
    // Erasing after the scroll change is fine here, since the cursor is kept in window cells and
    // does not depend on ScrollX.
    DrawCursorLines(Gray1);
    for (int i = ZoomCols() - 2; i >= 0; --i)
        x_copy_box(Word(z * i), 0, Word(z * i + z - 1), ZoomH - 1, Word(z * (i + 1)), 0);
    PaintColumn(0);
}
void StepRight() {
    const int z = Z();
    if (ScrollX + 1 >= SCROLL_END - ZoomCols()) return;
    DrawBorder(Gray1);
    ++ScrollX;
    FlushKeys();
    if (!LatchCopyZoom()) {
        DrawZoom();
        return;
    }
    DrawCursorLines(Gray1);
    // Unlike in StepDown, the source reaches the window's far side, so only the last column has to
    // be painted.
    x_copy_box(Word(z), 0, Word(ZoomW - 1), ZoomH, 0, 0);
    PaintColumn(ZoomCols() - 1);
}

}  // namespace

// Whole cells only: ZoomW 240 at Zoom 7 gives 34, and the 2 pixels left over belong to no cell.
// MouseEdit therefore tests against Zoom * ZoomCols().
int ZoomCols() { return ZoomW / Zoom; }
int ZoomRows() { return ZoomH / Zoom; }

void DrawZoom() {
    const int z = Z();
    // Falls back to the same limit where the single steps stop. With 30 columns, ScrollX 230 would
    // end at column 259, so it becomes 221 and the last visible column is 250.
    if (ZoomCols() + ScrollX - 1 > ED_LAST) ScrollX = Word(ED_LAST - 1 - ZoomCols());
    if (ZoomRows() + ScrollY - 1 > ED_LAST) ScrollY = Word(ED_LAST - 1 - ZoomRows());
    box(0, 0, Word(W() * 3 / 4), Word(H() * 3 / 4), 0);
    for (int i = 0; i < ZoomRows(); ++i)
        Line(0, Word(z * (i + 1) - 1), ZoomW - 1, Word(z * (i + 1) - 1), Gray1);
    for (int j = 0; j < ZoomCols(); ++j)
        Line(Word(z * (j + 1) - 1), 0, Word(z * (j + 1) - 1), ZoomH - 1, Gray1);
    DrawBorder(Gray2);
    for (int cx = 0; cx < ZoomCols(); ++cx) PaintColumn(cx);
    // A change of zoom can leave the cursor beyond the visible cells; its lines would then land
    // outside the window.
    if (CursorX < ZoomCols() && CursorY < ZoomRows()) DrawCursorLines(Gray4);
}

void DrawBorder(Byte c) {
    const int w = EdWidth(), h = EdHeight(), z = Z();
    if (ScrollY >= h || ScrollX >= w) return;
    // With width 64, ScrollX 40 and 30 visible columns, 24 columns remain, so f is 23 and at Zoom
    // 8 the line is at x 191. If the area runs on past the window, the line sits on the window's
    // last cell.
    const int f = BorderCell(w, ScrollX, ZoomCols());
    const int g = BorderCell(h, ScrollY, ZoomRows());
    Line(0, Word(z * (g + 1) - 1), Word(z * (f + 1) - 1), Word(z * (g + 1) - 1), c);
    Line(Word(z * (f + 1) - 1), 0, Word(z * (f + 1) - 1), Word(z * (g + 1) - 1), c);
}

void DrawCursorLines(Byte c) {
    const int z = Z(), cx = CursorX, cy = CursorY;
    Line(Word(z * (cx + 1) - 1), Word(z * cy), Word(z * (cx + 1) - 1), Word(z * (cy + 1) - 1), c);
    Line(Word(z * cx), Word(z * (cy + 1) - 1), Word(z * (cx + 1) - 1), Word(z * (cy + 1) - 1), c);
}

void MoveCursor(int cx, int cy) {
    if (cx < 0 || cy < 0 || cx >= ZoomCols() || cy >= ZoomRows()) return;
    DrawCursorLines(Gray1);
    // Tested with the old position: erasing the cursor there may have wiped a piece of the border,
    // which shares those grid lines, so the border is drawn again before the new cursor.
    const bool on_edge = CursorX + 1 == ZoomCols() || CursorY + 1 == ZoomRows() ||
                         ScrollX + CursorX + 1 == EdWidth() || ScrollY + CursorY + 1 == EdHeight();
    if (on_edge) DrawBorder(Gray2);
    CursorX = Word(cx);
    CursorY = Word(cy);
    DrawCursorLines(Gray4);
}

void PaintCell(int cx, int cy, Byte c) {
    const int z = Z();
    // The end coordinates are the cell's grid lines. DrawZoom draws the grid before the cells, so
    // it relies on box leaving its end column and row unpainted.
    box(Word(cx * z), Word(cy * z), Word(cx * z + z - 1), Word(cy * z + z - 1), c);
}

void SetCell(int cx, int cy, Byte c) {
    const int x = ScrollX + cx, y = ScrollY + cy;
    const int px = PreviewX(), py = PreviewY();
    // The preview shows only part of the store, so a pixel outside it changes just the cell and
    // the store. The working size is not tested: cells beyond the border can be painted too.
    if (x >= px && x < px + PreviewCols() && y >= py && y < py + PreviewRows())
        PutPixel(Word(ZoomW + x - px), Word(ZoomH + 1 + y - py), c);
    PaintCell(cx, cy, c);
    EdPixel(x, y) = c;
}

void ForgetPreview() { LastPX = LastPY = PREVIEW_NOT_DRAWN; }

void DrawPreview() {
    box(ZoomW, ZoomH, Word(W() - 1), Word(H() - 1), 0);
    Line(ZoomW - 1, ZoomH, ZoomW - 1, Word(H()), Gray1);
    Line(ZoomW - 1, ZoomH - 1, Word(W()), ZoomH - 1, Gray1);
    const int px = PreviewX(), py = PreviewY(), rows = PreviewRows();
    for (int i = 0; i < PreviewCols(); ++i) {
        const Word x = Word(ZoomW + i);
        // All pixels of one screen column lie in the same plane, so the mask is set once per
        // column and only the offset moves down. For x 242 the plane is 2 and the mask 4.
        planar::set_map_mask(Byte(1u << (x & planar::PLANE_OF_X)));
        Word ofs = planar::pixel_offset(x, Word(ZoomH + 1));
        // Reading on with column[r] needs the store to keep the pixels of a column next to each
        // other, top to bottom.
        const uint8_t* column = &EdPixel(px + i, py);
        for (int r = 0; r < rows; ++r, ofs = Word(ofs + BytesPerLine)) pc::vga_write(ofs, column[r]);
    }
    LastPX = px;
    LastPY = py;
}

void UpdatePreview() {
    if (PreviewX() != LastPX || PreviewY() != LastPY) DrawPreview();
}

void DrawPaletteStrip() {
    box(ZoomW, 0, Word(W() - 1), STRIP_BOTTOM + 1, 0);
    if (PalDisplay == 1) {
        const int cw = (W() - ZoomW) / STRIP16_COLOURS;
        for (int k = 0; k < STRIP16_COLOURS; ++k)
            for (int j = 0; j < STRIP16_COLOURS; ++j)
                box(Word(ZoomW + j * cw), Word(STRIP16_ROW * k), Word(ZoomW + (j + 1) * cw - 1),
                    Word(STRIP16_ROW * k + STRIP16_ROW - 1), Word(j + STRIP16_COLOURS * k));
        return;
    }
    for (int i = 0; i < STRIP36_ROWS; ++i)
        for (int k = 0; k < STRIP36_COLS; ++k)
            box(Word(ZoomW + STRIP36_CELL_W * k), Word(STRIP36_CELL_H * i),
                Word(ZoomW + STRIP36_CELL_W * k + 1), Word(STRIP36_CELL_H * i + STRIP36_CELL_H - 1),
                Word(k + STRIP36_COLS * i));
    for (int c = FIRST_BAR_COLOUR; c < FIRST_BAR_COLOUR + BAR_COLOURS; ++c)
        box(ZoomW + STRIP36_BAR_X, Word(STRIP36_CELL_H * (c - FIRST_BAR_COLOUR)), Word(W() - 1),
            Word(STRIP36_CELL_H * (c - FIRST_BAR_COLOUR) + STRIP36_CELL_H - 1), Word(c));
}

void PaintColorBar(Word y2) { box(ZoomW, COLOR_BAR_TOP, Word(W()), y2, CurColor); }

void PickFromStrip(int x, int y) {
    int c = CurColor;
    if (PalDisplay == 1) {
        const int cw = (W() - ZoomW) / STRIP16_COLOURS;
        if (x >= ((W() - ZoomW) & STRIP16_WIDTH_MASK) + ZoomW || y >= STRIP16_PICK_BOTTOM) return;
        // With cells 5 pixels wide, a pick 23 pixels into the strip at y 21 is row 5, column 4:
        // colour 84.
        c = (y / STRIP16_ROW) * STRIP16_COLOURS + (x - ZoomW) / cw;
    } else if (x > ZoomW + STRIP36_BAR_X) {
        // Each bar is 10 rows high, so y 25 gives 254; below the four bars the pick is colour 0.
        c = y > STRIP36_BAR_PICK_BOTTOM ? 0 : FIRST_BAR_COLOUR + y / STRIP36_CELL_H;
    } else {
        c = STRIP36_COLS * (y / STRIP36_CELL_H) + (x - ZoomW) / STRIP36_CELL_W;
    }
    if (c == CurColor) return;
    CurColor = Byte(c);
    HideMouse();
    PaintColorBar(COLOR_BAR_PICK_END);
}

bool MouseEdit() {
    const int z = Z();
    const bool in_zoom = InBox(0, 0, int16_t(z * ZoomCols() - 1), int16_t(z * ZoomRows() - 1));
    bool taken = false;
    if (ButtonStatus == 1 && in_zoom) {
        const int cx = Mouse_X / z, cy = Mouse_Y / z;
        // A cell that already has the colour is left alone, so holding the button still does not
        // redraw it over and over. The press still counts as taken.
        if (CellPixel(cx, cy) != CurColor) {
            HideMouse();
            MoveCursor(cx, cy);
            SetCell(cx, cy, CurColor);
        }
        taken = true;
    } else if (ButtonStatus == 2 && in_zoom) {
        const Byte c = CellPixel(Mouse_X / z, Mouse_Y / z);
        if (c != CurColor) {
            HideMouse();
            CurColor = c;
            WaitRetrace();
            PaintColorBar(COLOR_BAR_ZOOM_PICK_END);
            ShowColorNumber();
        }
        // No button is tested in this branch, so callers must call MouseEdit only for a press;
        // otherwise merely resting on the strip would pick a colour.
        taken = true;
    } else if (InBox(int16_t(ZoomW + 1), 0, int16_t(W()), STRIP_BOTTOM)) {
        PickFromStrip(Mouse_X, Mouse_Y);
        WaitRetrace();
        HideMouse();
        ShowColorNumber();
        taken = true;
    }
    if (taken) ShowMouse();
    return taken;
}

bool PickCell(int& cx, int& cy) {
    uint8_t key = 0;
    do {
        ShowMouse();
        while (!KeysPressed()) {
            if (ButtonStatus != 0 && InBox(0, 0, int16_t(ZoomW - 2), int16_t(ZoomH - 2))) {
                HideMouse();
                MoveCursor(Mouse_X / Z(), Mouse_Y / Z());
                // A click is turned into an Enter key, which ends the waiting loop and leaves
                // through the same path as the keyboard.
                PushKeys(std::string(1, char(KEY_ENTER)));
            }
        }
        HideMouse();
        key = GetKey();
        // Arrow keys arrive as two reads, the prefix and then the scan code. For other keys,
        // continue jumps to the loop condition, where Enter and Esc end the choice.
        if (key != KEY_EXTENDED) continue;
        switch (GetKey()) {
            case SCAN_UP: MoveCursor(CursorX, CursorY - 1); break;
            case SCAN_DOWN: MoveCursor(CursorX, CursorY + 1); break;
            case SCAN_LEFT: MoveCursor(CursorX - 1, CursorY); break;
            case SCAN_RIGHT: MoveCursor(CursorX + 1, CursorY); break;
            default: break;
        }
    } while (key != KEY_ENTER && key != KEY_ESC);
    // The cell is handed back after Esc as well, so callers must look at the result first.
    cx = CursorX;
    cy = CursorY;
    return key == KEY_ENTER;
}

void ScrollStep(int dx, int dy) {
    if (dy > 0) StepDown();
    else if (dy < 0) StepUp();
    else if (dx < 0) StepLeft();
    else if (dx > 0) StepRight();
    // The steps erase the cursor before they copy, so it is put back here. It keeps its window
    // cell and thus points at another bitmap pixel after a scroll.
    if (CursorX < ZoomCols() && CursorY < ZoomRows()) DrawCursorLines(Gray4);
    UpdatePreview();
    ShowScrollPos();
    DrawBorder(Gray2);
}

void ScrollToBorder(BorderSide side) {
    switch (side) {
        case BorderSide::Left:
            ScrollX = 0;
            pc::delay_ms(JUMP_WAIT_MS);
            break;
        case BorderSide::Top:
            ScrollY = 0;
            pc::delay_ms(JUMP_WAIT_MS);
            break;
        case BorderSide::Right:
            // Scrolls only when the area is wider than the window: width 64 with 30 columns gives
            // ScrollX 34, which puts the last working column in the last cell.
            if (ZoomCols() < EdWidth()) ScrollX = Word(EdWidth() - ZoomCols());
            else pc::delay_ms(FITS_WAIT_MS);
            break;
        case BorderSide::Bottom:
            if (ZoomRows() < EdHeight()) ScrollY = Word(EdHeight() - ZoomRows());
            else pc::delay_ms(FITS_WAIT_MS);
            break;
    }
    DrawBorder(Gray1);
    DrawZoom();
    DrawPreview();
    ShowScrollPos();  // the position after a jump, as after a single step
}

void SizeByClick() {
    ShowMessage("Click right,lower Corner in Zoom Window.");
    int cx = 0, cy = 0;
    if (PickCell(cx, cy)) {
        DrawBorder(Gray1);
        HideMouse();
        SetWorkingSize(ScrollX + cx, ScrollY + cy);
        pc::delay_ms(SIZE_WAIT_MS);
    }
    DrawBorder(Gray2);
    ShowMessage("Bitmap-Size is (" + IntStr(EdWidth()) + "," + IntStr(EdHeight()) + ")");
}

void ShowScrollPos() {
    ShowMessage("Bitmap on virtuell Pos:(" + IntStr(ScrollX) + "," + IntStr(ScrollY) + ")");
}
