// Clock, poll points, periodic tasks, interrupt delivery and reset.
#include "platform/machine.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "platform/devices.h"
#include "platform/host/host.h"

namespace pc {

void memory_reset();
void cpu_reset();
void ports_reset();
int64_t take_io_time_ns();

namespace {
struct TaskEntry {
    int64_t due_ns;
    Task fn;
    TaskWork work;
};
std::map<int, TaskEntry>& tasks() {
    static std::map<int, TaskEntry> t;
    return t;
}
int g_next_task = 1;
bool g_in_interrupt = false;
bool g_booted = false;
bool g_in_poll = false;
std::map<HostEvent::Type, EventSink>& sinks() {
    static std::map<HostEvent::Type, EventSink> s;
    return s;
}

// The earliest due time of all tasks, kept so that a poll with nothing due
// (most of them) costs one comparison. INT64_MIN: not known, look again.
int64_t g_first_due = INT64_MIN;

int64_t earliest_due() {
    int64_t due = INT64_MAX;
    for (auto& [id, t] : tasks()) due = std::min(due, t.due_ns);
    return due;
}

// Runs the tasks due at machine time now (-1: unknown, ask the clock);
// returns that time, or -1 when a task ran (and may have moved the clock).
int64_t run_due_tasks(int64_t now) {
    if (now < 0) now = host().now_ns();
    if (g_first_due == INT64_MIN) g_first_due = earliest_due();
    if (now < g_first_due) return now;
    // Copy the ids first: a task may add or remove tasks.
    std::vector<int> due;
    for (auto& [id, t] : tasks())
        if (t.due_ns <= now) due.push_back(id);
    for (int id : due) {
        auto it = tasks().find(id);
        if (it == tasks().end()) continue;
        Task fn = it->second.fn;
        const int64_t next = fn(now);
        it = tasks().find(id);
        if (it != tasks().end()) it->second.due_ns = next;
    }
    g_first_due = earliest_due();
    return -1;
}

// An event taken from the host to look past a pointer move, delivered next.
std::optional<HostEvent> g_lookahead;

bool take_event(HostEvent& ev) {
    if (g_lookahead) {
        ev = *g_lookahead;
        g_lookahead.reset();
        return true;
    }
    return host().next_event(ev);
}

// Pointer moves that queued up behind one another become the latest one,
// as the mouse accumulates motion while its interrupt is busy.
void merge_moves(HostEvent& ev) {
    HostEvent next;
    while (take_event(next)) {
        if (next.type != HostEvent::Type::MouseMove) {
            g_lookahead = next;
            return;
        }
        ev = next;
    }
}

// Delivers the due events. A pointer move or a mouse button ends the
// delivery: the program runs before the next one, as it does between two
// mouse interrupts (a handler that waits for a retrace would otherwise keep
// the program from ever seeing a press that a later release undoes).
// Returns whether a handler ran.
bool deliver_events() {
    if (g_in_interrupt) return false;
    HostEvent ev;
    bool ran = false;
    while (take_event(ev)) {
        if (ev.type == HostEvent::Type::MouseMove) merge_moves(ev);
        auto it = sinks().find(ev.type);
        if (it == sinks().end() || !it->second) continue;
        EventSink sink = it->second;
        ran = true;
        run_interrupt([&] { sink(ev); });
        if (ev.type == HostEvent::Type::MouseMove || ev.type == HostEvent::Type::MouseButton) return true;
    }
    return ran;
}
}  // namespace

void ensure_booted() {
    if (!g_booted) reset_machine();
}

// The time the program spent on the bus (port I/O and video-memory cycles)
// moves the machine clock, headless and in the window alike (the window's
// clock is paced by real time, and it needs the cost of a status-read loop to
// tell that the loop is only waiting).
void account_io_time() {
    const int64_t io = take_io_time_ns();
    if (io > 0) host().spend_ns(io);
}

int64_t now_ns() {
    ensure_booted();
    account_io_time();
    return host().now_ns();
}

void poll(int64_t cost_ns) { (void)poll_then_now(cost_ns); }

int64_t poll_then_now(int64_t cost_ns) {
    ensure_booted();
    // The bus time and the poll's cost pass as two spends, as the clock's
    // idle checks count them; the last one hands back the time.
    int64_t now = -1;
    if (const int64_t io = take_io_time_ns(); io > 0) {
        if (cost_ns > 0)
            host().spend_ns(io);
        else
            now = host().spend_then_now_ns(io);
    }
    if (cost_ns > 0) now = host().spend_then_now_ns(cost_ns);
    if (g_in_poll) return now_ns();  // a task or handler that polls does not re-enter
    {
        g_in_poll = true;
        struct Leave {  // a handler may end the program by throwing through here
            ~Leave() { g_in_poll = false; }
        } leave;
        now = run_due_tasks(now);
        if (deliver_events()) now = -1;
    }
    // Nothing ran and nothing is owed to the clock: the time the tasks were
    // looked at is the time now (the clock is not asked twice).
    if (now >= 0) {
        const int64_t owed = take_io_time_ns();
        if (owed == 0) return now;
        host().spend_ns(owed);
    }
    return now_ns();
}

int64_t next_task_due() {
    if (g_first_due == INT64_MIN) g_first_due = earliest_due();
    return g_first_due;
}

int64_t next_wake_due() {
    int64_t due = INT64_MAX;
    for (auto& [id, t] : tasks())
        due = std::min(due, t.work ? std::max(t.due_ns, t.work(t.due_ns)) : t.due_ns);
    return due;
}

namespace {
// Headless, where sleeping costs nothing, a wait steps through every task
// as it always did; a window host sleeps until there is work.
int64_t sleep_due() { return host().headless() ? next_task_due() : next_wake_due(); }
}  // namespace

void wait_until(int64_t deadline_ns) {
    ensure_booted();
    while (host().now_ns() < deadline_ns) {
        host().sleep_until(std::min(deadline_ns, sleep_due()));
        poll();
    }
}

void wait_for_event(int64_t deadline_ns) {
    ensure_booted();
    host().sleep_until(std::min(deadline_ns, sleep_due()));
    poll();
}

int add_task(int64_t first_due_ns, Task task, TaskWork work) {
    const int id = g_next_task++;
    tasks()[id] = TaskEntry{first_due_ns, std::move(task), std::move(work)};
    g_first_due = INT64_MIN;
    return id;
}

void remove_task(int id) {
    tasks().erase(id);
    g_first_due = INT64_MIN;
}

bool in_interrupt() { return g_in_interrupt; }

bool run_interrupt(const std::function<void()>& fn) {
    if (g_in_interrupt) return false;
    g_in_interrupt = true;
    struct Leave {
        ~Leave() { g_in_interrupt = false; }
    } leave;
    fn();
    return true;
}

void set_event_sink(HostEvent::Type type, EventSink sink) { sinks()[type] = std::move(sink); }

void reset_machine() {
    g_booted = true;
    memory_reset();
    cpu_reset();
    ports_reset();
    vga_reset();
    vga_scanout_install();
    tasks().clear();
    g_first_due = INT64_MIN;
    sinks().clear();
    g_lookahead.reset();
    g_in_interrupt = false;
    dos_install();
    bios_video_install();
    keyboard_install();
    timer_install();
    mouse_driver_install();
    cdrom_install();
}

}  // namespace pc
