// A fresh headless machine in mode 0 with the fonts, the real mouse driver
// and the Mode X cursor shown, and helpers that send pointer events from the
// host, now or later in machine time, the way a person's hand would.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "Planor.h"
#include "X_Const.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace widget_test {

constexpr uint8_t CURSOR_COLOR = 250;
constexpr int64_t NS_PER_MS = 1'000'000;
constexpr int LEFT = 0, RIGHT = 1;

// Colour of pixel (x, y) on the active page.
inline uint8_t pixel(int x, int y) {
    return pc::inspect::plane_byte(x & 3, uint16_t(ScreenOfs + y * BytesPerLine + x / 4));
}

class WidgetMachine : public ::testing::Test {
protected:
    void SetUp() override {
        auto h = std::make_unique<pc::HeadlessHost>();
        host_ = h.get();
        pc::set_host(std::move(h));
        pc::reset_machine();
        MyMouseDone();
        x_set_mode(0, 320);
        InitFonts();
        MyMouseInit();
        DefineMouseCursor(MyMouseForm, CURSOR_COLOR);
        ShowMouse();
    }
    void TearDown() override {
        MyMouseDone();
        host_ = nullptr;
        pc::set_host(std::make_unique<pc::HeadlessHost>());
    }

    // The pointer moves to screen pixel (x, y), after_ms from now.
    void move(int x, int y, int64_t after_ms = 0) {
        pc::HostEvent ev;
        ev.type = pc::HostEvent::Type::MouseMove;
        ev.x = x;
        ev.y = y;
        queue(ev, after_ms);
    }
    void button(int b, bool pressed, int64_t after_ms = 0) {
        pc::HostEvent ev;
        ev.type = pc::HostEvent::Type::MouseButton;
        ev.button = b;
        ev.pressed = pressed;
        queue(ev, after_ms);
    }

    pc::HeadlessHost* host_ = nullptr;

private:
    void queue(const pc::HostEvent& ev, int64_t after_ms) {
        host_->push_event(ev, pc::now_ns() + after_ms * NS_PER_MS);
        if (after_ms == 0) pc::poll();
    }
};

}  // namespace widget_test
