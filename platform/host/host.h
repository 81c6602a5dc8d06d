// The host behind the emulated PC: a small interface of a handful of
// functions, implemented by the SDL window, headless, and by the web page
// (platform/host/web/). The machine never calls SDL directly.
#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

class GifRecorder;

// One displayed frame as the VGA's scan-out computed it.
struct Frame {
    int width = 0;
    int height = 0;
    double refresh_hz = 0;
    std::vector<uint8_t> index;  // width * height palette indexes (after the pixel mask)
    std::vector<uint8_t> rgb;    // width * height * 3, 8-bit, v * 255 / 63 rounded
    // Rows rows_from..rows_to are all that may differ from the frame of the
    // serial before (0: a frame of its own, which says nothing of that).
    uint64_t serial = 0;
    int rows_from = 0;
    int rows_to = INT_MAX;
};

// An input event from the person (or the script) at the host.
struct HostEvent {
    enum class Type {
        Key,          // a key went down or up: PC set-1 scan code
        Text,         // a typed character, already in CP437
        MouseMove,    // absolute position in pixels of the displayed frame
        MouseRel,     // relative motion in mickeys (captured mode)
        MouseButton,  // button 0 left, 1 right, 2 middle
        Break,        // Ctrl+Break in the window, Ctrl+C at a terminal
        Quit,         // the window was closed
    };
    Type type = Type::Key;
    uint8_t scancode = 0;   // Key: make code without the break bit
    bool extended = false;  // Key: sent with an E0h prefix
    bool pressed = false;   // Key, MouseButton
    // Key (make only): the CP437 character the user's keyboard layout types
    // for this key, 0 to let the BIOS translate the scan code itself.
    // Text: a character that came without a key (paste, input method).
    uint8_t ch = 0;
    int button = 0;         // MouseButton
    double x = 0, y = 0;    // MouseMove (frame pixels), MouseRel (mickeys)
};

class Host {
public:
    virtual ~Host() = default;
    virtual bool headless() const = 0;
    // The machine's clock in nanoseconds since the machine started.
    virtual int64_t now_ns() = 0;
    // Lets time pass until deadline_ns or until the host has an event,
    // whichever is first. Headless this advances the virtual clock.
    virtual void sleep_until(int64_t deadline_ns) = 0;
    // Headless: the machine spent this long in a busy poll (a port read).
    virtual void spend_ns(int64_t ns) = 0;
    // spend_ns(ns), then now_ns(): one call where the clock is asked once.
    virtual int64_t spend_then_now_ns(int64_t ns) {
        spend_ns(ns);
        return now_ns();
    }
    // Makes sure the picture is visible (opens the window on first use).
    virtual void open(const std::string& title) = 0;
    // Called at each vertical retrace with a freshly scanned-out frame source.
    virtual void present(const Frame& frame) = 0;
    // Whether a new frame is wanted at this retrace (skips scan-out otherwise).
    virtual bool wants_frame() = 0;
    // Next event that is due at the current time, if any.
    virtual bool next_event(HostEvent& ev) = 0;
    // Samples of the speaker and CD, 16-bit signed mono at AUDIO_RATE_HZ.
    virtual void queue_audio(const int16_t* samples, size_t count) = 0;
    // Machine time since which no input is left to come (no queued event, no
    // script still playing), or -1 while input may still arrive (a person at
    // the window). A program waiting for keys stops after a limit from here.
    virtual int64_t input_exhausted_since_ns() { return -1; }
    // Whether an input script drives the machine's keyboard and mouse.
    virtual bool has_script() const { return false; }
    // How long after input_exhausted_since_ns() such a program is stopped.
    virtual int64_t idle_limit_ns() const { return 0; }
    // The recorder of the frames this host shows (GIF capture); null for a
    // host that cannot record.
    virtual GifRecorder* gif_recorder() { return nullptr; }
    // Switches the captured relative mouse mode (the pointer stays in the
    // window and motion is relative); false for a host without a window.
    virtual bool set_mouse_captured(bool on) {
        (void)on;
        return false;
    }
};

constexpr int AUDIO_RATE_HZ = 44100;

// The current host; created on first use from PLANOR_HOST. Inline because
// every port access and clock read asks for it.
extern Host* g_host;
Host& make_host();
// The host this build runs on (the window or headless natively, the page in
// a browser); make_host() calls it once.
std::unique_ptr<Host> make_default_host();
// Lines on what this build of the machine lacks (empty natively), for the
// programs' --help.
std::string build_notes();
inline Host& host() { return g_host ? *g_host : make_host(); }
// Replaces the host (tests use a headless host of their own).
void set_host(std::unique_ptr<Host> h);

}  // namespace pc
