// Text services of the video BIOS (int 10h): cursor position, scrolling,
// writing characters and the teletype output a console prints through.
//
// Invariants:
// - They act only in text mode 03h, on page 0 of the character buffer at
//   TEXT_SEG; in graphics modes they do nothing.
// - The cursor lives in the BIOS data area (row in the high byte, column in
//   the low byte) and the CRTC cursor location registers follow it.
// - The window is clamped to the screen; nothing is written outside the
//   columns x rows of the mode.
#include <algorithm>

#include "platform/bios/bios_video.h"
#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_timing.h"

namespace pc {

namespace {

constexpr uint8_t FN_SET_CURSOR = 0x02;
constexpr uint8_t FN_GET_CURSOR = 0x03;
constexpr uint8_t FN_SCROLL_UP = 0x06;
constexpr uint8_t FN_WRITE_CHAR_ATTR = 0x09;
constexpr uint8_t FN_WRITE_CHAR = 0x0A;
constexpr uint8_t FN_TELETYPE = 0x0E;

constexpr uint16_t BDA_CURSOR_POS = 0x0050;  // page 0
constexpr uint16_t BDA_CURSOR_TYPE = 0x0060;

constexpr uint8_t CH_BELL = 0x07, CH_BACKSPACE = 0x08, CH_LINE_FEED = 0x0A, CH_RETURN = 0x0D;
constexpr uint8_t CH_SPACE = 0x20;
constexpr uint8_t ATTR_NORMAL = 0x07;

struct Screen {
    int cols, rows;
};

bool text_mode() { return peek8(BDA_SEG, BDA_VIDEO_MODE) == BIOS_MODE_03H; }

Screen screen() {
    return Screen{std::max(1, int(peek16(BDA_SEG, BDA_COLUMNS))), peek8(BDA_SEG, BDA_ROWS_MINUS_1) + 1};
}

uint16_t cell(const Screen& s, int row, int col) { return uint16_t((row * s.cols + col) * 2); }

void put_cell(const Screen& s, int row, int col, uint8_t ch, uint8_t attr) {
    poke16(TEXT_SEG, cell(s, row, col), uint16_t((attr << 8) | ch));
}

void set_cursor(int row, int col) {
    const Screen s = screen();
    row = std::clamp(row, 0, s.rows - 1);
    col = std::clamp(col, 0, s.cols - 1);
    poke16(BDA_SEG, BDA_CURSOR_POS, uint16_t((row << 8) | col));
    // The hardware cursor follows, as the ROM programs it through the CRTC.
    vga_sync();
    const uint16_t loc = uint16_t(row * s.cols + col);
    vga().crtc[CRTC_CURSOR_HIGH] = uint8_t(loc >> 8);
    vga().crtc[CRTC_CURSOR_LOW] = uint8_t(loc);
}

int cursor_row() { return peek16(BDA_SEG, BDA_CURSOR_POS) >> 8; }
int cursor_col() { return peek16(BDA_SEG, BDA_CURSOR_POS) & 0xFF; }

// Moves the window's rows up by `lines` (0: clears it), filling with blanks.
void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    const Screen s = screen();
    top = std::clamp(top, 0, s.rows - 1);
    bottom = std::clamp(bottom, 0, s.rows - 1);
    left = std::clamp(left, 0, s.cols - 1);
    right = std::clamp(right, 0, s.cols - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int row = top; row <= bottom; ++row) {
        const int from = row + lines;
        for (int col = left; col <= right; ++col) {
            const uint16_t v = from <= bottom ? peek16(TEXT_SEG, cell(s, from, col)) : uint16_t((attr << 8) | CH_SPACE);
            poke16(TEXT_SEG, cell(s, row, col), v);
        }
    }
}

void new_line() {
    const Screen s = screen();
    if (cursor_row() + 1 < s.rows) {
        set_cursor(cursor_row() + 1, cursor_col());
    } else {
        scroll_up(0, 0, s.rows - 1, s.cols - 1, 1, ATTR_NORMAL);
    }
}

// AH=0Eh: AL = character; bell, backspace, line feed and return act, any
// other character is written with the cell's attribute and the cursor
// advances, wrapping and scrolling at the screen's end.
void teletype(uint8_t ch) {
    const Screen s = screen();
    switch (ch) {
        case CH_BELL: return;
        case CH_BACKSPACE: set_cursor(cursor_row(), std::max(0, cursor_col() - 1)); return;
        case CH_LINE_FEED: new_line(); return;
        case CH_RETURN: set_cursor(cursor_row(), 0); return;
        default: break;
    }
    const int row = cursor_row(), col = cursor_col();
    const uint8_t attr = peek8(TEXT_SEG, uint16_t(cell(s, row, col) + 1));
    put_cell(s, row, col, ch, attr);
    if (col + 1 < s.cols) {
        set_cursor(row, col + 1);
    } else {
        set_cursor(row, 0);
        new_line();
    }
}

// AH=09h / 0Ah: CX copies of AL from the cursor on (with attribute BL for
// 09h), the cursor staying where it is; stops at the end of the screen.
void write_chars(const Regs& r, bool with_attr) {
    const Screen s = screen();
    int pos = cursor_row() * s.cols + cursor_col();
    for (int n = 0; n < r.cx && pos < s.cols * s.rows; ++n, ++pos) {
        const uint16_t off = uint16_t(pos * 2);
        const uint8_t attr = with_attr ? r.bl() : peek8(TEXT_SEG, uint16_t(off + 1));
        poke16(TEXT_SEG, off, uint16_t((attr << 8) | r.al()));
    }
}

}  // namespace

bool bios_text_service(Regs& r) {
    switch (r.ah()) {
        case FN_SET_CURSOR:
            if (text_mode()) set_cursor(r.dh(), r.dl());
            return true;
        case FN_GET_CURSOR:
            r.dx = peek16(BDA_SEG, BDA_CURSOR_POS);
            r.cx = peek16(BDA_SEG, BDA_CURSOR_TYPE);
            return true;
        case FN_SCROLL_UP:
            if (text_mode()) scroll_up(r.ch(), r.cl(), r.dh(), r.dl(), r.al(), r.bh());
            return true;
        case FN_WRITE_CHAR_ATTR:
        case FN_WRITE_CHAR:
            if (text_mode()) write_chars(r, r.ah() == FN_WRITE_CHAR_ATTR);
            return true;
        case FN_TELETYPE:
            if (text_mode()) teletype(r.al());
            return true;
        default: return false;
    }
}

}  // namespace pc
