// The headless host: a virtual clock that advances only through the
// machine's waits and polls, no window, input from an optional script.
//
// Time never jumps past a queued event or a script step: sleep_until() stops
// at the earliest of the deadline, the next queued event and the script's
// next step. Input counts as exhausted once no event is queued and the script
// (if any) has played its last step.
#pragma once
#include <deque>
#include <memory>

#include "platform/host/host.h"
#include "platform/host/script.h"

namespace pc {

class HeadlessHost : public Host {
public:
    HeadlessHost() = default;
    explicit HeadlessHost(std::unique_ptr<ScriptPlayer> script) : script_(std::move(script)) {}

    bool headless() const override { return true; }
    int64_t now_ns() override { return now_; }
    void sleep_until(int64_t deadline_ns) override;
    void spend_ns(int64_t ns) override { now_ += ns; }
    void open(const std::string&) override {}
    void present(const Frame&) override {}
    bool wants_frame() override { return false; }
    bool next_event(HostEvent& ev) override;
    void queue_audio(const int16_t*, size_t) override {}
    int64_t input_exhausted_since_ns() override;

    // Queues an event for delivery at machine time at_ns (tests, scripts).
    void push_event(const HostEvent& ev, int64_t at_ns);

    // Plays this script from now on (replaces any earlier one).
    void set_script(std::unique_ptr<ScriptPlayer> script) { script_ = std::move(script); }

private:
    struct Timed {
        int64_t at_ns;
        HostEvent ev;
    };
    void pump_script();

    int64_t now_ = 0;
    int64_t last_event_ns_ = 0;
    std::deque<Timed> events_;  // in order of at_ns
    std::unique_ptr<ScriptPlayer> script_;
};

// The host for programs: plays PLANOR_SCRIPT when set and turns a
// terminal's Ctrl+C into the machine's Ctrl-Break.
std::unique_ptr<Host> make_headless_host();

}  // namespace pc
