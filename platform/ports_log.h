// The port-write log, an inspection hook of the port layer (kept in
// ports.cpp, where every write passes); tests reach it through observe.h.
#pragma once
#include <cstdint>
#include <vector>

namespace pc::inspect {

// Port-write log: every outb (an outw logs two writes), in order.
struct PortWrite {
    uint16_t port;
    uint8_t value;
};
void log_ports(bool on);
const std::vector<PortWrite>& port_log();
void clear_port_log();

}  // namespace pc::inspect
