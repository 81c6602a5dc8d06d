// Invariants: clock_ never decreases; after every call it lies within
// [real - MAX_LAG_NS, real + MAX_AHEAD_NS] unless a poll's own cost pushed it
// further ahead (the next poll paces it back).
#include "platform/host/host_sdl_clock.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga/vga_timing.h"

namespace pc {

namespace {
// A loop is idle while its polls use less than this share of the machine
// time they claim, in real time.
constexpr int64_t IDLE_SHARE_NUM = 1, IDLE_SHARE_DEN = 2;
}  // namespace

MachineView default_machine_view() { return MachineView{next_task_due, port_writes, vga_status_settles_ns}; }

int64_t PacedClock::read_real() {
    real_read_ = real_.now_ns();
    return real_read_;
}

int64_t PacedClock::real_now() { return in_spend_ ? real_read_ : read_real(); }

void PacedClock::catch_up() {
    const int64_t r = real_now();
    if (clock_ < r - MAX_LAG_NS) clock_ = r - MAX_LAG_NS;
}

int64_t PacedClock::now() {
    catch_up();
    return clock_;
}

void PacedClock::note_activity() { ++events_; }

void PacedClock::restart_streak() {
    streak_clock_ = clock_;
    streak_real_ = real_now();
    streak_slept_ = 0;
    streak_polls_ = 0;
}

bool PacedClock::streak_is_idle(int64_t real_now) const {
    const int64_t machine = clock_ - streak_clock_;
    const int64_t busy = real_now - streak_real_ - streak_slept_;
    return busy * IDLE_SHARE_DEN < machine * IDLE_SHARE_NUM;
}

bool PacedClock::sleep_real(int64_t until_ns, bool wake_on_input) {
    const int64_t t0 = read_real();
    if (until_ns <= t0) return false;
    const bool woke = real_.wait_until(until_ns, wake_on_input);
    const int64_t slept = read_real() - t0;
    streak_slept_ += slept;
    slept_total_ += slept;
    return woke;
}

void PacedClock::pace() {
    if (clock_ > real_now() + MAX_AHEAD_NS) sleep_real(clock_ - MAX_AHEAD_NS / 2, false);
}

void PacedClock::idle_wait() {
    int64_t target = std::min(machine_.next_task_due(), clock_ + IDLE_QUANTUM_NS);
    if (machine_.status_settles) target = std::min(target, machine_.status_settles(clock_));
    if (target > clock_) {
        // A jump the clock may lead real time by needs no sleep; a longer
        // one sleeps until just before its target, which leaves that lead
        // to the short jumps after it.
        const bool woke = target - real_now() > MAX_AHEAD_NS && sleep_real(target - IDLE_WAKE_LEAD_NS, true);
        clock_ = woke ? std::max(clock_, std::min(target, real_now())) : target;
    }
    skip_next_gap_ = true;
}

void PacedClock::idle_poll() {
    if (skip_next_gap_) {
        skip_next_gap_ = false;
        restart_streak();
        return;
    }
    if (++streak_polls_ < IDLE_CHECK_POLLS) return;
    if (streak_is_idle(real_now())) {
        idle_wait();
    } else {
        idle_ = false;  // real work between the polls
        restart_streak();
    }
}

void PacedClock::spend(int64_t ns) {
    read_real();
    spend_read_fresh_ = true;  // sleeps below read again, so the reading stays the latest
    in_spend_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{in_spend_};
    catch_up();
    clock_ += ns;
    const uint64_t changes = machine_.changes() + events_;
    if (changes != seen_changes_) {  // something happened: the program is not idle
        seen_changes_ = changes;
        idle_ = false;
        restart_streak();
    }
    if (idle_) {
        idle_poll();
        // An idle wait may have nothing to sleep to (a task overdue while a
        // handler polls inside an interrupt); the clock still must not run
        // ahead, or a long catch-up sleep later keeps input waiting.
        pace();
        return;
    }
    ++streak_polls_;
    if (clock_ - streak_clock_ >= IDLE_AFTER_NS) {
        if (streak_is_idle(real_now())) {
            idle_ = true;
            idle_wait();
            return;
        }
        restart_streak();
    }
    pace();
}

// spend() caught the clock up with its reading, which now() would take
// again a moment later.
int64_t PacedClock::spend_then_now(int64_t ns) {
    spend(ns);
    return clock_;
}

void PacedClock::sleep_until(int64_t deadline_ns) {
    catch_up();
    if (deadline_ns <= clock_) return;
    const bool woke = sleep_real(deadline_ns - MAX_AHEAD_NS, true);
    clock_ = woke ? std::max(clock_, std::min(deadline_ns, real_now())) : deadline_ns;
}

}  // namespace pc
