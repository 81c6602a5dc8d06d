// Stepping the machine to known points between its tasks.
#pragma once
#include "platform/host/audio_out.h"
#include "platform/machine.h"

namespace machinetest {

// Steps the machine to just after the sound mixer's task ran: in silence
// its next run then lies a quiet mixing period (AUDIO_QUIET_MIX_PERIOD_NS)
// ahead, further than the next retrace or tick.
inline void just_after_mixing() {
    const int64_t mixed = pc::audio_mixed_until();
    while (pc::audio_mixed_until() == mixed) pc::wait_until(pc::now_ns() + 100000);
}

}  // namespace machinetest
