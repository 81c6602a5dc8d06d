// A fresh headless machine per test, with helpers that send host input.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/devices/keyboard.h"
#include "platform/pc.h"

class InputMachine : public ::testing::Test {
protected:
    void SetUp() override {
        auto h = std::make_unique<pc::HeadlessHost>();
        host_ = h.get();
        pc::set_host(std::move(h));
        pc::reset_machine();
    }
    // Leaves a plain host behind, so that no script of this test plays on
    // into the tests that follow.
    void TearDown() override {
        host_ = nullptr;
        pc::set_host(std::make_unique<pc::HeadlessHost>());
    }

    // Queues an event for now and lets the machine take it.
    void send(const pc::HostEvent& ev) {
        host_->push_event(ev, pc::now_ns());
        pc::poll();
    }
    void key(uint8_t scan_code, bool pressed, bool extended = false, uint8_t ch = 0) {
        pc::HostEvent ev;
        ev.type = pc::HostEvent::Type::Key;
        ev.scancode = scan_code;
        ev.pressed = pressed;
        ev.extended = extended;
        ev.ch = ch;
        send(ev);
    }
    void tap(uint8_t scan_code, bool extended = false, uint8_t ch = 0) {
        key(scan_code, true, extended, ch);
        key(scan_code, false, extended);
    }
    // int 16h with AH = fn.
    pc::Regs bios_key(uint8_t fn) {
        pc::Regs r;
        r.set_ah(fn);
        pc::intr(pc::INT_KEYBOARD, r);
        return r;
    }

    pc::HeadlessHost* host_ = nullptr;
};
