// int 33h mouse driver: position, buttons, ranges, ratio, motion counters
// and the event handler, driven by the host's pointer events.
#include "platform/devices/mouse_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/host/host.h"
#include "platform/host/settings.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"

namespace pc {

namespace {

constexpr uint8_t ATTR_MODE_8BIT_COLOR = 0x40;  // bit 6 of the mode control register
constexpr int UNITS_PER_RATIO_STEP = 8;          // the ratio is mickeys per 8 units
constexpr int BUTTON_COUNT = MOUSE_BUTTONS;

struct Axis {
    int16_t pos = 0;
    int16_t min = 0;
    int16_t max = 0;
    uint16_t ratio = 0;
    int16_t mickeys = 0;  // motion counter since the last function 0Bh (wraps)
    int32_t carry = 0;    // mickeys * 8 not yet turned into a whole unit
};

struct Driver {
    Axis x, y;
    uint16_t buttons = 0;
    int16_t cursor_level = -1;  // shown when 0; the cursor is never drawn
    uint16_t mask = 0;
    FarPtr handler;
    uint16_t press_count[BUTTON_COUNT] = {};
    uint16_t release_count[BUTTON_COUNT] = {};
    int16_t press_x[BUTTON_COUNT] = {}, press_y[BUTTON_COUNT] = {};
    int16_t release_x[BUTTON_COUNT] = {}, release_y[BUTTON_COUNT] = {};
    uint16_t sensitivity[3] = {MOUSE_DEFAULT_SENSITIVITY, MOUSE_DEFAULT_SENSITIVITY, MOUSE_DEFAULT_SENSITIVITY};
};
Driver g_mouse;
struct Port {
    uint8_t type = MOUSE_TYPE_PS2, irq = MOUSE_IRQ;
};
Port g_port;  // set at install from PLANOR_MOUSE

void clamp(Axis& a) { a.pos = std::clamp(a.pos, a.min, a.max); }

// Function 00h: defaults everywhere except the sensitivity, which a reset keeps.
void reset_driver() {
    Driver fresh;
    std::copy(std::begin(g_mouse.sensitivity), std::end(g_mouse.sensitivity), fresh.sensitivity);
    fresh.x = Axis{int16_t(MOUSE_DEFAULT_X_MAX / 2 + 1), 0, int16_t(MOUSE_DEFAULT_X_MAX), MOUSE_DEFAULT_X_RATIO};
    fresh.y = Axis{int16_t(MOUSE_DEFAULT_Y_MAX / 2 + 1), 0, int16_t(MOUSE_DEFAULT_Y_MAX), MOUSE_DEFAULT_Y_RATIO};
    g_mouse = fresh;
}

void set_range(Axis& a, uint16_t lo, uint16_t hi) {
    a.min = std::min(int16_t(lo), int16_t(hi));
    a.max = std::max(int16_t(lo), int16_t(hi));
    clamp(a);
}

// Calls the program's handler for the events that are in its mask.
void notify(uint16_t events) {
    const uint16_t wanted = events & g_mouse.mask;
    if (!wanted || g_mouse.handler.is_null()) return;
    Regs r;
    r.ax = wanted;
    r.bx = g_mouse.buttons;
    r.cx = uint16_t(g_mouse.x.pos);
    r.dx = uint16_t(g_mouse.y.pos);
    r.si = uint16_t(g_mouse.x.mickeys);
    r.di = uint16_t(g_mouse.y.mickeys);
    call_far(g_mouse.handler, r);
}

int dots_per_pixel() { return (vga().attr[ATTR_MODE_CONTROL] & ATTR_MODE_8BIT_COLOR) ? 2 : 1; }

// Moves an axis to a new position in units, counting the mickeys a mouse
// would have sent for it; true when the position changed.
bool move_to(Axis& a, int32_t units) {
    const int16_t old = a.pos;
    a.pos = int16_t(std::clamp<int32_t>(units, a.min, a.max));
    const int32_t mickeys = (a.pos - old) * int32_t(a.ratio) / UNITS_PER_RATIO_STEP;
    a.mickeys = int16_t(uint16_t(a.mickeys + mickeys));  // the counter wraps at 16 bits
    return a.pos != old;
}

// Relative motion: mickeys * 8 / ratio units, the remainder kept for later.
bool move_by(Axis& a, double mickeys_in) {
    const int32_t mickeys = int32_t(std::lround(mickeys_in));
    a.mickeys = int16_t(uint16_t(a.mickeys + mickeys));
    a.carry += mickeys * UNITS_PER_RATIO_STEP;
    const int32_t units = a.carry / int32_t(a.ratio);
    a.carry -= units * int32_t(a.ratio);
    const int16_t old = a.pos;
    a.pos = int16_t(std::clamp<int32_t>(a.pos + units, a.min, a.max));
    return a.pos != old || mickeys != 0;
}

void on_move(const HostEvent& ev) {
    const int32_t px = std::max(0, int32_t(std::floor(ev.x)));
    const int32_t py = std::max(0, int32_t(std::floor(ev.y)));
    const bool mx = move_to(g_mouse.x, px * dots_per_pixel());
    const bool my = move_to(g_mouse.y, py);
    if (mx || my) notify(mouse_event::MOVED);
}

void on_rel(const HostEvent& ev) {
    const bool mx = move_by(g_mouse.x, ev.x);
    const bool my = move_by(g_mouse.y, ev.y);
    if (mx || my) notify(mouse_event::MOVED);
}

void on_button(const HostEvent& ev) {
    if (ev.button < 0 || ev.button >= BUTTON_COUNT) return;
    const uint16_t bit = uint16_t(1u << ev.button);
    if (bool(g_mouse.buttons & bit) == ev.pressed) return;  // no change
    g_mouse.buttons = ev.pressed ? uint16_t(g_mouse.buttons | bit) : uint16_t(g_mouse.buttons & ~bit);
    const int b = ev.button;
    if (ev.pressed) {
        ++g_mouse.press_count[b];
        g_mouse.press_x[b] = g_mouse.x.pos;
        g_mouse.press_y[b] = g_mouse.y.pos;
    } else {
        ++g_mouse.release_count[b];
        g_mouse.release_x[b] = g_mouse.x.pos;
        g_mouse.release_y[b] = g_mouse.y.pos;
    }
    // Down bits are 02h, 08h, 20h for left, right, middle; up bits one higher.
    const uint16_t down = uint16_t(mouse_event::LEFT_DOWN << (2 * b));
    notify(ev.pressed ? down : uint16_t(down << 1));
}

// Functions 05h/06h: AX buttons, BX count (cleared), CX/DX last position.
void button_info(Regs& r, bool press) {
    const int b = r.bx;
    r.ax = g_mouse.buttons;
    if (b < 0 || b >= BUTTON_COUNT) {
        r.bx = r.cx = r.dx = 0;
        return;
    }
    uint16_t& count = press ? g_mouse.press_count[b] : g_mouse.release_count[b];
    r.bx = count;
    count = 0;
    r.cx = uint16_t(press ? g_mouse.press_x[b] : g_mouse.release_x[b]);
    r.dx = uint16_t(press ? g_mouse.press_y[b] : g_mouse.release_y[b]);
}

void int33(Regs& r) {
    switch (r.ax) {
    case mouse_fn::RESET:
    case mouse_fn::SOFT_RESET:
        reset_driver();
        r.ax = MOUSE_PRESENT;
        r.bx = MOUSE_BUTTONS;
        break;
    case mouse_fn::SHOW:
        if (g_mouse.cursor_level < 0) ++g_mouse.cursor_level;
        break;
    case mouse_fn::HIDE:
        --g_mouse.cursor_level;
        break;
    case mouse_fn::GET_STATE:
        r.bx = g_mouse.buttons;
        r.cx = uint16_t(g_mouse.x.pos);
        r.dx = uint16_t(g_mouse.y.pos);
        break;
    case mouse_fn::SET_POSITION:
        g_mouse.x.pos = int16_t(r.cx);
        g_mouse.y.pos = int16_t(r.dx);
        clamp(g_mouse.x);
        clamp(g_mouse.y);
        break;
    case mouse_fn::PRESS_INFO:
    case mouse_fn::RELEASE_INFO:
        button_info(r, r.ax == mouse_fn::PRESS_INFO);
        break;
    case mouse_fn::X_RANGE:
        set_range(g_mouse.x, r.cx, r.dx);
        break;
    case mouse_fn::Y_RANGE:
        set_range(g_mouse.y, r.cx, r.dx);
        break;
    case mouse_fn::MOTION:
        r.cx = uint16_t(g_mouse.x.mickeys);
        r.dx = uint16_t(g_mouse.y.mickeys);
        g_mouse.x.mickeys = g_mouse.y.mickeys = 0;
        break;
    case mouse_fn::SET_HANDLER:
        g_mouse.mask = r.cx;
        g_mouse.handler = FarPtr{r.es, r.dx};
        break;
    case mouse_fn::RATIO:
        if (r.cx) g_mouse.x.ratio = r.cx;
        if (r.dx) g_mouse.y.ratio = r.dx;
        break;
    case mouse_fn::SET_SENSITIVITY:
        g_mouse.sensitivity[0] = r.bx;
        g_mouse.sensitivity[1] = r.cx;
        g_mouse.sensitivity[2] = r.dx;
        break;
    case mouse_fn::GET_SENSITIVITY:
        r.bx = g_mouse.sensitivity[0];
        r.cx = g_mouse.sensitivity[1];
        r.dx = g_mouse.sensitivity[2];
        break;
    case mouse_fn::INFO:
        r.bx = MOUSE_VERSION;
        r.set_ch(g_port.type);
        r.set_cl(g_port.irq);
        break;
    default:
        break;  // unknown functions leave the registers alone
    }
}

// The attachments PLANOR_MOUSE can name, after "none" (no driver at all).
struct MousePort {
    const char* name;
    uint8_t type, irq;
};
constexpr MousePort MOUSE_PORTS[] = {
    {"bus", MOUSE_TYPE_BUS, MOUSE_IRQ_BUS},
    {"serial", MOUSE_TYPE_SERIAL, MOUSE_IRQ_SERIAL},
    {"inport", MOUSE_TYPE_INPORT, MOUSE_IRQ_INPORT},
    {"ps2", MOUSE_TYPE_PS2, MOUSE_IRQ},
};
constexpr int NO_MOUSE = 0;
constexpr int DEFAULT_PORT = 4;  // ps2, counted after "none"

// The choice of PLANOR_MOUSE: NO_MOUSE, or 1 + an index of MOUSE_PORTS.
int mouse_choice() {
    return choice_setting("PLANOR_MOUSE", {"none", MOUSE_PORTS[0].name, MOUSE_PORTS[1].name,
                                           MOUSE_PORTS[2].name, MOUSE_PORTS[3].name},
                          DEFAULT_PORT);
}

}  // namespace

void mouse_driver_install() {
    const int choice = mouse_choice();
    if (choice == NO_MOUSE) return;  // int 33h stays 0000:0000
    g_port = Port{MOUSE_PORTS[choice - 1].type, MOUSE_PORTS[choice - 1].irq};
    g_mouse = Driver{};
    reset_driver();
    set_vector(INT_MOUSE, register_handler(int33));
    set_event_sink(HostEvent::Type::MouseMove, on_move);
    set_event_sink(HostEvent::Type::MouseRel, on_rel);
    set_event_sink(HostEvent::Type::MouseButton, on_button);
}

}  // namespace pc
