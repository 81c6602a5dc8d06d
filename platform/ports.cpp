#include "platform/ports.h"

#include <vector>

#include "platform/machine.h"
#include "platform/ports_log.h"

namespace pc {

void vga_port_write(uint16_t port, uint8_t value);
uint8_t vga_port_read(uint16_t port);

namespace {
constexpr uint16_t VGA_FIRST_PORT = 0x3B0;
constexpr uint16_t VGA_LAST_PORT = 0x3DF;

struct Range {
    uint16_t first, last;
    PortRead rd;
    PortWrite wr;
};
std::vector<Range>& ranges() {
    static std::vector<Range> list;
    return list;
}
bool g_log_on = false;
uint64_t g_port_writes = 0;
std::vector<inspect::PortWrite>& log() {
    static std::vector<inspect::PortWrite> list;
    return list;
}
// Ranges include both ends, and where two overlap the one attached first wins.
const Range* find(uint16_t port) {
    for (const Range& r : ranges())
        if (port >= r.first && port <= r.last) return &r;
    return nullptr;
}
}  // namespace

void attach_ports(uint16_t first, uint16_t last, PortRead rd, PortWrite wr) {
    ranges().push_back(Range{first, last, std::move(rd), std::move(wr)});
}

// The write count and the log switch survive; attached ranges, logged entries and untaken bus time
// do not.
void ports_reset() {
    ranges().clear();
    log().clear();
    g_bus_ns = 0;
}

uint64_t port_writes() { return g_port_writes; }

bool port_log_on() { return g_log_on; }

// Matches what n calls of outb would account: 768 writes add 768,000 ns.
void count_port_writes(uint64_t n) {
    g_port_writes += n;
    g_bus_ns += int64_t(n) * IO_CYCLE_NS;
}

// Reading also clears, so no cycle is handed to the clock twice.
int64_t take_io_time_ns() {
    const int64_t t = g_bus_ns;
    g_bus_ns = 0;
    return t;
}

uint8_t inb(uint16_t port) {
    ensure_booted();
    g_bus_ns += IO_CYCLE_NS;
    // The VGA range is tested first, so a device attached inside it would not be reached.
    if (port >= VGA_FIRST_PORT && port <= VGA_LAST_PORT) return vga_port_read(port);
    if (const Range* r = find(port); r && r->rd) return r->rd(port);
    return 0xFF;  // nothing answers: the bus floats high
}

void outb(uint16_t port, uint8_t value) {
    ensure_booted();
    g_bus_ns += IO_CYCLE_NS;
    ++g_port_writes;
    if (g_log_on) log().push_back({port, value});
    if (port >= VGA_FIRST_PORT && port <= VGA_LAST_PORT) {
        vga_port_write(port, value);
        return;
    }
    if (const Range* r = find(port); r && r->wr) r->wr(port, value);
}

// Writing 0x0F02 to 0x3C4 sends index 0x02 there, then data 0x0F to 0x3C5; the index must go
// first.
void outw(uint16_t port, uint16_t value) {
    outb(port, uint8_t(value));
    outb(uint16_t(port + 1), uint8_t(value >> 8));
}

namespace inspect {
void log_ports(bool on) { g_log_on = on; }
const std::vector<PortWrite>& port_log() { return log(); }
void clear_port_log() { log().clear(); }
}  // namespace inspect

}  // namespace pc
