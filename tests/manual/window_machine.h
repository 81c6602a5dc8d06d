// Moving the machine between a real window and the headless host, for the
// measurements that need a display (the manual tests and bench/idle_bench).
#pragma once
#include <memory>

#include "platform/dos/runtime.h"
#include "platform/host/host_headless.h"
#include "platform/host/host_sdl.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace windowtest {

// The machine reset on `host` (a window host, or one wrapping it), its
// window open; false (the test skips) when there is no display.
inline bool start_in_window(std::unique_ptr<pc::Host> host = pc::make_sdl_host()) {
    if (!host) return false;
    pc::set_host(std::move(host));
    pc::inspect::reset_machine();
    pc::forget_window();
    pc::ensure_window();
    return true;
}

// The machine reset on the headless host again.
inline void back_to_headless() {
    pc::set_host(pc::make_headless_host());
    pc::inspect::reset_machine();
    pc::forget_window();
}

}  // namespace windowtest
