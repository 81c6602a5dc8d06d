// Shared helpers of the unit tests: a fresh machine, plane-byte snapshots,
// the map-mask writes of the port log, and a probe that records where the
// code polled the machine (status reads are the only poll points of these
// units, so a poll marks a retrace or display wait).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/observe.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga/vga_timing.h"

namespace unit_test {

// Every plane byte of video memory: index offset * 4 + plane.
inline std::vector<uint8_t> snapshot() {
    std::vector<uint8_t> s(4 * pc::VGA_PLANE_BYTES);
    for (uint32_t off = 0; off < pc::VGA_PLANE_BYTES; ++off)
        for (int p = 0; p < 4; ++p) s[off * 4 + p] = pc::inspect::plane_byte(p, uint16_t(off));
    return s;
}

struct PlaneByte {
    uint32_t offset;
    int plane;
    bool operator<(const PlaneByte& o) const {
        return offset != o.offset ? offset < o.offset : plane < o.plane;
    }
    bool operator==(const PlaneByte&) const = default;
};

// Plane bytes that differ between two snapshots.
inline std::set<PlaneByte> changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::set<PlaneByte> out;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) out.insert({uint32_t(i / 4), int(i % 4)});
    return out;
}

// Fills every plane byte with a pattern that no test colour uses, without
// going through the units.
inline void fill_pattern() {
    pc::outb(pc::SC_INDEX, pc::SC_MEMORY_MODE);
    pc::outb(pc::SC_DATA, 0x06);
    pc::outw(pc::GC_INDEX, pc::GC_BIT_MASK | 0xFF00);
    for (int p = 0; p < 4; ++p) {
        pc::outw(pc::SC_INDEX, uint16_t(pc::SC_MAP_MASK | ((1 << p) << 8)));
        for (uint32_t off = 0; off < pc::VGA_PLANE_BYTES; ++off)
            pc::vga_write(uint16_t(off), uint8_t(0xA0 + p + (off & 0x0F)));
    }
    pc::outw(pc::SC_INDEX, uint16_t(pc::SC_MAP_MASK | 0x0F00));
}

// Map-mask values written, in order, following the sequencer index (at the
// map mask when the log started, as every routine leaves it).
inline std::vector<uint8_t> map_mask_writes() {
    std::vector<uint8_t> out;
    int index = pc::SC_MAP_MASK;
    for (const auto& w : pc::inspect::port_log()) {
        if (w.port == pc::SC_INDEX)
            index = w.value;
        else if (w.port == pc::SC_DATA && index == pc::SC_MAP_MASK)
            out.push_back(w.value);
    }
    return out;
}

inline size_t count_port_writes(uint16_t port) {
    size_t n = 0;
    for (const auto& w : pc::inspect::port_log()) n += w.port == port;
    return n;
}

// Records the port-log length at every poll point while alive.
class PollProbe {
public:
    PollProbe() {
        id_ = pc::add_task(pc::now_ns(), [this](int64_t now) {
            at_.push_back(pc::inspect::port_log().size());
            return now + 1;
        });
    }
    ~PollProbe() { pc::remove_task(id_); }
    // Distinct port-log lengths at which the code polled: one per wait.
    std::vector<size_t> sync_points() const {
        std::set<size_t> s(at_.begin(), at_.end());
        return {s.begin(), s.end()};
    }

private:
    int id_;
    std::vector<size_t> at_;
};

// Starts the port log afresh.
inline void start_log() {
    pc::inspect::log_ports(true);
    pc::inspect::clear_port_log();
}

// Whether the machine counts retraces (the display timing is present).
inline bool retrace_counter_works() {
    const int64_t before = pc::vga_retrace_count();
    while (pc::inb(pc::STATUS_1) & pc::STATUS_VRETRACE) {
    }
    while (!(pc::inb(pc::STATUS_1) & pc::STATUS_VRETRACE)) {
    }
    return pc::vga_retrace_count() > before;
}

class Fresh : public ::testing::Test {
protected:
    void SetUp() override {
        pc::inspect::reset_machine();
        pc::inspect::log_ports(false);
        pc::inspect::clear_port_log();
        // The graphics controller as the BIOS graphics mode set leaves it:
        // written bytes come from the CPU.
        pc::outw(pc::GC_INDEX, pc::GC_BIT_MASK | 0xFF00);
    }
    void TearDown() override { pc::inspect::log_ports(false); }
};

}  // namespace unit_test
