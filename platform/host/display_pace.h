// How many pictures the window takes: no more than its display shows. A
// mode that refreshes faster than the display (70 Hz on a 60 Hz screen)
// would otherwise have every picture scaled and pushed although some are
// never seen. The machine's clock is never held back: a picture that comes
// too soon is simply not taken, the machine keeps it as changed, and the
// window takes the newest one at its next turn. wake_ns() says when that
// turn is, so a program that drew once and waits still has its last
// picture shown within one display period.
#pragma once
#include <cstdint>

namespace pc {

constexpr int DEFAULT_DISPLAY_HZ = 60;  // when the display does not say

class DisplayPace {
public:
    // The display's refresh rate; 0 or less (unknown) counts as 60 Hz.
    explicit DisplayPace(int display_hz = DEFAULT_DISPLAY_HZ) { set_rate(display_hz); }
    void set_rate(int display_hz);
    int64_t period_ns() const { return period_; }
    // Whether a picture offered at now_ns is taken; one not taken is
    // remembered until wake_ns().
    bool takes(int64_t now_ns);
    // A picture was shown at now_ns.
    void shown(int64_t now_ns);
    // When a picture not taken becomes due; INT64_MAX when none waits.
    int64_t wake_ns() const { return waiting_ ? next_ : INT64_MAX; }

private:
    int64_t period_ = 0;
    int64_t next_ = INT64_MIN;  // the earliest time the next picture is taken
    bool waiting_ = false;
};

}  // namespace pc
