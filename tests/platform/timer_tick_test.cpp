// The timer tick: int 08h at channel 0's rate, the BIOS tick count and the
// user tick int 1Ch with hooking and chaining; the timer ports.
#include <gtest/gtest.h>

#include "machine_test_util.h"
#include "platform/devices/timer.h"
#include "platform/observe.h"
#include "platform/pc.h"

using namespace pc;

namespace {
constexpr int64_t SECOND_NS = 1000000000;

int g_user_ticks = 0;
int g_chained_ticks = 0;

class TimerTick : public ::testing::Test {
protected:
    void SetUp() override {
        inspect::reset_machine();
        g_user_ticks = 0;
        g_chained_ticks = 0;
    }
    static uint32_t bda_ticks() {
        return uint32_t(peek16(BDA_SEG, BDA_TICK_COUNT)) | (uint32_t(peek16(BDA_SEG, BDA_TICK_COUNT + 2)) << 16);
    }
    static void hook_counter() {
        set_vector(INT_USER_TICK, register_handler([](Regs&) { ++g_user_ticks; }));
    }
};
}  // namespace

TEST_F(TimerTick, UserTickRunsAbout18Point2TimesPerVirtualSecond) {
    hook_counter();
    wait_until(now_ns() + 10 * SECOND_NS);
    // 10 s * 1193182 / 65536 = 182.06 ticks.
    EXPECT_EQ(g_user_ticks, 182);
}

TEST_F(TimerTick, BiosCountsEveryTickInTheDataArea) {
    const uint32_t before = bda_ticks();
    hook_counter();
    wait_until(now_ns() + 3 * SECOND_NS);
    EXPECT_EQ(bda_ticks() - before, uint32_t(g_user_ticks));
    EXPECT_EQ(g_user_ticks, 54);  // 3 s * 18.2065
}

TEST_F(TimerTick, HookedTickCanChainToTheSavedVector) {
    hook_counter();
    static FarPtr saved;
    saved = get_vector(INT_USER_TICK);
    set_vector(INT_USER_TICK, register_handler([](Regs& r) {
                   ++g_chained_ticks;
                   call_far(saved, r);
               }));
    wait_until(now_ns() + SECOND_NS);
    EXPECT_EQ(g_chained_ticks, 18);
    EXPECT_EQ(g_user_ticks, 18);
    set_vector(INT_USER_TICK, saved);  // removing the hook restores the plain counter
    wait_until(now_ns() + SECOND_NS);
    EXPECT_EQ(g_chained_ticks, 18);
    EXPECT_GT(g_user_ticks, 18 + 17);
}

TEST_F(TimerTick, ReprogrammedChannel0ChangesTheTickRate) {
    hook_counter();
    constexpr uint16_t KHZ_RELOAD = 1193;  // about 1000.15 Hz
    outb(PIT_CONTROL, 0x36);               // channel 0, low/high, mode 3
    outb(PIT_CHANNEL0, uint8_t(KHZ_RELOAD));
    outb(PIT_CHANNEL0, uint8_t(KHZ_RELOAD >> 8));
    EXPECT_EQ(pit_reload(0), KHZ_RELOAD);
    wait_until(now_ns() + SECOND_NS);
    EXPECT_NEAR(g_user_ticks, 1000, 1);
}

TEST_F(TimerTick, TickCountWrapsAtMidnightAndSetsTheFlag) {
    poke16(BDA_SEG, BDA_TICK_COUNT, uint16_t(TICKS_PER_DAY - 1));
    poke16(BDA_SEG, BDA_TICK_COUNT + 2, uint16_t((TICKS_PER_DAY - 1) >> 16));
    wait_until(now_ns() + BIOS_TICK_NS + 1);
    EXPECT_EQ(bda_ticks(), 0u);
    EXPECT_EQ(peek8(BDA_SEG, BDA_MIDNIGHT_FLAG), 1);
}

TEST_F(TimerTick, TickIsNotNestedInsideARunningHandlerAndComesAfterIt) {
    hook_counter();
    int seen_inside = -1;
    run_interrupt([&] {
        wait_until(now_ns() + SECOND_NS / 5);  // a handler that takes 200 ms
        seen_inside = g_user_ticks;
    });
    EXPECT_EQ(seen_inside, 0);
    poll();
    wait_until(now_ns() + SECOND_NS / 5);
    EXPECT_GE(g_user_ticks, 1);
}

TEST_F(TimerTick, TicksMissedWithoutPollingAreLostNotBunched) {
    hook_counter();
    host().spend_ns(SECOND_NS);  // a long computation without a poll point
    poll();
    EXPECT_EQ(g_user_ticks, 1);
    wait_until(now_ns() + SECOND_NS);
    EXPECT_NEAR(g_user_ticks, 1 + 18, 1);
}

TEST_F(TimerTick, Port61hKeepsGateAndDataBitsAndShowsChannel2Output) {
    outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
    constexpr uint16_t RELOAD = 11932;  // 100 Hz: 5 ms high, 5 ms low
    outb(PIT_CHANNEL2, uint8_t(RELOAD));
    outb(PIT_CHANNEL2, uint8_t(RELOAD >> 8));
    outb(SYSTEM_PORT_B, PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA);
    const int64_t start = now_ns();
    EXPECT_EQ(inb(SYSTEM_PORT_B) & 0x03, 0x03);
    wait_until(start + 2500000);
    EXPECT_TRUE(inb(SYSTEM_PORT_B) & PORT_B_TIMER2_OUTPUT);
    wait_until(start + 7500000);
    EXPECT_FALSE(inb(SYSTEM_PORT_B) & PORT_B_TIMER2_OUTPUT);
    outb(SYSTEM_PORT_B, 0);
    EXPECT_EQ(inb(SYSTEM_PORT_B) & 0x03, 0);
    EXPECT_TRUE(inb(SYSTEM_PORT_B) & PORT_B_TIMER2_OUTPUT);  // gated off: output rests high
}

TEST_F(TimerTick, LatchedCounterReadsCountDown) {
    outb(PIT_CONTROL, 0xB4);  // channel 2, low/high, mode 2 (counts by one)
    constexpr uint16_t RELOAD = 60000;
    outb(PIT_CHANNEL2, uint8_t(RELOAD));
    outb(PIT_CHANNEL2, uint8_t(RELOAD >> 8));
    const int64_t start = now_ns();
    wait_until(start + 10000000);  // 10 ms = 11931.8 clocks
    outb(PIT_CONTROL, 0x80);       // latch channel 2
    const int64_t t_latch = now_ns();
    wait_until(t_latch + 1000000);  // the latched value does not move
    const uint16_t v = uint16_t(inb(PIT_CHANNEL2) | (inb(PIT_CHANNEL2) << 8));
    const double expected = RELOAD - double(t_latch - start) * 1193182.0 / 1e9;
    EXPECT_NEAR(v, expected, 2.0);
}

// Ticks missed without a poll reach a program's handler once; the BIOS's
// own counting, with nobody's handler in the chain, counts every one.
TEST_F(TimerTick, TicksMissedWithoutPollingAreCountedOnlyByTheBiosAlone) {
    struct Case {
        const char* what;
        void (*hook)();
        bool each_counted;
    };
    static FarPtr bios_tick;
    const Case cases[] = {
        {"no handler hooked", [] {}, true},
        {"int 1Ch hooked", [] { hook_counter(); }, false},
        {"int 08h hooked, chaining",
         [] {
             bios_tick = get_vector(INT_TIMER_IRQ);
             set_vector(INT_TIMER_IRQ, register_handler([](Regs& r) { call_far(bios_tick, r); }));
         },
         false},
    };
    for (const Case& c : cases) {
        SetUp();
        c.hook();
        wait_until(now_ns() + 1);  // ticks from here on
        const uint32_t before = bda_ticks();
        host().spend_ns(SECOND_NS);  // 18.2 ticks' time without a poll point
        poll();
        if (c.each_counted) {
            EXPECT_GE(bda_ticks() - before, 18u) << c.what;
            EXPECT_LE(bda_ticks() - before, 19u) << c.what;
        } else {
            EXPECT_EQ(bda_ticks() - before, 1u) << c.what;
        }
    }
}

// A sleep may pass over ticks that only the BIOS counts, not over a tick
// that a program's handler waits for.
TEST_F(TimerTick, ASleepWakesForATickOnlyWhenAProgramHookedIt) {
    machinetest::just_after_mixing();
    EXPECT_GT(next_wake_due(), now_ns() + BIOS_TICK_NS) << "the BIOS alone";
    hook_counter();
    machinetest::just_after_mixing();
    EXPECT_LE(next_wake_due(), now_ns() + BIOS_TICK_NS) << "int 1Ch hooked";
}
