// A headless host for benchmarks on which input may always still come: the
// GIF decoder checks the keyboard, and the repetitions add up to far more
// machine time than a waiting program is given before it is stopped.
#pragma once
#include <memory>

#include "platform/host/host_headless.h"

namespace bench {

class WaitingHost : public pc::HeadlessHost {
public:
    int64_t input_exhausted_since_ns() override { return -1; }
};

inline void use_waiting_host() { pc::set_host(std::make_unique<WaitingHost>()); }

}  // namespace bench
