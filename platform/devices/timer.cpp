// The timer chip's three channels, port 61h and the tick interrupt.
//
// Invariants: a channel's reload value is always 1..65536 (0 written means
// 65536); channel 0's tick schedule is kept in timer clocks from the moment
// its count was last loaded, so the tick never drifts against the clock.
#include "platform/devices/timer.h"

#include <array>
#include <ctime>

#include "platform/host/audio_out.h"
#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/devices/speaker.h"

namespace pc {

namespace {
constexpr int64_t NS_PER_S = 1000000000;
constexpr int PIT_CHANNELS = 3;
constexpr int CH_TICK = 0;
constexpr int CH_SPEAKER = 2;
constexpr uint8_t PIT_CTRL_READ_BACK = 3;
constexpr uint8_t PIT_ACCESS_MASK = 0x03;
constexpr uint8_t PIT_MODE_MASK = 0x07;
// A port read on the system board costs about one bus cycle of the ISA bus.
constexpr int64_t PORT_READ_NS = 1000;
// The refresh request bit of port 61h flips every 15.085 us.
constexpr int64_t REFRESH_PERIOD_NS = 15085;
// A tick that falls due while an interrupt handler runs is tried again this soon.
constexpr int64_t TICK_RETRY_NS = 100000;

struct Channel {
    uint32_t reload = PIT_FULL_COUNT;
    uint8_t mode = PIT_MODE_SQUARE;
    uint8_t access = PIT_ACCESS_LOHI;
    bool write_high_next = false;  // lobyte/hibyte flip-flop for writes
    bool read_high_next = false;   // ... and for reads
    uint8_t low_written = 0;
    bool latched = false;
    uint16_t latch = 0;
    int64_t loaded_ns = 0;  // when the current count was loaded
};

struct Timer {
    std::array<Channel, PIT_CHANNELS> ch;
    uint8_t port_b = 0;
    int tick_task_id = 0;
    int64_t tick_origin_ns = 0;  // channel 0's schedule counts from here
    int64_t ticks_scheduled = 0; // index of the next tick since the origin
    int64_t ticks_delivered = 0;
    FarPtr bios_tick;       // the BIOS's own int 08h handler
    FarPtr bios_user_tick;  // and its plain int 1Ch return
};

Timer& tm() {
    static Timer t;
    return t;
}

// Machine time of n timer clocks after origin, exact and without overflow.
int64_t clocks_to_ns(int64_t clocks) {
    return clocks / PIT_CLOCK_HZ * NS_PER_S + (clocks % PIT_CLOCK_HZ) * NS_PER_S / PIT_CLOCK_HZ;
}
int64_t ns_to_clocks(int64_t ns) {
    return ns / NS_PER_S * PIT_CLOCK_HZ + (ns % NS_PER_S) * PIT_CLOCK_HZ / NS_PER_S;
}

int64_t tick_due_ns(int64_t index) {
    return tm().tick_origin_ns + clocks_to_ns(index * int64_t(tm().ch[CH_TICK].reload));
}

// Counter value a channel shows now (mode 3 counts down by two per clock,
// twice per period).
uint16_t current_count(const Channel& c, int64_t now) {
    const int64_t elapsed = ns_to_clocks(now - c.loaded_ns);
    const int64_t r = c.reload;
    const int64_t v = c.mode == PIT_MODE_SQUARE ? r - (2 * elapsed) % r : r - elapsed % r;
    return uint16_t(v);  // 65536 reads as 0
}

int64_t tick_task(int64_t now);
int64_t tick_task_work(int64_t due);

// Channel 0 was loaded: the next tick is one full count from now.
void restart_ticks(int64_t now) {
    Timer& t = tm();
    t.tick_origin_ns = now;
    t.ticks_scheduled = 1;
    if (t.tick_task_id) remove_task(t.tick_task_id);
    t.tick_task_id = add_task(tick_due_ns(t.ticks_scheduled), tick_task, tick_task_work);
}

void deliver_tick() {
    Regs r;
    intr(INT_TIMER_IRQ, r);
    ++tm().ticks_delivered;
}

// Whether int 08h and int 1Ch still lead to the BIOS's own handlers, which
// only count the tick in the data area.
bool only_bios_counts_ticks() {
    const Timer& t = tm();
    return get_vector(INT_TIMER_IRQ) == t.bios_tick &&
           get_vector(INT_USER_TICK) == t.bios_user_tick;
}

// The tick task: one int 08h per terminal count of channel 0. A program's
// handler gets one call however late the task runs: the ticks that passed
// while the machine did not poll are lost, not bunched. The BIOS's counting
// alone is not a handler anybody watches run, so it counts each tick, and a
// sleep may pass over ticks and let them be counted when it wakes.
int64_t tick_task(int64_t now) {
    if (in_interrupt()) return now + TICK_RETRY_NS;
    Timer& t = tm();
    const bool count_each = only_bios_counts_ticks();
    do {
        run_interrupt(deliver_tick);
        ++t.ticks_scheduled;
    } while (count_each && tick_due_ns(t.ticks_scheduled) <= now);
    while (tick_due_ns(t.ticks_scheduled) <= now) ++t.ticks_scheduled;
    return tick_due_ns(t.ticks_scheduled);
}

int64_t tick_task_work(int64_t due) { return only_bios_counts_ticks() ? INT64_MAX : due; }

void count_loaded(int index, int64_t now) {
    Channel& c = tm().ch[index];
    c.loaded_ns = now;
    if (index == CH_TICK) restart_ticks(now);
    if (index == CH_SPEAKER) speaker_timer2(now, c.reload, c.mode);
}

void write_count(int index, uint8_t value) {
    Channel& c = tm().ch[index];
    auto load = [&](uint32_t v) {
        c.reload = v == 0 ? PIT_FULL_COUNT : v;
        count_loaded(index, now_ns());
    };
    switch (c.access) {
    case PIT_ACCESS_LOBYTE: load(value); break;
    case PIT_ACCESS_HIBYTE: load(uint32_t(value) << 8); break;
    default:
        if (!c.write_high_next) {
            c.low_written = value;
            c.write_high_next = true;
        } else {
            c.write_high_next = false;
            load(c.low_written | (uint32_t(value) << 8));
        }
    }
}

uint8_t read_count(int index) {
    Channel& c = tm().ch[index];
    const uint16_t v = c.latched ? c.latch : current_count(c, now_ns());
    auto done = [&] { c.latched = false; };
    switch (c.access) {
    case PIT_ACCESS_LOBYTE: done(); return uint8_t(v);
    case PIT_ACCESS_HIBYTE: done(); return uint8_t(v >> 8);
    default:
        if (!c.read_high_next) {
            c.read_high_next = true;
            return uint8_t(v);
        }
        c.read_high_next = false;
        done();
        return uint8_t(v >> 8);
    }
}

void write_control(uint8_t value) {
    const int index = value >> PIT_CTRL_CHANNEL_SHIFT;
    if (index == PIT_CTRL_READ_BACK) return;  // the read-back command is not used by anything here
    Channel& c = tm().ch[index];
    const uint8_t access = (value >> PIT_CTRL_ACCESS_SHIFT) & PIT_ACCESS_MASK;
    if (access == PIT_ACCESS_LATCH) {
        if (!c.latched) {
            c.latch = current_count(c, now_ns());
            c.latched = true;
        }
        return;
    }
    c.access = access;
    uint8_t mode = (value >> PIT_CTRL_MODE_SHIFT) & PIT_MODE_MASK;
    constexpr uint8_t FIRST_ALIAS_MODE = 6;  // modes 6 and 7 are modes 2 and 3
    constexpr uint8_t ALIAS_OFFSET = 4;
    if (mode >= FIRST_ALIAS_MODE) mode = uint8_t(mode - ALIAS_OFFSET);
    c.mode = mode;
    c.write_high_next = false;
    c.read_high_next = false;
    c.latched = false;
}

uint8_t pit_read(uint16_t port) {
    poll(PORT_READ_NS);
    constexpr uint8_t BUS_FLOATS_HIGH = 0xFF;
    if (port == PIT_CONTROL) return BUS_FLOATS_HIGH;  // write only
    return read_count(port - PIT_CHANNEL0);
}

void pit_write(uint16_t port, uint8_t value) {
    if (port == PIT_CONTROL)
        write_control(value);
    else
        write_count(port - PIT_CHANNEL0, value);
}

uint8_t port_b_read(uint16_t) {
    poll(PORT_READ_NS);
    const int64_t now = now_ns();
    uint8_t v = tm().port_b;
    if ((now / REFRESH_PERIOD_NS) & 1) v |= PORT_B_REFRESH_TOGGLE;
    if (speaker_timer2_output(now)) v |= PORT_B_TIMER2_OUTPUT;
    return v;
}

void port_b_write(uint16_t, uint8_t value) {
    tm().port_b = value & PORT_B_WRITABLE;
    speaker_port_b(now_ns(), value);
}

// The BIOS tick handler: count the tick (wrapping at midnight) and call the
// user tick.
void bios_timer_irq(Regs& r) {
    uint32_t ticks = uint32_t(peek16(BDA_SEG, BDA_TICK_COUNT)) |
                     (uint32_t(peek16(BDA_SEG, BDA_TICK_COUNT + 2)) << 16);
    if (++ticks >= TICKS_PER_DAY) {
        ticks = 0;
        poke8(BDA_SEG, BDA_MIDNIGHT_FLAG, 1);
    }
    poke16(BDA_SEG, BDA_TICK_COUNT, uint16_t(ticks));
    poke16(BDA_SEG, BDA_TICK_COUNT + 2, uint16_t(ticks >> 16));
    intr(INT_USER_TICK, r);
}
}  // namespace

int64_t time_of_day_base_ns() {
    static const int64_t base = [] {
        if (host().headless()) return HEADLESS_TIME_OF_DAY_NS;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        constexpr int64_t S_PER_MIN = 60, S_PER_HOUR = 3600;
        const int64_t s = local.tm_hour * S_PER_HOUR + local.tm_min * S_PER_MIN + local.tm_sec;
        return s * NS_PER_S - now_ns();
    }();
    return base;
}

uint32_t pit_reload(int channel) { return tm().ch[size_t(channel) % PIT_CHANNELS].reload; }

int64_t timer_ticks_delivered() { return tm().ticks_delivered; }

void timer_install() {
    const int64_t now = now_ns();
    tm() = Timer{};
    for (Channel& c : tm().ch) c.loaded_ns = now;
    audio_install();
    speaker_install(now);
    attach_ports(PIT_CHANNEL0, PIT_CONTROL, pit_read, pit_write);
    attach_ports(SYSTEM_PORT_B, SYSTEM_PORT_B, port_b_read, port_b_write);
    tm().bios_tick = register_handler(bios_timer_irq);
    tm().bios_user_tick = register_handler([](Regs&) {});  // the BIOS's plain return
    set_vector(INT_TIMER_IRQ, tm().bios_tick);
    set_vector(INT_USER_TICK, tm().bios_user_tick);
    // The BIOS starts the tick count at the time of day.
    const int64_t day_ns = int64_t(TICKS_PER_DAY) * BIOS_TICK_NS;
    const int64_t since_midnight = ((time_of_day_base_ns() + now) % day_ns + day_ns) % day_ns;
    const uint32_t ticks = uint32_t(ns_to_clocks(since_midnight) / PIT_FULL_COUNT);
    poke16(BDA_SEG, BDA_TICK_COUNT, uint16_t(ticks));
    poke16(BDA_SEG, BDA_TICK_COUNT + 2, uint16_t(ticks >> 16));
    restart_ticks(now);
}

}  // namespace pc
