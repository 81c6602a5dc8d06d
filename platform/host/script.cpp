// Parsing and playing input scripts. A script is parsed completely before it
// plays, so a bad line stops the run before the program sees any input.
#include "platform/host/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/devices/keyboard.h"
#include "platform/host/gif_recorder.h"
#include "platform/host/settings.h"
#include "platform/observe.h"
#include "platform/read_to_end.h"
#include "platform/vga/vga_timing.h"

#if __has_include("platform/host/png_writer.h")
#include "platform/host/png_writer.h"
// Defined only where the PNG header can be included. Without it write_shot returns false, so a
// shot command ends the run with EXIT_SCRIPT_ERROR.
#define PLANOR_HAVE_PNG_WRITER 1
#endif

namespace pc {

namespace {

constexpr int64_t MS = 1'000'000;
constexpr int64_t KEY_HOLD_NS = 50 * MS;
constexpr int64_t KEY_GAP_NS = 20 * MS;
constexpr int64_t TYPE_HOLD_NS = 4 * MS;
constexpr int64_t TYPE_GAP_NS = 4 * MS;
constexpr int64_t BUTTON_HOLD_NS = 50 * MS;
constexpr int64_t MOVE_SETTLE_NS = 20 * MS;
// How often a key waiting for queue room looks again.
constexpr int64_t ROOM_RECHECK_NS = 1 * MS;
// The longest script read (a long hand-written one is a few kilobytes).
constexpr size_t MAX_SCRIPT_BYTES = size_t(4) << 20;

using Step = ScriptPlayer::Step;
using Kind = Step::Kind;

// A key as the keyboard sends it.
struct KeyId {
    uint8_t scan_code = 0;
    // Tells apart keys that share a scan code: LEFT with the flag is the arrow key, without it
    // keypad 4.
    bool extended = false;
};

struct NamedKey {
    const char* name;
    KeyId key;
};

// parse_key_name compares lowercased input with these names, so an entry with a capital letter
// would not match. One-character names do not work here either, because those go to us_key_for.
const NamedKey NAMED_KEYS[] = {
    {"esc", {scan::ESC}},          {"escape", {scan::ESC}},
    {"enter", {scan::ENTER}},      {"return", {scan::ENTER}},
    {"tab", {scan::TAB}},          {"backspace", {scan::BACKSPACE}},
    {"space", {scan::SPACE}},      {"left", {scan::LEFT, true}},
    {"right", {scan::RIGHT, true}}, {"up", {scan::UP, true}},
    {"down", {scan::DOWN, true}},  {"home", {scan::HOME, true}},
    {"end", {scan::END, true}},    {"pgup", {scan::PGUP, true}},
    {"pgdn", {scan::PGDN, true}},  {"ins", {scan::INS, true}},
    {"insert", {scan::INS, true}}, {"del", {scan::DEL, true}},
    {"delete", {scan::DEL, true}}, {"shift", {scan::LEFT_SHIFT}},
    {"rshift", {scan::RIGHT_SHIFT}}, {"ctrl", {scan::CTRL}},
    {"rctrl", {scan::CTRL, true}}, {"alt", {scan::ALT}},
    {"ralt", {scan::ALT, true}},   {"altgr", {scan::ALT, true}},
    {"capslock", {scan::CAPS_LOCK}}, {"numlock", {scan::NUM_LOCK}},
    {"scrolllock", {scan::SCROLL_LOCK}}, {"break", {scan::SCROLL_LOCK, true}},
    {"f11", {scan::F11}},          {"f12", {scan::F12}},
    {"kpenter", {scan::ENTER, true}}, {"kpplus", {scan::KP_PLUS}},
    {"kpminus", {scan::KP_MINUS}}, {"kpstar", {0x37}},
    {"kpslash", {0x35, true}},     {"kpdot", {scan::DEL}},
    {"kp0", {scan::INS}},          {"kp1", {scan::END}},
    {"kp2", {scan::DOWN}},         {"kp3", {scan::PGDN}},
    {"kp4", {scan::LEFT}},         {"kp5", {scan::KP_5}},
    {"kp6", {scan::RIGHT}},        {"kp7", {scan::HOME}},
    {"kp8", {scan::UP}},           {"kp9", {scan::PGUP}},
};

// The US key that types an ASCII character, and whether Shift is needed.
struct CharKey {
    KeyId key;
    bool shift = false;
};

// Looks through the plain and the shifted characters of each row; out is written only on a match.
bool us_key_for(char c, CharKey& out) {
    struct Row {
        uint8_t first;
        const char* plain;
        const char* shifted;
    };
    // Keys in a row have consecutive scan codes, so the position of a character gives its key: r
    // is at index 3 of the row starting at 0x10, which makes 0x13, and R gives the same code with
    // shift set. The two strings of a row must stay aligned.
    static const Row rows[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"}, {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"}, {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
        {scan::SPACE, " ", ""},
    };
    for (const Row& r : rows) {
        // Stops at the terminating zero, so a NUL character matches no row.
        for (int i = 0; r.plain[i]; ++i)
            if (r.plain[i] == c) return out = {{uint8_t(r.first + i)}, false}, true;
        for (int i = 0; r.shifted[i]; ++i)
            if (r.shifted[i] == c) return out = {{uint8_t(r.first + i)}, true}, true;
    }
    return false;
}

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char of 80h or more can have; hence
    // the cast.
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

// CP437 for the code points of 80h-FFh, in order.
const char32_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr uint8_t CP437_HIGH_FIRST = 0x80;

// Code points below 80h pass unchanged, control codes included; others are found by position:
// U+00E9 is at index 2 and becomes 82h. build_type rejects the control codes afterwards.
bool to_cp437(char32_t cp, uint8_t& out) {
    if (cp < CP437_HIGH_FIRST) return out = uint8_t(cp), true;
    for (int i = 0; i < 128; ++i)
        if (CP437_HIGH[i] == cp) return out = uint8_t(CP437_HIGH_FIRST + i), true;
    return false;
}

// Decodes one UTF-8 sequence at s[i]; false on a malformed one.
bool next_code_point(const std::string& s, size_t& i, char32_t& cp) {
    const uint8_t b = uint8_t(s[i]);
    // The leading one bits of the first byte give the number of continuation bytes; -1 marks a
    // byte that cannot start a sequence, such as 80h-BFh.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // Also catches a sequence cut off by the end of the string, before the loop below would read
    // past it.
    if (extra < 0 || i + size_t(extra) >= s.size()) return false;
    // The shifted mask drops the length bits. For C3h A9h it leaves 3, and the loop then makes 3
    // << 6 | 29h = E9h.
    cp = extra == 0 ? b : char32_t(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const uint8_t c = uint8_t(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = cp << 6 | (c & 0x3F);
    }
    // Advances only on success, so after a failure i still points at the malformed sequence.
    i += size_t(extra) + 1;
    return true;
}

// ---- building steps ----

class Builder {
public:
    // Appends to the caller's vector, which must outlive the builder, and stamps each step with
    // the script line that run_step prints when a screenshot fails.
    Builder(std::vector<Step>& steps, int line) : steps_(steps), line_(line) {}

    void event(const HostEvent& ev) { push(Step{Kind::Event, ev, 0, {}, line_}); }
    void delay(int64_t ns) { push(Step{Kind::DelayNs, {}, ns, {}, line_}); }
    void frames(int64_t n) { push(Step{Kind::DelayFrames, {}, n, {}, line_}); }
    void wait_room() { push(Step{Kind::WaitKeyRoom, {}, 0, {}, line_}); }
    void shot(const std::string& f) { push(Step{Kind::Shot, {}, 0, f, line_}); }
    void record(const std::string& f) { push(Step{Kind::Record, {}, 0, f, line_}); }
    void quit() { push(Step{Kind::Quit, {}, 0, {}, line_}); }

    // ch is the character that goes with a press; a release carries 0 whatever is passed.
    void key(KeyId k, bool pressed, uint8_t ch = 0) {
        HostEvent ev;
        ev.type = HostEvent::Type::Key;
        ev.scancode = k.scan_code;
        ev.extended = k.extended;
        ev.pressed = pressed;
        ev.ch = pressed ? ch : 0;
        event(ev);
    }
    void text(uint8_t ch) {
        HostEvent ev;
        ev.type = HostEvent::Type::Text;
        ev.ch = ch;
        event(ev);
    }
    void move(double x, double y) {
        HostEvent ev;
        ev.type = HostEvent::Type::MouseMove;
        ev.x = x;
        ev.y = y;
        event(ev);
    }
    void button(int b, bool pressed) {
        HostEvent ev;
        ev.type = HostEvent::Type::MouseButton;
        ev.button = b;
        ev.pressed = pressed;
        event(ev);
    }

private:
    void push(Step s) { steps_.push_back(std::move(s)); }
    std::vector<Step>& steps_;
    int line_;
};

// A key with the modifiers held around it.
struct Chord {
    // Kept in press order; chord_up releases them in reverse.
    std::vector<KeyId> modifiers;
    KeyId key;
};

// A single character is looked up as it stands, so A needs Shift and a does not; longer names
// ignore case. key is set only on success.
bool parse_key_name(const std::string& name, KeyId& key, bool& needs_shift) {
    needs_shift = false;
    if (name.size() == 1) {
        CharKey ck;
        if (!us_key_for(name[0], ck)) return false;
        key = ck.key;
        needs_shift = ck.shift;
        return true;
    }
    const std::string n = lower(name);
    for (const NamedKey& k : NAMED_KEYS)
        if (n == k.name) return key = k.key, true;
    // F1-F10.
    if (n.size() >= 2 && n[0] == 'f') {
        // F1 to F10 are computed from scan::F1, so f5 gives scan::F1 + 4; f11 and f12 were already
        // found in the table. The number must fill the rest of the name, so f1x fails.
        int num = 0;
        auto [p, ec] = std::from_chars(n.data() + 1, n.data() + n.size(), num);
        if (ec == std::errc() && p == n.data() + n.size() && num >= 1 && num <= 10)
            return key = {uint8_t(scan::F1 + num - 1)}, true;
    }
    return false;
}

// Strips modifier prefixes in any order, then reads the rest as a key name: Ctrl+Break gives CTRL
// and the extended SCROLL_LOCK key. Modifiers are appended to out, not replaced, so pass a fresh
// Chord.
bool parse_chord(const std::string& text, Chord& out) {
    static const std::pair<const char*, KeyId> MODS[] = {
        {"shift+", {scan::LEFT_SHIFT}}, {"ctrl+", {scan::CTRL}}, {"alt+", {scan::ALT}}};
    std::string rest = text;
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, id] : MODS) {
            const size_t len = std::char_traits<char>::length(prefix);
            // The strict comparison leaves at least one character for the key name: Ctrl++ is Ctrl
            // with the + key, while a bare Ctrl+ is not stripped and then fails as a name.
            if (rest.size() > len && lower(rest.substr(0, len)) == prefix) {
                out.modifiers.push_back(id);
                rest = rest.substr(len);
                found = true;
            }
        }
    }
    bool shift = false;
    if (!parse_key_name(rest, out.key, shift)) return false;
    // Comes after the written modifiers: Ctrl++ ends up as CTRL, LEFT_SHIFT and the = key.
    if (shift) out.modifiers.push_back({scan::LEFT_SHIFT});
    return true;
}

// The wait stands between the modifiers and the main key, so the key goes out only once the
// modifier events were delivered and the queue has room.
void chord_down(Builder& b, const Chord& c, uint8_t ch = 0) {
    for (KeyId m : c.modifiers) b.key(m, true);
    b.wait_room();
    b.key(c.key, true, ch);
}

// Releases the main key first, so the modifiers still apply while it is down.
void chord_up(Builder& b, const Chord& c) {
    b.key(c.key, false);
    for (auto it = c.modifiers.rbegin(); it != c.modifiers.rend(); ++it) b.key(*it, false);
}

bool parse_button(const std::string& word, int& b) {
    const std::string w = lower(word);
    b = w == "left" ? 0 : w == "right" ? 1 : w == "middle" ? 2 : -1;
    return b >= 0;
}

// The whole string must be consumed: 12x, +5, an empty string and a value beyond int64_t all fail.
bool parse_number(const std::string& s, int64_t& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// The longest wait (about four hours at 70 Hz) and the largest pointer
// coordinate a script may give.
constexpr int64_t MAX_WAIT_FRAMES = 1'000'000;
constexpr int64_t MAX_POINTER_PIXEL = 4095;

// A whole number in 0..max; false when it is not one or out of range.
bool parse_count(const std::string& s, int64_t max, int64_t& v) { return parse_number(s, v) && v >= 0 && v <= max; }

// Reads the quoted text of a type command into plain characters.
bool parse_quoted(const std::string& arg, std::string& out, std::string& error) {
    if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') return error = "type needs \"text\"", false;
    for (size_t i = 1; i + 1 < arg.size(); ++i) {
        char c = arg[i];
        if (c == '\\') {
            // True when the backslash is the last character before the closing quote: in "ab\" it
            // sits at index 3 of 5 characters, and 3 + 2 reaches the size.
            if (i + 2 >= arg.size()) return error = "a \\ at the end of the text", false;
            const char e = arg[++i];
            // Zero can mark an unknown escape because no accepted escape produces it.
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e == '"' ? '"' : e == '\\' ? '\\' : 0;
            if (c == 0) return error = std::string("unknown escape \\") + e, false;
        } else if (c == '"') {
            return error = "a \" inside the text (write \\\")", false;
        }
        out.push_back(c);
    }
    return true;
}

// Characters with a US key become a press and release, others a bare CP437 character. Steps added
// before an error stay in the vector, which is harmless because parse then drops the whole player.
bool build_type(Builder& b, const std::string& text, std::string& error) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        if (!next_code_point(text, i, cp)) return error = "text is not valid UTF-8", false;
        CharKey ck;
        // The range test must come first: char(cp) keeps only the low byte, so U+0141 would
        // otherwise be typed as A.
        const bool is_key = cp < CP437_HIGH_FIRST && us_key_for(char(cp), ck);
        if (cp == '\n' || cp == '\t') {
            // us_key_for has no entry for newline and tab, so their keys are set here; below they
            // are sent with ch 0.
            ck = {{cp == '\n' ? scan::ENTER : scan::TAB}, false};
        } else if (!is_key) {
            uint8_t c437 = 0;
            // Other control codes end here, since to_cp437 lets them through.
            if (!to_cp437(cp, c437) || c437 < ' ') return error = "a character the PC cannot type", false;
            b.wait_room();
            b.text(c437);
            // A text event has no release, so one delay covers both parts and keeps the 8 ms pace
            // of typed keys.
            b.delay(TYPE_HOLD_NS + TYPE_GAP_NS);
            continue;
        }
        Chord chord{{}, ck.key};
        // Shift is pressed and released around each shifted character, so "AB" presses it twice.
        if (ck.shift) chord.modifiers.push_back({scan::LEFT_SHIFT});
        const uint8_t ch = cp == '\n' ? 0 : cp == '\t' ? 0 : uint8_t(cp);
        chord_down(b, chord, ch);
        b.delay(TYPE_HOLD_NS);
        chord_up(b, chord);
        b.delay(TYPE_GAP_NS);
    }
    return true;
}

std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Dropping \r lets scripts with CRLF line ends parse like others, as load reads the file in binary
// mode.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(a, e - a + 1);
}

// A file of the shots folder: no folder part, no "." or "..", no control
// characters.
bool plain_file_name(const std::string& f) {
    if (f == "." || f == "..") return false;
    return std::none_of(f.begin(), f.end(), [](char c) { return c == '/' || c == '\\' || std::iscntrl(uint8_t(c)); });
}

// The file of `shot NAME` or `record NAME`: a plain name (quotes allowed)
// inside PLANOR_SHOTS, with `ending` added when it has not that ending;
// false with error set otherwise (`missing` when there is no name at all).
bool shots_file_name(const std::string& cmd, const std::string& arg, const std::string& ending,
                     const std::string& missing, std::string& file, std::string& error) {
    file = arg;
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
    if (file.empty()) return error = missing, false;
    if (!plain_file_name(file))
        return error = cmd + " needs a plain file name, without a folder (it goes into PLANOR_SHOTS)", false;
    if (!lower(file).ends_with(ending)) file += ending;
    return true;
}

// Turns one command line into steps; false with error set when it is bad.
// `recording` says whether a `record` of the script is still running.
bool build_line(Builder& b, const std::string& cmd, const std::string& arg, bool& recording, std::string& error) {
    const std::vector<std::string> w = split_words(arg);
    if (cmd == "wait") {
        int64_t n = 0;
        if (w.size() != 1 || !parse_count(w[0], MAX_WAIT_FRAMES, n))
            return error = "wait needs a frame count from 0 to " + std::to_string(MAX_WAIT_FRAMES), false;
        b.frames(n);
    } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
        Chord c;
        if (w.size() != 1 || !parse_chord(w[0], c)) return error = "unknown key '" + arg + "'", false;
        if (cmd != "keyup") chord_down(b, c);
        if (cmd == "key") b.delay(KEY_HOLD_NS);
        if (cmd != "keydown") chord_up(b, c);
        if (cmd == "key") b.delay(KEY_GAP_NS);
    } else if (cmd == "type") {
        std::string text;
        if (!parse_quoted(arg, text, error) || !build_type(b, text, error)) return false;
    } else if (cmd == "move") {
        int64_t x = 0, y = 0;
        if (w.size() != 2 || !parse_count(w[0], MAX_POINTER_PIXEL, x) || !parse_count(w[1], MAX_POINTER_PIXEL, y))
            return error = "move needs X Y from 0 to " + std::to_string(MAX_POINTER_PIXEL), false;
        b.move(double(x), double(y));
    } else if (cmd == "press" || cmd == "release" || cmd == "click") {
        int button = 0;
        if (w.empty() || !parse_button(w[0], button)) return error = cmd + " needs left, right or middle", false;
        if (cmd != "click" && w.size() != 1) return error = cmd + " takes only the button", false;
        if (cmd == "click") {
            int64_t x = 0, y = 0;
            if (w.size() == 3) {
                if (!parse_count(w[1], MAX_POINTER_PIXEL, x) || !parse_count(w[2], MAX_POINTER_PIXEL, y))
                    return error = "click needs BUTTON [X Y], X and Y from 0 to " + std::to_string(MAX_POINTER_PIXEL), false;
                b.move(double(x), double(y));
                b.delay(MOVE_SETTLE_NS);
            } else if (w.size() != 1) {
                return error = "click needs BUTTON [X Y]", false;
            }
            b.button(button, true);
            b.delay(BUTTON_HOLD_NS);
            b.button(button, false);
            b.delay(MOVE_SETTLE_NS);
        } else {
            b.button(button, cmd == "press");
        }
    } else if (cmd == "shot") {
        std::string f;
        if (!shots_file_name("shot", arg, ".png", "shot needs a file name", f, error)) return false;
        b.shot(f);
    } else if (cmd == "record") {
        if (lower(arg) == "stop") {
            if (!recording) return error = "record stop without a record NAME.gif before it", false;
            b.record({});
            recording = false;
            return true;
        }
        std::string f;
        if (!shots_file_name("record", arg, ".gif", "record needs a file name (NAME.gif) or stop", f, error))
            return false;
        if (recording) return error = "a recording is running already (record stop first)", false;
        b.record(f);
        recording = true;
    } else if (cmd == "quit") {
        if (!w.empty()) return error = "quit takes nothing", false;
        b.quit();
    } else {
        return error = "unknown command '" + cmd + "'", false;
    }
    return true;
}

bool write_shot(const std::string& path) {
#ifdef PLANOR_HAVE_PNG_WRITER
    return write_png(path, inspect::frame());
#else
    (void)path;
    return false;
#endif
}

std::string shot_path(const std::string& file) { return (shots_folder() / file).string(); }

// Read anew for each wait step as it plays, so waits follow a mode change made earlier in the run.
int64_t frame_ns() {
    const int64_t f = vga_timing().frame_ns;
    return f > 0 ? f : FALLBACK_FRAME_NS;
}

// Reads a whole script: a regular file or a pipe (read to its end), at most
// MAX_SCRIPT_BYTES. Anything else (a device, a folder) is refused before a
// byte is read, so /dev/zero cannot fill the memory nor a terminal stall.
bool read_script(const std::string& path, std::string& text, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return error = path + ": cannot read the script", false;
    if (S_ISDIR(st.st_mode)) return error = path + ": is a folder, not a script", false;
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return error = path + ": is neither a file nor a pipe, not a script", false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error = path + ": cannot read the script", false;
    // The open may have met another file than the stat did.
    const bool same_kind = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
    const std::string too_long = path + ": is longer than " + std::to_string(MAX_SCRIPT_BYTES >> 20) +
                                 " MB, too long for a script";
    if (same_kind && S_ISREG(st.st_mode) && st.st_size > off_t(MAX_SCRIPT_BYTES)) {
        ::close(fd);
        return error = too_long, false;
    }
    const ReadEnd end = same_kind ? read_to_end(fd, text, MAX_SCRIPT_BYTES) : ReadEnd::failed;
    ::close(fd);
    if (end == ReadEnd::too_long) return error = too_long, false;
    if (end != ReadEnd::whole) return error = path + ": cannot read the script", false;
    return true;
}

}  // namespace

std::unique_ptr<ScriptPlayer> ScriptPlayer::parse(const std::string& text, const std::string& name,
                                                  std::string& error) {
    std::unique_ptr<ScriptPlayer> p(new ScriptPlayer);
    p->name_ = name;
    std::istringstream in(text);
    int line_no = 0;
    bool recording = false;
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        // A # outside a quoted text starts a comment.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && quoted) ++i;
            else if (line[i] == '"') quoted = !quoted;
            else if (line[i] == '#' && !quoted) {
                line.resize(i);
                break;
            }
        }
        line = trim(line);
        if (line.empty()) continue;
        const size_t sp = line.find_first_of(" \t");
        const std::string cmd = lower(line.substr(0, sp));
        const std::string arg = sp == std::string::npos ? std::string() : trim(line.substr(sp));
        Builder b(p->steps_, line_no);
        std::string why;
        if (!build_line(b, cmd, arg, recording, why)) {
            error = name + ":" + std::to_string(line_no) + ": " + why;
            return nullptr;
        }
    }
    return p;
}

std::unique_ptr<ScriptPlayer> ScriptPlayer::load(const std::string& path, std::string& error) {
    std::string text;
    if (!read_script(path, text, error)) return nullptr;
    return parse(text, path, error);
}

// Starts or ends a recording of the host's frames; a failure ends the run as
// a failed screenshot does. A recording started at the window (its key)
// ends where the script starts one.
void ScriptPlayer::play_record(const Step& s, int64_t now_ns) {
    GifRecorder* rec = host().gif_recorder();
    std::string error;
    std::string path;
    if (!rec) {
        error = "this host cannot record";
    } else if (s.file.empty()) {
        path = rec->path();
        if (!rec->recording() || rec->stop(now_ns, error)) return;
    } else {
        if (rec->recording()) rec->stop_and_say(now_ns);
        path = shot_path(s.file);
        if (rec->start(path, inspect::frame(), now_ns, gif_every_setting(), error)) return;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: cannot write the recording %s: %s\n", name_.c_str(), s.line, path.c_str(),
                 error.c_str());
    std::exit(EXIT_SCRIPT_ERROR);
}

// While a key waits for room, this is the time of its next check, 1 ms after the last.
int64_t ScriptPlayer::next_due_ns() const { return finished() ? INT64_MAX : resume_ns_; }

void ScriptPlayer::pump(int64_t now_ns, bool events_pending, const std::function<void(const HostEvent&)>& emit) {
    // One call can play several steps. A delay moves resume_ns_ past now_ns and ends the loop;
    // "wait 0" leaves them equal, so the next step follows at once.
    while (!finished() && resume_ns_ <= now_ns) {
        // pos_ is not advanced here, so a later call tries the same step again.
        if (!run_step(steps_[pos_], now_ns, events_pending, emit)) return;
        // The caller's flag predates the events emitted in this call. Without this update, a
        // WaitKeyRoom right after a modifier press would not wait for its delivery.
        if (steps_[pos_].kind == Kind::Event) events_pending = true;
        ++pos_;
        if (finished()) finished_at_ns_ = now_ns;
    }
}

// Plays one step; false when it must wait (resume_ns_ set).
bool ScriptPlayer::run_step(const Step& s, int64_t now_ns, bool events_pending,
                            const std::function<void(const HostEvent&)>& emit) {
    switch (s.kind) {
    case Kind::Event:
        emit(s.ev);
        return true;
    case Kind::DelayNs:
        resume_ns_ = now_ns + s.amount;
        return true;
    case Kind::DelayFrames:
        resume_ns_ = now_ns + s.amount * frame_ns();
        return true;
    case Kind::WaitKeyRoom:
        if (events_pending || key_queue_count() >= KEY_QUEUE_CAPACITY) {
            resume_ns_ = now_ns + ROOM_RECHECK_NS;
            return false;
        }
        return true;
    case Kind::Shot: {
        const std::string path = shot_path(s.file);
        if (!write_shot(path)) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s:%d: cannot write the screenshot %s\n", name_.c_str(), s.line, path.c_str());
            std::exit(EXIT_SCRIPT_ERROR);
        }
        return true;
    }
    case Kind::Record:
        play_record(s, now_ns);
        return true;
    case Kind::Quit:
        std::fflush(stdout);
        std::fflush(stderr);
        std::exit(0);
    }
    return true;
}

std::unique_ptr<ScriptPlayer> script_from_environment() {
    const char* path = std::getenv("PLANOR_SCRIPT");
    // An empty value counts as unset.
    if (!path || !*path) return nullptr;
    std::string error;
    auto p = ScriptPlayer::load(path, error);
    if (!p) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(EXIT_SCRIPT_ERROR);
    }
    return p;
}

}  // namespace pc
