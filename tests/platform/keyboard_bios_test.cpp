// The BIOS keyboard: scan bytes through int 09h into the key queue, the
// shift state, int 16h, a program's own int 09h hook and Ctrl-Break.
#include <csignal>
#include <vector>

#include "input_fixture.h"
#include "platform/dos/break_signal.h"

using namespace pc;

namespace {

// One row of the key test: the modifier is held while the key is tapped, and queued is the one
// word expected afterwards.
struct Translation {
    const char* what;
    uint16_t modifier;  // 0: none; E0-prefixed modifiers are written as | 0x100
    uint16_t key;      // scan code, | 0x100 for an E0 key
    uint8_t host_ch;
    uint16_t queued;   // scan code high, character low; 0: nothing queued
};

// In 0x1E61 the scan code 0x1E is the high byte and 'a' (0x61) the low one. With Ctrl the low byte
// becomes the control code 0x01, with Alt it becomes 0. A character sent by the host replaces the
// BIOS's own, as 0x84 does for key 0x28, but not under Ctrl: key 0x2C with 'y' still gives 0x1A.
const Translation TRANSLATIONS[] = {
    {"plain a", 0, 0x1E, 0, 0x1E61},
    {"shifted A", scan::LEFT_SHIFT, 0x1E, 0, 0x1E41},
    {"Ctrl+A", scan::CTRL, 0x1E, 0, 0x1E01},
    {"Alt+A", scan::ALT, 0x1E, 0, 0x1E00},
    {"digit 1", 0, 0x02, 0, 0x0231},
    {"Shift+1", scan::RIGHT_SHIFT, 0x02, 0, 0x0221},
    {"Esc", 0, scan::ESC, 0, 0x011B},
    {"Enter", 0, scan::ENTER, 0, 0x1C0D},
    {"keypad Enter", 0, 0x100 | scan::ENTER, 0, 0x1C0D},
    {"F1", 0, scan::F1, 0, 0x3B00},
    {"Shift+F1", scan::LEFT_SHIFT, scan::F1, 0, 0x5400},
    {"F11", 0, scan::F11, 0, 0x8500},
    {"F12", 0, scan::F12, 0, 0x8600},
    {"grey Up", 0, 0x100 | scan::UP, 0, 0x4800},
    {"grey Left", 0, 0x100 | scan::LEFT, 0, 0x4B00},
    {"Ctrl+grey Left", scan::CTRL, 0x100 | scan::LEFT, 0, 0x7300},
    {"grey Del", 0, 0x100 | scan::DEL, 0, 0x5300},
    {"keypad 8 shifted", scan::LEFT_SHIFT, scan::UP, 0, 0x4838},
    {"umlaut from the host", 0, 0x28, 0x84, 0x2884},
    {"AltGr character from the host", 0x100 | scan::ALT, 0x10, '@', 0x1040},
    {"Ctrl+letter ignores the host character", scan::CTRL, 0x2C, 'y', 0x2C1A},
};

class KeyboardBios : public InputMachine {
protected:
    // The cast drops bit 8, which is passed on as the extended flag instead: 0x100 | scan::ALT is
    // sent as scan::ALT with an E0 prefix. A modifier of 0 sends nothing.
    void press_mod(uint16_t m, bool down) {
        if (m) key(uint8_t(m), down, m & 0x100);
    }
};

}  // namespace

TEST_F(KeyboardBios, KeysArriveInTheQueueAsCharacterAndScanCode) {
    for (const Translation& t : TRANSLATIONS) {
        SCOPED_TRACE(t.what);
        // Called by hand so that each row gets a new host and a reset machine. Otherwise keys and
        // shift state from one row would carry over into the next.
        SetUp();
        press_mod(t.modifier, true);
        tap(uint8_t(t.key), t.key & 0x100, t.host_ch);
        press_mod(t.modifier, false);
        const std::vector<uint16_t> q = inspect::key_queue();
        if (t.queued == 0) {
            EXPECT_TRUE(q.empty());
        } else {
            // The count also shows that pressing and releasing the modifier queues nothing itself.
            // It is an ASSERT because q[0] needs an element.
            ASSERT_EQ(q.size(), 1u);
            EXPECT_EQ(q[0], t.queued);
        }
    }
}

TEST_F(KeyboardBios, CapsLockInvertsShiftForLettersOnly) {
    tap(scan::CAPS_LOCK);
    tap(0x1E);                     // a
    key(scan::LEFT_SHIFT, true);
    tap(0x1E);                     // shifted a with Caps Lock
    key(scan::LEFT_SHIFT, false);
    tap(0x02);                     // 1 is not a letter
    EXPECT_EQ(inspect::key_queue(), (std::vector<uint16_t>{0x1E41, 0x1E61, 0x0231}));
    // The key was released long ago, so this bit records the toggled state and not a key held
    // down.
    EXPECT_TRUE(peek8(BDA_SEG, BDA_KBD_FLAGS) & kbd_flags::CAPS_LOCK);
}

// Both Ctrl keys share one flag here, so it may clear only when the second of them is released.
TEST_F(KeyboardBios, ShiftFlagsFollowTheModifierKeys) {
    key(scan::LEFT_SHIFT, true);
    key(scan::CTRL, true, true);  // right Ctrl
    EXPECT_EQ(bios_key(KB_SHIFT).al(), kbd_flags::LEFT_SHIFT | kbd_flags::CTRL);
    key(scan::CTRL, true);  // left Ctrl too
    key(scan::CTRL, false, true);
    EXPECT_EQ(bios_key(KB_SHIFT).al(), kbd_flags::LEFT_SHIFT | kbd_flags::CTRL);  // left still held
    key(scan::CTRL, false);
    key(scan::LEFT_SHIFT, false);
    EXPECT_EQ(bios_key(KB_SHIFT).al(), 0);
}

TEST_F(KeyboardBios, QueueHoldsFifteenKeysAndDropsTheRest) {
    // Twenty taps run twice through the codes 0x10 to 0x19. The 15th has i = 14 and so code 0x14,
    // which is t. The queue keeps the oldest keys and refuses the new ones.
    for (int i = 0; i < 20; ++i) tap(uint8_t(0x10 + (i % 10)));  // q w e r t y u i o p ...
    const std::vector<uint16_t> q = inspect::key_queue();
    ASSERT_EQ(q.size(), size_t(KEY_QUEUE_CAPACITY));
    EXPECT_EQ(q.front(), 0x1071);  // q
    EXPECT_EQ(q.back(), 0x1474);   // the 15th key: t
}

// Thirty keys pass through a queue that holds fifteen, with at most ten waiting at a time, so the
// positions must wrap without losing a key or changing the order.
TEST_F(KeyboardBios, QueueWrapsAroundItsBuffer) {
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) tap(uint8_t(0x10 + i));
        for (int i = 0; i < 10; ++i) {
            const Regs r = bios_key(KB_READ);
            EXPECT_EQ(r.ah(), 0x10 + i);
        }
    }
    EXPECT_TRUE(inspect::key_queue().empty());
}

// A set zero flag means that no key is waiting. Unlike KB_READ, the check returns the key in AX
// but leaves it in the queue.
TEST_F(KeyboardBios, CheckReportsWithZeroFlagAndLeavesTheKey) {
    Regs r = bios_key(KB_CHECK);
    EXPECT_TRUE(r.flags & FLAG_ZERO);
    tap(scan::F1);
    r = bios_key(KB_CHECK);
    EXPECT_FALSE(r.flags & FLAG_ZERO);
    EXPECT_EQ(r.ax, 0x3B00);
    EXPECT_EQ(inspect::key_queue().size(), 1u);
}

TEST_F(KeyboardBios, CheckCostsMachineTime) {
    const int64_t t0 = now_ns();
    bios_key(KB_CHECK);
    // The cost is charged even when the queue is empty, so a program that loops on this call still
    // moves machine time forward.
    EXPECT_EQ(now_ns() - t0, KEY_CHECK_COST_NS);
}

TEST_F(KeyboardBios, ReadWaitsForALaterKeyByLettingTimePass) {
    HostEvent down;
    down.type = HostEvent::Type::Key;
    down.scancode = 0x1E;
    down.pressed = true;
    const int64_t later = now_ns() + 3'000'000'000LL;
    // Pushed straight to the host, since send() would stamp the event with the present time and
    // the key would be there before the read starts.
    host_->push_event(down, later);
    const Regs r = bios_key(KB_READ);
    EXPECT_EQ(r.ax, 0x1E61);
    EXPECT_GE(now_ns(), later);
}

// With an empty queue and no event to come the read could never return, so it ends the process,
// which gtest checks in a child.
TEST_F(KeyboardBios, ReadWithNoInputLeftStopsTheRunWithExitCode3) {
    EXPECT_EXIT(bios_key(KB_READ), ::testing::ExitedWithCode(3), "no more input");
}

TEST_F(KeyboardBios, TextEventQueuesTheCharacterWithoutScanCode) {
    HostEvent ev;
    ev.type = HostEvent::Type::Text;
    ev.ch = 0x84;
    send(ev);
    EXPECT_EQ(inspect::key_queue(), (std::vector<uint16_t>{0x0084}));
}

// A program's keyboard hook: records every byte of port 60h and the status
// port around it, then chains to the BIOS.
namespace {
// The hook is a plain function without a test object, so it leaves its records in globals, which
// the test clears first.
std::vector<uint8_t> g_seen;
std::vector<uint8_t> g_status_before;
std::vector<uint8_t> g_status_after;
FarPtr g_bios09;
void hook09(Regs& r) {
    // The order matters: reading the data port clears the output-full bit, so the status is taken
    // once before and once after it.
    g_status_before.push_back(inb(KBD_STATUS));
    g_seen.push_back(inb(KBD_DATA));
    g_status_after.push_back(inb(KBD_STATUS));
    call_far(g_bios09, r);
}
}  // namespace

TEST_F(KeyboardBios, HookedInt09SeesMakeAndBreakBytesAndChainsToTheBios) {
    g_seen.clear();
    g_status_before.clear();
    g_status_after.clear();
    // Saved before the vector is replaced, since the hook chains through it. Read afterwards, it
    // would lead the hook back to itself.
    g_bios09 = get_vector(INT_KEYBOARD_IRQ);
    set_vector(INT_KEYBOARD_IRQ, register_handler(hook09));
    tap(scan::LEFT, true);
    tap(0x1E);
    // Each byte raises its own interrupt, the E0 prefix included. A release is the make code with
    // bit 7 set: 0x4B becomes 0xCB and 0x1E becomes 0x9E.
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0xE0, 0x4B, 0xE0, 0xCB, 0x1E, 0x9E}));
    for (size_t i = 0; i < g_seen.size(); ++i) {
        EXPECT_TRUE(g_status_before[i] & KBD_STATUS_OUTPUT_FULL);
        EXPECT_FALSE(g_status_after[i] & KBD_STATUS_OUTPUT_FULL);
    }
    // The BIOS handler still gets the bytes although the hook has read the port before it.
    EXPECT_EQ(inspect::key_queue(), (std::vector<uint16_t>{0x4B00, 0x1E61}));
}

namespace {
int g_breaks = 0;
int g_queue_at_break = -1;
void count_break(Regs&) {
    ++g_breaks;
    // Taken inside the handler, because by the time the test can look the queue holds a word
    // again.
    g_queue_at_break = key_queue_count();
}
}  // namespace

// The two letters typed first are thrown away before int 1Bh runs, so the handler counts 0 keys.
// The word 0x0000 enters the queue only after that.
TEST_F(KeyboardBios, CtrlBreakEmptiesTheQueueAndCallsInt1B) {
    g_breaks = 0;
    set_vector(INT_CTRL_BREAK, register_handler(count_break));
    tap(0x1E);
    tap(0x30);
    key(scan::CTRL, true);
    tap(scan::SCROLL_LOCK, true);
    key(scan::CTRL, false);
    EXPECT_EQ(g_breaks, 1);
    EXPECT_EQ(g_queue_at_break, 0);
    EXPECT_EQ(inspect::key_queue(), (std::vector<uint16_t>{0x0000}));
    EXPECT_TRUE(peek8(BDA_SEG, BDA_BREAK_FLAG) & BREAK_FLAG_SET);
}

// Ctrl-Break needs both the Ctrl key and the E0 prefix on code 46h. Each half is tried here
// without the other.
TEST_F(KeyboardBios, BreakWithoutCtrlAndScrollLockAreNotBreaks) {
    g_breaks = 0;
    set_vector(INT_CTRL_BREAK, register_handler(count_break));
    tap(scan::SCROLL_LOCK, true);  // E0 46 without Ctrl
    key(scan::CTRL, true);
    tap(scan::SCROLL_LOCK);  // Ctrl + Scroll Lock, no E0
    key(scan::CTRL, false);
    EXPECT_EQ(g_breaks, 0);
}

TEST_F(KeyboardBios, HostBreakEventReachesInt1B) {
    g_breaks = 0;
    set_vector(INT_CTRL_BREAK, register_handler(count_break));
    HostEvent ev;
    ev.type = HostEvent::Type::Break;
    send(ev);
    EXPECT_EQ(g_breaks, 1);
}

// No int 1Bh handler is set here, so the break falls to the default, which prints ^C and exits
// with code 0. The backslashes keep the caret from being read as a regex anchor.
TEST_F(KeyboardBios, BreakWithoutAGuardEndsTheProgram) {
    HostEvent ev;
    ev.type = HostEvent::Type::Break;
    EXPECT_EXIT(send(ev), ::testing::ExitedWithCode(0), "\\^C");
}

// CX carries the key as the queue holds it, scan code high and character low. AL answers 0 when
// the key was stored and 1 when the queue was full.
TEST_F(KeyboardBios, StoreFunctionQueuesAKeyUntilFull) {
    Regs r;
    for (int i = 0; i < KEY_QUEUE_CAPACITY; ++i) {
        r.set_ah(KB_STORE);
        r.cx = 0x2E63;
        intr(INT_KEYBOARD, r);
        EXPECT_EQ(r.al(), 0);
    }
    r.set_ah(KB_STORE);
    intr(INT_KEYBOARD, r);
    EXPECT_EQ(r.al(), 1);
}

TEST_F(KeyboardBios, TerminalInterruptBecomesABreakAtTheNextPoll) {
    g_breaks = 0;
    set_vector(INT_CTRL_BREAK, register_handler(count_break));
    install_break_signal();
    // raise returns only after the signal handler has run, so the count of 0 below shows that the
    // handler merely leaves a request.
    std::raise(SIGINT);
    EXPECT_EQ(g_breaks, 0);  // the signal handler itself does nothing to the machine
    poll();
    EXPECT_EQ(g_breaks, 1);
    // The first poll used the request up, so a second one must not break again.
    poll();
    EXPECT_EQ(g_breaks, 1);
}
