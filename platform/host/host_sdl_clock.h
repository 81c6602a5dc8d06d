// The window host's machine clock: virtual time paced by real time.
//
// Machine time advances by what the machine's polls cost (spend) and by its
// waits (sleep_until), like the headless clock, so time stamps inside a busy
// loop (pulse-width speech) stay as fine as the loop's steps. Real time
// bounds it: it never runs more than MAX_AHEAD_NS ahead of real time (the
// clock sleeps instead: pacing) and never falls more than MAX_LAG_NS behind
// (it is pulled forward: a program that computes without polling).
//
// Idle: when a poll loop has covered IDLE_AFTER_NS of machine time while
// using less than half of it in real time (its polls claim more than they
// cost) and nothing happened, it is idle. "Nothing happened" means no input event and no port write: a
// loop that draws, fades or plays sound is working. Each poll then jumps straight to the next due machine task (the
// retrace, the tick, sound mixing; at most IDLE_QUANTUM_NS), or sooner to
// where a status the loop may be waiting on settles (the end of a retrace
// or a blanking interval), and sleeps in real time until then or until
// input arrives. After every such wait the loop must show again, over
// IDLE_CHECK_POLLS polls, that it is still only polling; a loop that does
// real work between its polls leaves idle mode.
//
// A retrace-wait loop thus sleeps once a frame: the quantum is longer than
// a frame, the jumps through retrace and blanking are short, and the long
// sleep wakes only IDLE_WAKE_LEAD_NS early, so those jumps keep the clock
// within MAX_AHEAD_NS without a pacing sleep.
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

// Real time and real sleeping, behind an interface so the pacing can be
// checked without a clock on the wall.
struct RealTime {
    virtual ~RealTime() = default;
    virtual int64_t now_ns() = 0;
    // Sleeps until real time until_ns; with wake_on_input, returns true as
    // soon as host input is waiting (false when the time was reached).
    virtual bool wait_until(int64_t until_ns, bool wake_on_input) = 0;
};

constexpr int64_t MAX_AHEAD_NS = 2000000;
constexpr int64_t MAX_LAG_NS = 20000000;
constexpr int64_t IDLE_AFTER_NS = 250000;
constexpr int64_t IDLE_QUANTUM_NS = 20000000;
constexpr int64_t IDLE_WAKE_LEAD_NS = MAX_AHEAD_NS / 4;
constexpr int IDLE_CHECK_POLLS = 8;

// What the clock asks the machine: when its next task is due, a count
// that moves whenever the program changes something (the default counts
// port writes: palette, registers, map mask, speaker), and (optional) when
// the polled status as it stands at a machine time next settles.
struct MachineView {
    std::function<int64_t()> next_task_due;
    std::function<uint64_t()> changes;
    std::function<int64_t(int64_t)> status_settles = nullptr;
};
MachineView default_machine_view();

class PacedClock {
public:
    explicit PacedClock(RealTime& real, MachineView machine = default_machine_view())
        : real_(real), machine_(std::move(machine)) {}
    // Machine time now.
    int64_t now();
    // A poll that costs ns of machine time.
    void spend(int64_t ns);
    // spend(ns) and then now(), without reading real time again.
    int64_t spend_then_now(int64_t ns);
    // A wait of the machine until deadline_ns (returns early on input).
    void sleep_until(int64_t deadline_ns);
    // An input event was handed to the machine.
    void note_activity();
    bool idle() const { return idle_; }
    // The real time the last spend read, handed out once: a check right
    // after a poll's spend can take it instead of reading the clock again.
    bool take_spend_read(int64_t& real_ns) {
        if (!spend_read_fresh_) return false;
        spend_read_fresh_ = false;
        real_ns = real_read_;
        return true;
    }
    // Real time the clock spent asleep so far (for measurements).
    int64_t slept_ns() const { return slept_total_; }

private:
    RealTime& real_;
    MachineView machine_;
    int64_t clock_ = 0;
    bool idle_ = false;
    // The stretch of polls being judged: where it began in machine and real
    // time, and how much of the real time since then was our own sleeping.
    int64_t streak_clock_ = 0;
    int64_t streak_real_ = 0;
    int64_t streak_slept_ = 0;
    int streak_polls_ = 0;
    bool skip_next_gap_ = false;  // the first poll after an idle wait includes the tasks it woke for
    uint64_t events_ = 0;       // input events handed to the machine
    uint64_t seen_changes_ = UINT64_MAX;
    int64_t slept_total_ = 0;
    // Within one spend() the clock is asked once: its catch-up, pacing and
    // idle checks all take that reading (sleeps read it again).
    int64_t real_read_ = 0;
    bool in_spend_ = false;
    bool spend_read_fresh_ = false;  // real_read_ is a spend's and not handed out yet

    int64_t read_real();
    int64_t real_now();
    void catch_up();
    void restart_streak();
    bool streak_is_idle(int64_t real_now) const;
    void idle_wait();
    void idle_poll();
    void pace();
    bool sleep_real(int64_t until_ns, bool wake_on_input);
};

}  // namespace pc
