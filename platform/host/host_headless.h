// The headless host: a virtual clock that advances only through the
// machine's waits and polls, no window, input from an optional script.
//
// Time never jumps past a queued event or a script step: sleep_until() stops
// at the earliest of the deadline, the next queued event and the script's
// next step. Input counts as exhausted once no event is queued and the script
// (if any) has played its last step.
//
// Nothing is shown, so no frame is scanned out, except while a GIF is being
// recorded: then each retrace that changed the picture hands its frame over.
#pragma once
#include <deque>
#include <memory>

#include "platform/host/gif_recorder.h"
#include "platform/host/host.h"
#include "platform/host/script.h"

namespace pc {

// Whether the headless host still has to tell the user how to give input.
enum class HeadlessHint { Due, Given };

// How long a program may wait for keys once input has run out: after a
// script, and in a run that never had any input.
constexpr int64_t SCRIPTED_IDLE_LIMIT_NS = 10LL * 60 * 1'000'000'000;
constexpr int64_t NO_INPUT_IDLE_LIMIT_NS = 10LL * 1'000'000'000;

class HeadlessHost : public Host {
public:
    HeadlessHost() = default;
    explicit HeadlessHost(std::unique_ptr<ScriptPlayer> script) : script_(std::move(script)) {}
    ~HeadlessHost() override;  // a recording still running is completed

    bool headless() const override { return true; }
    int64_t now_ns() override { return now_; }
    void sleep_until(int64_t deadline_ns) override;
    void spend_ns(int64_t ns) override { now_ += ns; }
    void open(const std::string& title) override;
    void present(const Frame& frame) override { gif_.add(frame, now_); }
    bool wants_frame() override { return gif_.recording(); }
    bool next_event(HostEvent& ev) override;
    void queue_audio(const int16_t*, size_t) override {}
    int64_t input_exhausted_since_ns() override;
    int64_t idle_limit_ns() const override { return idle_limit_ns_; }
    GifRecorder* gif_recorder() override { return &gif_; }

    // Queues an event for delivery at machine time at_ns (tests, scripts).
    void push_event(const HostEvent& ev, int64_t at_ns);

    // Plays this script from now on (replaces any earlier one).
    void set_script(std::unique_ptr<ScriptPlayer> script) { script_ = std::move(script); }
    bool has_script() const override { return script_ != nullptr; }

    // A program's run without any input: open() prints the hint (unless it
    // was given already) and key waits end after NO_INPUT_IDLE_LIMIT_NS.
    void expect_no_input(HeadlessHint hint);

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
    bool hint_due_ = false;
    int64_t idle_limit_ns_ = SCRIPTED_IDLE_LIMIT_NS;
    GifRecorder gif_;
};

// The host for programs: plays PLANOR_SCRIPT when set and turns a
// terminal's Ctrl+C into the machine's Ctrl-Break. Without a script it
// expects no input (see expect_no_input()).
std::unique_ptr<Host> make_headless_host(HeadlessHint hint = HeadlessHint::Due);

}  // namespace pc
