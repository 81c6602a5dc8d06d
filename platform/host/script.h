// The input-script player: plays a file of input commands into the machine
// as host events, for end-to-end tests and unattended runs.
//
// One command a line; `#` starts a comment; blank lines are skipped:
//   wait N              let N frames (vertical retraces) pass
//   key NAME            press and release a key: Esc Enter Tab Backspace Space
//                       F1-F12 Left Right Up Down Home End PgUp PgDn Ins Del,
//                       Shift Ctrl Alt RShift RCtrl RAlt CapsLock NumLock
//                       ScrollLock Break, Kp0-Kp9 KpEnter KpPlus KpMinus KpStar
//                       KpSlash KpDot, or one printable character (the US key
//                       that types it, with Shift if the character needs it);
//                       modifiers as prefixes: Shift+ Ctrl+ Alt+ (Ctrl+Break)
//   keydown NAME        press (and hold) a key; keyup NAME releases it
//   type "text"         type UTF-8 text (\" \\ \n \t escapes); a character
//                       with no US key arrives as the CP437 character alone
//   move X Y            pointer to pixel X, Y of the displayed frame
//   press|release B     mouse button B: left, right or middle
//   click B [X Y]       optional move, then press and release
//   shot NAME.png       write the displayed frame into PLANOR_SHOTS (or .);
//                       NAME is a plain file name (no folder, no ..), and
//                       .png is added when it does not end so
//   record NAME.gif     record the frames shown from now on into an animated
//                       GIF in PLANOR_SHOTS (a plain file name; .gif added
//                       when missing); `record stop` ends and writes it
//   quit                end the program with exit code 0
// Names and commands are case-insensitive.
//
// Timing: every step is scheduled in machine time. A key is held for
// KEY_HOLD_NS; typed characters follow each other every few milliseconds, and
// a key that types a character is sent only once the BIOS queue has room and
// the previous key's events were delivered, so the queue never overflows.
// `wait` uses the frame time of the current mode (70 Hz when unknown).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace pc {

// Exit code of a run stopped by a bad script line, a failed screenshot or
// recording.
constexpr int EXIT_SCRIPT_ERROR = 2;

class ScriptPlayer {
public:
    // Parses a script. On a line that cannot be read returns null and sets
    // error to "NAME:LINE: reason".
    static std::unique_ptr<ScriptPlayer> parse(const std::string& text, const std::string& name,
                                               std::string& error);
    // Reads and parses the file at path (error as above, or "cannot read"):
    // a regular file or a pipe of at most 4 MB; a device or a folder is
    // refused unread.
    static std::unique_ptr<ScriptPlayer> load(const std::string& path, std::string& error);

    // Plays every step due at now_ns; events go to emit. events_pending
    // tells whether the host still holds undelivered events.
    void pump(int64_t now_ns, bool events_pending, const std::function<void(const HostEvent&)>& emit);

    // Machine time of the next step (INT64_MAX when finished).
    int64_t next_due_ns() const;
    bool finished() const;
    // Machine time at which the last step was played (0 before).
    int64_t finished_at_ns() const { return finished_at_ns_; }

    struct Step;

private:
    ScriptPlayer() = default;
    bool run_step(const Step& s, int64_t now_ns, bool events_pending,
                  const std::function<void(const HostEvent&)>& emit);
    void play_record(const Step& s, int64_t now_ns);

    std::string name_;
    std::vector<Step> steps_;
    size_t pos_ = 0;
    int64_t resume_ns_ = 0;
    int64_t finished_at_ns_ = 0;
};

struct ScriptPlayer::Step {
    enum class Kind { Event, DelayNs, DelayFrames, WaitKeyRoom, Shot, Record, Quit };
    Kind kind = Kind::Event;
    HostEvent ev;
    int64_t amount = 0;  // DelayNs: nanoseconds, DelayFrames: frames
    std::string file;    // Shot, Record (empty: stop recording)
    int line = 0;
};

// Defined here, where Step is complete.
inline bool ScriptPlayer::finished() const { return pos_ >= steps_.size(); }

// The player for PLANOR_SCRIPT, or null when it is unset. A script that
// cannot be read ends the process with its error on stderr.
std::unique_ptr<ScriptPlayer> script_from_environment();

// Time of one frame for `wait` when the display timing is unknown (70 Hz).
constexpr int64_t FALLBACK_FRAME_NS = 14'285'714;

}  // namespace pc
