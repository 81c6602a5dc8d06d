// The window host's paced clock, driven by a simulated wall clock: pacing,
// pulling forward, idle poll loops sleeping, busy loops not.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/host_sdl_clock.h"

using namespace pc;

namespace {
constexpr int64_t MS = 1000000;
constexpr int64_t SECOND = 1000 * MS;
constexpr int64_t TASK_PERIOD = 5 * MS;  // the machine's sound mixing task

// Real time that passes only when the test says so; sleeping jumps it.
struct FakeRealTime : RealTime {
    int64_t t = 0;
    int64_t input_at = INT64_MAX;
    int64_t slept = 0;
    int sleeps = 0;
    int64_t now_ns() override { return t; }
    bool wait_until(int64_t until, bool wake) override {
        if (until > t) ++sleeps;
        if (wake && input_at <= until) {
            slept += std::max<int64_t>(0, input_at - t);
            t = std::max(t, input_at);
            return true;
        }
        slept += until - t;
        t = until;
        return false;
    }
};

struct Loop {
    FakeRealTime real;
    uint64_t output_change = 0;
    bool output_changes_every_poll = false;
    PacedClock clock{real, MachineView{[this] { return next_due(); }, [this] { return output_change; }}};
    int64_t polls = 0;
    int64_t busy = 0;  // real time the loop itself used
    int64_t worst_ahead = 0;

    int64_t next_due() {
        const int64_t now = clock.now();
        return (now / TASK_PERIOD + 1) * TASK_PERIOD;
    }
    // Runs a poll loop whose every iteration costs real_ns and claims claim_ns.
    void run(int64_t until_machine_ns, int64_t real_ns, int64_t claim_ns) {
        while (clock.now() < until_machine_ns) {
            real.t += real_ns;
            busy += real_ns;
            if (output_changes_every_poll) ++output_change;
            clock.spend(claim_ns);
            ++polls;
            worst_ahead = std::max(worst_ahead, clock.now() - real.t);
        }
    }
};
}  // namespace

TEST(PacedClock, PollLoopCheaperThanItClaimsSleepsAndUsesUnderThreePercent) {
    Loop l;
    l.run(10 * SECOND, 100, 1000);
    EXPECT_TRUE(l.clock.idle());
    // Without idle sleeping the loop would poll 10 million times.
    EXPECT_LT(l.polls, 10 * SECOND / TASK_PERIOD * (IDLE_CHECK_POLLS + 2) + IDLE_AFTER_NS / 1000);
    EXPECT_LT(double(l.busy) / double(l.real.t), 0.03);
    EXPECT_NEAR(double(l.real.t), double(10 * SECOND), double(MAX_AHEAD_NS));
}

TEST(PacedClock, LoopDoingRealWorkBetweenPollsIsNeverIdle) {
    Loop l;
    l.run(SECOND, 1500, 1000);
    EXPECT_FALSE(l.clock.idle());
    EXPECT_EQ(l.real.slept, 0);
    // Machine time follows real time, at most MAX_LAG_NS behind.
    EXPECT_GE(l.clock.now(), l.real.t - MAX_LAG_NS);
    EXPECT_LE(l.clock.now(), l.real.t);
}

TEST(PacedClock, PacingKeepsAFastLoopAtRealTimeWithoutSkippingMachineTime) {
    Loop l;
    l.run(SECOND, 600, 1000);  // uses 60 % of what it claims: not idle, but ahead
    EXPECT_FALSE(l.clock.idle());
    EXPECT_EQ(l.polls, SECOND / 1000);  // every poll advanced the clock by its cost, no jumps
    EXPECT_LE(l.worst_ahead, MAX_AHEAD_NS + 1000);
    EXPECT_GT(l.real.slept, SECOND / 4);
}

TEST(PacedClock, LoopThatKeepsWritingPortsIsNotIdle) {
    Loop l;
    l.output_changes_every_poll = true;
    l.run(SECOND, 100, 1000);
    EXPECT_FALSE(l.clock.idle());
    EXPECT_EQ(l.polls, SECOND / 1000);
    EXPECT_LE(l.worst_ahead, MAX_AHEAD_NS + 1000);
}

TEST(PacedClock, InputEndsTheIdleSleepAtOnce) {
    Loop l;
    l.run(SECOND, 100, 1000);
    ASSERT_TRUE(l.clock.idle());
    l.real.input_at = l.real.t + 3 * MS + 123;
    const int64_t input_at = l.real.input_at;
    l.run(input_at + MS, 100, 1000);
    // The wait ended when the input came, not at the next task.
    EXPECT_GE(l.real.t, input_at);
    EXPECT_LT(l.real.t, input_at + MS + MAX_AHEAD_NS);
    l.clock.note_activity();  // the event was delivered
    l.real.input_at = INT64_MAX;
    l.run(l.clock.now() + 100 * 1000, 100, 1000);
    EXPECT_FALSE(l.clock.idle());
}

TEST(PacedClock, WaitJumpsToTheDeadlineAndSleepsInRealTime) {
    FakeRealTime real;
    PacedClock clock{real, MachineView{[] { return INT64_MAX; }, [] { return uint64_t(0); }}};
    clock.sleep_until(250 * MS);
    EXPECT_EQ(clock.now(), 250 * MS);
    EXPECT_EQ(real.t, 250 * MS - MAX_AHEAD_NS);
    real.t += 100 * MS;  // a long computation without polls
    EXPECT_EQ(clock.now(), real.t - MAX_LAG_NS);
}

// A handler polling inside an interrupt: the machine's tasks cannot run, so
// one stays overdue and an idle wait has nothing to sleep to. The clock must
// still stay at real time; ahead of it, a later catch-up sleep would keep
// the next input waiting for as long as it ran ahead.
TEST(PacedClock, IdleLoopWithAnOverdueTaskStaysAtRealTime) {
    FakeRealTime real;
    PacedClock clock{real, MachineView{[] { return int64_t(0); }, [] { return uint64_t(0); }}};
    int64_t worst_ahead = 0;
    while (clock.now() < SECOND) {
        real.t += 100;
        clock.spend(1000);
        worst_ahead = std::max(worst_ahead, clock.now() - real.t);
    }
    EXPECT_TRUE(clock.idle());
    EXPECT_LE(worst_ahead, MAX_AHEAD_NS + 1000);
}

// A retrace-wait loop: the machine's task is the retrace start of each
// 14 ms frame, and its status settles twice after that, when the retrace
// ends (0.1 ms in) and when blanking ends (1.2 ms in). Idle, the loop must
// see each settling at once (it may be what the loop waits for) and still
// sleep only once a frame, waking close enough before the retrace that the
// two short jumps need no pacing sleep.
TEST(PacedClock, IdleLoopLandsWhereTheStatusSettlesAndSleepsOnceAFrame) {
    constexpr int64_t FRAME = 14 * MS, RETRACE_END = MS / 10, BLANK_END = 12 * MS / 10;
    FakeRealTime real;
    const auto settles = [](int64_t ns) {
        const int64_t start = ns / FRAME * FRAME, into = ns - start;
        return into < RETRACE_END ? start + RETRACE_END : into < BLANK_END ? start + BLANK_END : INT64_MAX;
    };
    PacedClock clock{real, MachineView{[&] { return (clock.now() / FRAME + 1) * FRAME; },
                                       [] { return uint64_t(0); }, settles}};
    constexpr int FRAMES = 100;
    std::vector<int> saw_retrace_end(FRAMES + 1), saw_blank_end(FRAMES + 1);
    while (clock.now() < FRAMES * FRAME) {
        real.t += 100;
        clock.spend(1000);
        const int64_t now = clock.now(), frame = now / FRAME, into = now % FRAME;
        if (into >= RETRACE_END && into < RETRACE_END + 1000) saw_retrace_end[frame] = 1;
        if (into >= BLANK_END && into < BLANK_END + 1000) saw_blank_end[frame] = 1;
    }
    ASSERT_TRUE(clock.idle());
    const int settled_frames = FRAMES - 2;  // the loop turns idle during the first frames
    int retrace_ends = 0, blank_ends = 0;
    for (int f = 2; f < FRAMES; ++f) {
        retrace_ends += saw_retrace_end[f];
        blank_ends += saw_blank_end[f];
    }
    EXPECT_EQ(retrace_ends, settled_frames);
    EXPECT_EQ(blank_ends, settled_frames);
    EXPECT_LE(real.sleeps, FRAMES + 2);
}

// spend_then_now() is spend() and now() with the clock read once: the same
// machine times, sleeps and idle turns as the two calls, over polls that
// run ahead (and sleep), go idle, and come after a long computation.
TEST(PacedClock, SpendThenNowGivesWhatSpendAndNowGive) {
    FakeRealTime real_a, real_b;
    const MachineView view{[] { return INT64_MAX; }, [] { return uint64_t(0); }};
    PacedClock a{real_a, view}, b{real_b, view};
    std::vector<int64_t> times_a, times_b;
    for (int i = 0; i < 20000; ++i) {
        const int64_t step = i == 12000 ? 50 * MS : 100;  // one long computation without polls
        real_a.t += step;
        real_b.t += step;
        a.spend(1000);
        times_a.push_back(a.now());
        times_b.push_back(b.spend_then_now(1000));
        ASSERT_EQ(a.idle(), b.idle()) << i;
    }
    EXPECT_EQ(times_a, times_b);
    EXPECT_EQ(real_a.t, real_b.t);
    EXPECT_EQ(real_a.sleeps, real_b.sleeps);
    EXPECT_GT(real_a.sleeps, 0);
}

// The reading a spend hands out is the real time as the spend left it
// (after any sleep of its own), and it is handed out once.
TEST(PacedClock, ASpendsReadingIsTheLatestAndHandedOutOnce) {
    FakeRealTime real;
    PacedClock clock{real, MachineView{[] { return INT64_MAX; }, [] { return uint64_t(0); }}};
    int64_t r = -1;
    EXPECT_FALSE(clock.take_spend_read(r));  // nothing spent yet
    real.t = 5 * MS;
    clock.spend(20 * MS);  // far ahead of real time: the spend sleeps
    ASSERT_GT(real.t, 5 * MS);
    ASSERT_TRUE(clock.take_spend_read(r));
    EXPECT_EQ(r, real.t);
    EXPECT_FALSE(clock.take_spend_read(r));
    (void)clock.now();  // not a spend
    EXPECT_FALSE(clock.take_spend_read(r));
}
