/*
 * Keeps a virtual clock and a queue of timed events: sleeping moves the clock at once, and an
 * event is handed out when the clock has reached its time.
 */
#include "platform/host_headless.h"

#include <algorithm>

namespace pc {

void HeadlessHost::sleep_until(int64_t deadline_ns) {
    // Time jumps to the deadline or to the next queued event, whichever is first.
    int64_t target = deadline_ns;
    if (!events_.empty()) target = std::min(target, events_.front().at_ns);
    // A deadline or event already past leaves the clock alone, so sleeping never turns it back.
    if (target > now_) now_ = target;
}

bool HeadlessHost::next_event(HostEvent& ev) {
    if (events_.empty() || events_.front().at_ns > now_) return false;
    ev = events_.front().ev;
    events_.pop_front();
    return true;
}

void HeadlessHost::push_event(const HostEvent& ev, int64_t at_ns) {
    auto pos = std::upper_bound(events_.begin(), events_.end(), at_ns,
                                [](int64_t t, const Timed& e) { return t < e.at_ns; });
    events_.insert(pos, Timed{at_ns, ev});
}

std::unique_ptr<Host> make_headless_host() { return std::make_unique<HeadlessHost>(); }

}  // namespace pc
