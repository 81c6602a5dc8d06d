#include "platform/host/display_pace.h"

#include <algorithm>

namespace pc {

namespace {
constexpr int64_t NS_PER_S = 1000000000;
constexpr int MAX_DISPLAY_HZ = 1000;  // past this a rate is taken as unknown
}  // namespace

void DisplayPace::set_rate(int display_hz) {
    if (display_hz <= 0 || display_hz > MAX_DISPLAY_HZ) display_hz = DEFAULT_DISPLAY_HZ;
    period_ = NS_PER_S / display_hz;
}

bool DisplayPace::takes(int64_t now_ns) {
    if (now_ns >= next_) {
        waiting_ = false;
        return true;
    }
    waiting_ = true;
    return false;
}

// Turns follow one another a period apart, so pictures offered a little
// faster than the display are taken at its rate and not at half of it; a
// turn missed by more than a period is not made up.
void DisplayPace::shown(int64_t now_ns) {
    next_ = next_ == INT64_MIN ? now_ns + period_ : std::max(next_ + period_, now_ns);
    waiting_ = false;
}

}  // namespace pc
