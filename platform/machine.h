// The emulated PC as a whole: its one clock, its poll points and reset.
//
// Host events (keys, mouse, timer ticks, Ctrl-Break) are delivered only at
// poll points - port reads of the status register, key-queue checks, delays,
// driver calls - one handler at a time and never nested, the way an
// interrupt lands between two instructions. Headless, the clock is virtual
// and advances only through these waits and polls, so runs are deterministic.
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

// Resets the machine on first use (the first port access, interrupt or
// clock read of a program).
void ensure_booted();

// The machine's clock in nanoseconds since it was reset.
int64_t now_ns();

// A poll point that costs cost_ns of machine time (a port read, a key
// check). Delivers due host events and periodic work.
void poll(int64_t cost_ns = 0);
// poll(), and then now_ns().
int64_t poll_then_now(int64_t cost_ns = 0);

// Lets machine time pass until deadline_ns, delivering events on the way
// (delay, and the blocking waits of the BIOS).
void wait_until(int64_t deadline_ns);

// Waits for something to happen: returns after the next delivered event,
// the next due task (in a window: the next one with work), or at deadline_ns.
void wait_for_event(int64_t deadline_ns);

// Periodic work run at poll points once machine time reaches its due time
// (the timer tick, the retrace presentation, the script player). The task
// returns the next due time.
using Task = std::function<int64_t(int64_t now_ns)>;
// A task may say how long it can be left waiting past its due time while
// nothing else in the machine runs (the program asleep in a wait, no other
// task or handler): given its due time it returns the first time at which
// running it could make a difference; INT64_MAX when only something else
// could give it work.
using TaskWork = std::function<int64_t(int64_t due_ns)>;
int add_task(int64_t first_due_ns, Task task, TaskWork work = nullptr);
void remove_task(int id);

// When the next task is due, and when the next task that has work is due
// while nothing else runs. The machine's own waits (delay, the blocking key
// reads) sleep in a window until the second: the program does not run
// meanwhile, so a retrace that would show nothing new and a tick that only
// the BIOS counts are passed over, and run late at the next wake. A poll
// loop's idle jumps land on every task: the program runs between its polls
// and may watch the tick count or the retrace.
int64_t next_task_due();
int64_t next_wake_due();

// Whether an interrupt handler is running (host events are not nested).
bool in_interrupt();
// Runs fn as an interrupt: not nested; if one is running, fn is dropped and
// false returned.
bool run_interrupt(const std::function<void()>& fn);

// A fresh machine: memory, VGA, ports, vectors and tasks cleared, then the
// devices of platform/devices.h installed. The host and its clock stay.
void reset_machine();

}  // namespace pc

#include "platform/host/host.h"

namespace pc {
// Where host events of one type go (the keyboard controller, the mouse
// driver, the break line). Delivered inside run_interrupt().
using EventSink = std::function<void(const HostEvent&)>;
void set_event_sink(HostEvent::Type type, EventSink sink);
}  // namespace pc
