#include "platform/host/host_headless.h"

#include <algorithm>

#include "platform/dos/break_signal.h"
#include "platform/host/settings.h"

namespace pc {

HeadlessHost::~HeadlessHost() {
    if (gif_.recording()) gif_.stop_and_say(now_);
}

void HeadlessHost::pump_script() {
    if (!script_) return;
    script_->pump(now_, !events_.empty(), [this](const HostEvent& ev) { push_event(ev, now_); });
}

void HeadlessHost::sleep_until(int64_t deadline_ns) {
    pump_script();
    // Time jumps to the deadline, the next queued event or the script's next
    // step, whichever is first.
    int64_t target = deadline_ns;
    if (!events_.empty()) target = std::min(target, events_.front().at_ns);
    if (script_) target = std::min(target, script_->next_due_ns());
    // From 5, with deadline 20 and an event at 12, the clock stops at 12; a target already passed
    // leaves it unchanged.
    if (target > now_) now_ = target;
}

bool HeadlessHost::next_event(HostEvent& ev) {
    // A break overtakes queued events and does not move last_event_ns_.
    if (take_break_signal()) {
        ev = HostEvent{};
        ev.type = HostEvent::Type::Break;
        return true;
    }
    pump_script();
    if (events_.empty() || events_.front().at_ns > now_) return false;
    ev = events_.front().ev;
    events_.pop_front();
    last_event_ns_ = now_;
    return true;
}

int64_t HeadlessHost::input_exhausted_since_ns() {
    if (!events_.empty()) return -1;
    // Still 0 if no event was ever handed out.
    if (!script_) return last_event_ns_;
    if (!script_->finished()) return -1;
    return std::max(last_event_ns_, script_->finished_at_ns());
}

void HeadlessHost::push_event(const HostEvent& ev, int64_t at_ns) {
    // Events with equal times stay in push order, so a key's press precedes its release.
    auto pos = std::upper_bound(events_.begin(), events_.end(), at_ns,
                                [](int64_t t, const Timed& e) { return t < e.at_ns; });
    events_.insert(pos, Timed{at_ns, ev});
}

void HeadlessHost::open(const std::string&) {
    if (!hint_due_) return;
    hint_due_ = false;
    host_say("running headless: nothing is shown and no keys come; give input with PLANOR_SCRIPT=FILE");
}

void HeadlessHost::expect_no_input(HeadlessHint hint) {
    hint_due_ = hint == HeadlessHint::Due;
    idle_limit_ns_ = NO_INPUT_IDLE_LIMIT_NS;
}

std::unique_ptr<Host> make_headless_host(HeadlessHint hint) {
    install_break_signal();
    auto h = std::make_unique<HeadlessHost>(script_from_environment());
    if (!h->has_script()) h->expect_no_input(hint);
    return h;
}

}  // namespace pc
