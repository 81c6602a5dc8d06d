// The Mode X mouse cursor.
//
// The hidden flag is the lock between the program and the event handler:
// the handler draws only while the cursor is shown, HideMouse sets the flag
// before restoring the background and ShowMouse clears it only after
// drawing. Every cursor move happens inside the vertical blank. The handler
// leaves the sequencer index at the map mask.
#include "X_Mouse.h"

#include "X_Const.h"
#include "platform/pc.h"

namespace X_Mouse {

namespace {
constexpr uint8_t INT_MOUSE = 0x33;
constexpr uint16_t MOUSE_RESET = 0x00;
constexpr uint16_t MOUSE_HIDE_CURSOR = 0x02;
constexpr uint16_t MOUSE_X_RANGE = 0x07;
constexpr uint16_t MOUSE_Y_RANGE = 0x08;
constexpr uint16_t MOUSE_SET_HANDLER = 0x0C;
constexpr uint16_t MOUSE_RATIO = 0x0F;
constexpr uint16_t EVENTS_ALL = 0x1F;
constexpr uint16_t EVENTS_NONE = 0x00;
constexpr uint16_t MICKEYS_PER_8 = 4;

constexpr int CURSOR_ROWS = 14;
constexpr int CURSOR_COLUMNS = 3;  // byte columns a shifted 8-pixel row touches
constexpr int CURSOR_WIDTH = 8;
constexpr uint16_t SAVE_AREA_BYTES = 43;  // 42 used, one spare as the card's top byte
constexpr uint8_t ALL_PLANES = 0x0F;
constexpr uint8_t NIBBLE = 0x0F;

using Masks = std::array<std::array<std::array<uint8_t, CURSOR_COLUMNS>, CURSOR_ROWS>, 4>;

bool g_initialised = false;
bool g_hidden = true;
volatile bool g_busy = false;
uint16_t g_buttons = 0;
uint8_t g_color = 0;
Masks g_masks{};
uint16_t g_drawn_x = 0, g_drawn_y = 0, g_drawn_page = 0;

// Takes the save area off the top of free video memory at program start.
struct ReserveSaveArea {
    ReserveSaveArea() { MouseBack = uint16_t(MouseBack - SAVE_AREA_BYTES); }
} g_reserve;

uint16_t driver(uint16_t function, uint16_t cx = 0, uint16_t dx = 0, pc::FarPtr handler = {}) {
    pc::Regs r;
    r.ax = function;
    r.cx = cx;
    r.dx = dx;
    if (function == MOUSE_SET_HANDLER) {
        r.es = handler.seg;
        r.dx = handler.off;
    }
    pc::intr(INT_MOUSE, r);
    return r.ax;
}

void set_map_mask(uint8_t mask) { pc::outw(pc::SC_INDEX, uint16_t(pc::SC_MAP_MASK | (mask << 8))); }
void set_bit_mask(uint8_t mask) { pc::outw(pc::GC_INDEX, uint16_t(pc::GC_BIT_MASK | (mask << 8))); }

uint16_t screen_offset(uint16_t page, uint16_t x, uint16_t y) {
    return uint16_t(page + y * BytesPerLine + x / 4);
}

// Copies the 3 x 14 bytes under the cursor to (save) or from the save area,
// all four planes at a time through the latches.
void copy_background(bool save) {
    set_bit_mask(0x00);
    set_map_mask(ALL_PLANES);
    uint16_t screen = screen_offset(g_drawn_page, g_drawn_x, g_drawn_y);
    uint16_t area = MouseBack;
    for (int row = 0; row < CURSOR_ROWS; ++row) {
        for (int col = 0; col < CURSOR_COLUMNS; ++col, ++area) {
            const uint16_t at = uint16_t(screen + col);
            if (save) {
                (void)pc::vga_read(at);
                pc::vga_write(area, 0);
            } else {
                (void)pc::vga_read(area);
                pc::vga_write(at, 0);
            }
        }
        screen = uint16_t(screen + BytesPerLine);
    }
    set_bit_mask(0xFF);
}

// Draws the cursor at the drawn position, rows clipped to top..bottom.
void draw_cursor(int top, int bottom) {
    const int y = g_drawn_y;
    int first_row = 0, rows = CURSOR_ROWS, start_y = y;
    if (top - y > 0) {
        first_row = top - y;
        if (first_row >= CURSOR_ROWS) return;
        rows = CURSOR_ROWS - first_row;
        start_y = top;
    } else {
        if (bottom - y < 0) return;
        rows = std::min(CURSOR_ROWS, bottom - y + 1);
    }
    const auto& masks = g_masks[g_drawn_x & 3];
    uint16_t offset = screen_offset(g_drawn_page, g_drawn_x, uint16_t(start_y));
    for (int row = first_row; row < first_row + rows; ++row) {
        for (int col = 0; col < CURSOR_COLUMNS; ++col) {
            set_map_mask(masks[row][col]);
            pc::vga_write(uint16_t(offset + col), g_color);
        }
        offset = uint16_t(offset + BytesPerLine);
    }
}

void show_at_current_position() {
    g_drawn_x = Mouse_X;
    g_drawn_y = Mouse_Y;
    g_drawn_page = ScreenOfs;
    copy_background(true);
    draw_cursor(0, GetMaxY);
}

void event_handler(pc::Regs& r) {
    const pc::Regs saved = r;  // the driver's registers are preserved
    g_busy = true;
    ButtonStatus = r.bx;
    if ((r.cx & 1) == 0) {  // only even driver x positions are taken
        Mouse_X = uint16_t(r.cx / 2);
        Mouse_Y = r.dx;
        MouseMoved = true;
        if (!g_hidden) {
            WaitRetrace();
            copy_background(false);
            show_at_current_position();
        }
    }
    g_busy = false;
    r = saved;
}

void wait_while_busy() {
    while (g_busy) pc::poll();
}
}  // namespace

void MyMouseInit() {
    if (g_initialised) return;
    pc::Regs r;
    r.ax = MOUSE_RESET;
    pc::intr(INT_MOUSE, r);
    if (r.ax == 0) return;  // no driver: the unit stays inactive
    g_buttons = r.bx;
    driver(MOUSE_HIDE_CURSOR);
    driver(MOUSE_X_RANGE, 0, uint16_t((GetMaxX - CURSOR_WIDTH) * 2));
    driver(MOUSE_Y_RANGE, 0, GetMaxY);
    driver(MOUSE_RATIO, MICKEYS_PER_8, MICKEYS_PER_8);
    // Registered afresh on every initialisation: a machine reset forgets the
    // host functions its far addresses stood for.
    const pc::FarPtr handler = pc::register_handler(event_handler);
    driver(MOUSE_SET_HANDLER, EVENTS_ALL, 0, handler);
    g_initialised = true;
    g_hidden = true;
    Mouse_X = 1;
    Mouse_Y = 1;
}

void MyMouseDone() {
    if (!g_initialised) return;
    HideMouse();
    driver(MOUSE_SET_HANDLER, EVENTS_NONE, 0, pc::FarPtr{});
    g_initialised = false;
}

void DefineMouseCursor(const CursorShape& shape, uint8_t color) {
    if (!g_initialised) return;
    g_color = color;
    for (int align = 0; align < 4; ++align)
        for (int row = 0; row < CURSOR_ROWS; ++row) {
            const unsigned v = unsigned(shape[row]) << align;
            g_masks[align][row] = {uint8_t(v & NIBBLE), uint8_t((v >> 4) & NIBBLE), uint8_t(v >> 8)};
        }
}

void SetMouseWindow(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    if (!g_initialised) return;
    driver(MOUSE_X_RANGE, uint16_t(x1 * 2), uint16_t((x2 - (CURSOR_WIDTH - 1)) * 2));
    driver(MOUSE_Y_RANGE, y1, y2);
}

void ShowMouse() {
    if (!g_initialised || !g_hidden) return;
    wait_while_busy();
    show_at_current_position();
    g_hidden = false;
}

void HideMouse() {
    if (!g_initialised || g_hidden) return;
    wait_while_busy();
    g_hidden = true;
    copy_background(false);
}

bool isMouseHidden() { return g_hidden; }

bool InBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int x = Mouse_X, y = Mouse_Y;
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

}  // namespace X_Mouse
