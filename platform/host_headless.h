// The headless host: a virtual clock that advances only through the
// machine's waits and polls, no window, input from an optional script.
#pragma once
#include <deque>
#include <memory>

#include "platform/host.h"

namespace pc {

class HeadlessHost : public Host {
public:
    bool headless() const override { return true; }
    int64_t now_ns() override { return now_; }
    void sleep_until(int64_t deadline_ns) override;
    void spend_ns(int64_t ns) override { now_ += ns; }
    void open(const std::string&) override {}
    void present(const Frame&) override {}
    bool wants_frame() override { return false; }
    bool next_event(HostEvent& ev) override;
    void queue_audio(const int16_t*, size_t) override {}

    // Queues an event for delivery at machine time at_ns (tests, scripts).
    void push_event(const HostEvent& ev, int64_t at_ns);

private:
    struct Timed {
        int64_t at_ns;
        HostEvent ev;
    };
    int64_t now_ = 0;
    std::deque<Timed> events_;  // in order of at_ns
};

std::unique_ptr<Host> make_headless_host();

}  // namespace pc
