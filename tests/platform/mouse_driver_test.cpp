// The int 33h driver: reset, ranges, ratio, motion counters, host pointer
// mapping and the event handler's registers.
#include <cstdlib>
#include <vector>

#include "input_fixture.h"
#include "platform/devices/mouse_driver.h"

using namespace pc;

namespace {

// Drives the mouse driver from both ends: programs' calls go in through the mouse interrupt, host
// events through the fixture's send(). A typical test sets limits or a position by call, sends an
// event, then reads the outcome with GET_STATE. The colour mode matters throughout, since it
// decides how a host pixel is scaled to driver units. Handler calls are copied into the file-wide
// g_calls, which has to be cleared before use.
class MouseDriver : public InputMachine {
protected:
    // Returns the same registers the interrupt worked on, so results are read from it. BX and ES
    // are not parameters; tests that need them fill their own Regs.
    Regs mouse(uint16_t fn, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.ax = fn;
        r.cx = cx;
        r.dx = dx;
        intr(INT_MOUSE, r);
        return r;
    }
    void move(double x, double y) {
        HostEvent ev;
        ev.type = HostEvent::Type::MouseMove;
        ev.x = x;
        ev.y = y;
        send(ev);
    }
    void rel(double x, double y) {
        HostEvent ev;
        ev.type = HostEvent::Type::MouseRel;
        ev.x = x;
        ev.y = y;
        send(ev);
    }
    void button(int b, bool pressed) {
        HostEvent ev;
        ev.type = HostEvent::Type::MouseButton;
        ev.button = b;
        ev.pressed = pressed;
        send(ev);
    }
    // The attribute controller's 8-bit colour bit, as the 256-colour modes set it.
    void set_256_colour(bool on) {
        (void)inb(STATUS_1);
        // The status read above resets the controller's index/data flip-flop. Without it this
        // index could be taken as data.
        outb(ATTR_INDEX, ATTR_PAS | ATTR_MODE_CONTROL);
        // 0x41 is bit 6, the 8-bit colour select, plus bit 0 for graphics.
        outb(ATTR_INDEX, on ? 0x41 : 0x00);
    }
};

// Registers are copied and in_interrupt() sampled during the call, because neither can be observed
// once the handler has returned.
struct Call {
    Regs r;
    bool in_interrupt;
};
std::vector<Call> g_calls;
void record(Regs& r) { g_calls.push_back({r, in_interrupt()}); }

}  // namespace

TEST_F(MouseDriver, ResetReportsADriverWithThreeButtons) {
    const Regs r = mouse(mouse_fn::RESET);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 3);
}

TEST_F(MouseDriver, InfoGivesVersionTypeAndInterruptLine) {
    const Regs r = mouse(mouse_fn::INFO);
    EXPECT_EQ(r.bx, 0x0814);
    EXPECT_EQ(r.ch(), 4);
    EXPECT_EQ(r.cl(), 12);
}

TEST_F(MouseDriver, HostPixelBecomesTwoUnitsPerPixelIn256ColourModes) {
    set_256_colour(true);
    move(100, 50);
    Regs r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx, 200);
    EXPECT_EQ(r.dx, 50);
    set_256_colour(false);
    move(100, 60);
    r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 60);
}

TEST_F(MouseDriver, PositionStaysInsideTheRangesEvenWhenGivenReversed) {
    set_256_colour(true);
    mouse(mouse_fn::X_RANGE, 186, 32);  // reversed: min and max are swapped
    mouse(mouse_fn::Y_RANGE, 0, 50);
    // 319 doubles to 638 and is held at 186; 199 is held at 50.
    move(319, 199);
    Regs r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx, 186);
    EXPECT_EQ(r.dx, 50);
    move(5, 10);
    r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx, 32);
    EXPECT_EQ(r.dx, 10);
    move(40, 20);  // inside: the halved unit is the pointer's pixel
    r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx / 2, 40);
}

TEST_F(MouseDriver, SettingARangeMovesThePositionInside) {
    mouse(mouse_fn::SET_POSITION, 600, 150);
    // No event follows the range calls, so they alone must pull 600 to 300 and 150 to 100.
    mouse(mouse_fn::X_RANGE, 0, 300);
    mouse(mouse_fn::Y_RANGE, 0, 100);
    const Regs r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx, 300);
    EXPECT_EQ(r.dx, 100);
}

TEST_F(MouseDriver, RelativeMotionIsScaledByTheRatioWithRemaindersCarried) {
    mouse(mouse_fn::SET_POSITION, 100, 100);
    mouse(mouse_fn::RATIO, 4, 16);
    rel(10, 0);  // 10 mickeys * 8 / 4 = 20 units
    Regs r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx, 120);
    for (int i = 0; i < 3; ++i) rel(0, 1);  // 3 * 8 / 16: one unit, half a unit kept
    EXPECT_EQ(mouse(mouse_fn::GET_STATE).dx, 101);
    // The kept half plus another half makes one unit. Without the carry, single mickeys would
    // never move the pointer.
    rel(0, 1);
    EXPECT_EQ(mouse(mouse_fn::GET_STATE).dx, 102);
}

TEST_F(MouseDriver, ZeroRatioIsIgnored) {
    mouse(mouse_fn::SET_POSITION, 100, 100);
    // The ratio is a divisor, so zero must leave the earlier values in force.
    mouse(mouse_fn::RATIO, 0, 0);
    rel(8, 16);  // still the default 8 and 16 mickeys per 8 units
    const Regs r = mouse(mouse_fn::GET_STATE);
    EXPECT_EQ(r.cx, 108);
    EXPECT_EQ(r.dx, 108);
}

TEST_F(MouseDriver, MotionCountersReturnMickeysSinceTheLastCall) {
    rel(10, -5);
    rel(3, 0);
    Regs r = mouse(mouse_fn::MOTION);
    // Counters are signed: upward or leftward motion comes back as two's complement.
    EXPECT_EQ(int16_t(r.cx), 13);
    EXPECT_EQ(int16_t(r.dx), -5);
    r = mouse(mouse_fn::MOTION);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 0);
}

TEST_F(MouseDriver, EventHandlerGetsEventsButtonsAndPositionInItsMask) {
    g_calls.clear();
    set_256_colour(true);
    const FarPtr h = register_handler(record);
    Regs r;
    r.ax = mouse_fn::SET_HANDLER;
    // Bits 0 to 4: movement, left down, left up, right down, right up.
    r.cx = 0x1F;
    r.es = h.seg;
    r.dx = h.off;
    intr(INT_MOUSE, r);

    move(30, 40);
    button(0, true);
    button(1, true);
    button(2, true);  // middle is not in mask 1Fh
    button(0, false);
    ASSERT_EQ(g_calls.size(), 4u);
    const uint16_t expect_ax[] = {0x01, 0x02, 0x08, 0x04};
    // Held buttons add up as left 1, right 2, middle 4. The last call shows 6 because the middle
    // press is tracked even though it caused no call.
    const uint16_t expect_bx[] = {0, 1, 3, 6};
    for (size_t i = 0; i < g_calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_calls[i].r.ax, expect_ax[i]);
        EXPECT_EQ(g_calls[i].r.bx, expect_bx[i]);
        EXPECT_EQ(g_calls[i].r.cx, 60);
        EXPECT_EQ(g_calls[i].r.dx, 40);
        EXPECT_TRUE(g_calls[i].in_interrupt);
    }

    r = Regs{};
    r.ax = mouse_fn::SET_HANDLER;  // mask 0 stops all calls
    intr(INT_MOUSE, r);
    // State must keep following events after the handler is removed.
    move(50, 50);
    button(1, false);
    EXPECT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(mouse(mouse_fn::GET_STATE).bx, 4);  // only middle still held
}

TEST_F(MouseDriver, PressInfoCountsPressesAndKeepsTheirPosition) {
    mouse(mouse_fn::SET_POSITION, 40, 30);
    button(1, true);
    button(1, false);
    button(1, true);
    Regs r;
    // BX selects the button, 1 being right, and comes back as the number of presses; the release
    // is not counted.
    r.ax = mouse_fn::PRESS_INFO;
    r.bx = 1;
    intr(INT_MOUSE, r);
    EXPECT_EQ(r.ax, 2);  // right held now
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 40);
    EXPECT_EQ(r.dx, 30);
}

TEST_F(MouseDriver, NoDriverMeansANullVector) {
    // The variable takes effect during reset_machine(), so it is set before and removed after. The
    // second reset brings the driver back.
    setenv("PLANOR_MOUSE", "none", 1);
    reset_machine();
    unsetenv("PLANOR_MOUSE");
    EXPECT_TRUE(get_vector(INT_MOUSE).is_null());
    reset_machine();
    EXPECT_FALSE(get_vector(INT_MOUSE).is_null());
}
