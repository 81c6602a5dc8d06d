// Invariants: the text-screen cursor in the BIOS data area always lies on
// the screen (column < columns, row < rows) after a teletype write; nothing
// here changes a VGA register.
#include "platform/dos/console.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <iostream>
#include <unordered_map>

#include "platform/cpu.h"
#include "platform/devices/keyboard.h"
#include "platform/dos/break_signal.h"
#include "platform/dos/runtime.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/memory.h"

namespace pc {

namespace {
// Code points of CP437 bytes 00h-1Fh (as glyphs) and 7Fh-FFh.
constexpr std::array<char16_t, 32> LOW_GLYPHS = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr uint8_t FIRST_HIGH = 0x7F;
constexpr std::array<char16_t, 129> HIGH_GLYPHS = {
    0x2302,  // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 80
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192,  // 90
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510,  // B0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567,  // C0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580,  // D0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229,  // E0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,  // F0
};
// Look-alikes that people type for the same CP437 character.
constexpr std::array<std::pair<char16_t, uint8_t>, 4> EXTRA_FROM_UNICODE = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2211, 0xE4},  // n-ary sum for capital sigma
    {0x2126, 0xEA},  // ohm sign for capital omega
}};

constexpr uint8_t BEL = 0x07, BS = 0x08, TAB = 0x09, LF = 0x0A, CR = 0x0D, ESC = 0x1B;
constexpr int TAB_STOP = 8;
constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

const std::unordered_map<char32_t, uint8_t>& reverse_table() {
    static const auto table = [] {
        std::unordered_map<char32_t, uint8_t> m;
        for (int c = 1; c < int(LOW_GLYPHS.size()); ++c) m[LOW_GLYPHS[c]] = uint8_t(c);
        for (size_t i = 0; i < HIGH_GLYPHS.size(); ++i) m[HIGH_GLYPHS[i]] = uint8_t(FIRST_HIGH + i);
        for (auto [u, c] : EXTRA_FROM_UNICODE) m[u] = c;
        return m;
    }();
    return table;
}

// UTF-8: ASCII as itself; otherwise a lead byte (tag bits, then the top
// payload bits) and continuation bytes of six payload bits each.
constexpr char32_t ASCII_END = 0x80;
constexpr uint8_t CONT_TAG = 0x80, CONT_MASK = 0xC0, CONT_PAYLOAD = 0x3F;
constexpr int CONT_BITS = 6;
struct Utf8Lead {
    uint8_t tag, mask;
    char32_t max;  // largest code point this length carries
};
constexpr Utf8Lead LEADS[] = {{0xC0, 0xE0, 0x7FF}, {0xE0, 0xF0, 0xFFFF}, {0xF0, 0xF8, 0x10FFFF}};

void append_utf8(std::string& out, char32_t u) {
    if (u < ASCII_END) {
        out += char(u);
        return;
    }
    for (int k = 0; k < int(std::size(LEADS)); ++k) {
        if (u > LEADS[k].max) continue;
        const int extra = k + 1;
        out += char(LEADS[k].tag | (u >> (CONT_BITS * extra)));
        for (int j = extra - 1; j >= 0; --j) out += char(CONT_TAG | ((u >> (CONT_BITS * j)) & CONT_PAYLOAD));
        return;
    }
}

bool is_terminal_control(uint8_t c) { return c == BEL || c == BS || c == TAB || c == LF || c == CR; }

std::istream* g_in = &std::cin;
std::ostream* g_out = &std::cout;

// --- text screen ---
constexpr uint16_t BDA_CURSOR_COL = 0x0050;  // page 0: column, then row
constexpr uint8_t MONO_TEXT_MODE = 0x07;
constexpr uint8_t LAST_COLOUR_TEXT_MODE = 0x03;

bool text_mode() {
    const uint8_t mode = peek8(BDA_SEG, BDA_VIDEO_MODE);
    return mode <= LAST_COLOUR_TEXT_MODE || mode == MONO_TEXT_MODE;
}
// Writes one character at the cursor through the BIOS teletype, which moves
// the cursor (and the hardware cursor with it), wraps and scrolls.
void bios_teletype(uint8_t c) {
    constexpr uint8_t INT_VIDEO = 0x10;
    constexpr uint8_t FN_TELETYPE = 0x0E;
    Regs r;
    r.set_ah(FN_TELETYPE);
    r.set_al(c);
    intr(INT_VIDEO, r);
}

// How long a line read on the keyboard sleeps between looks at the queue
// (a key wakes it at once).
constexpr int64_t KEY_LOOK_NS = 1'000'000'000;

// Reads a key through the BIOS: character in AL, scan code in AH. False at
// the end of input: no keyboard service answers, the host has no input left
// to come (a script played out), or a Ctrl-Break came (its 0000h key).
bool bios_read_key(uint8_t& ch) {
    Regs r;
    for (;;) {
        r = Regs{};
        r.set_ah(KB_CHECK);
        intr(INT_KEYBOARD, r);
        if (!(r.flags & FLAG_ZERO)) break;
        if (host().input_exhausted_since_ns() >= 0) return false;
        wait_for_event(now_ns() + KEY_LOOK_NS);
    }
    r = Regs{};
    r.set_ah(KB_READ);
    intr(INT_KEYBOARD, r);
    if (r.ax == 0) return false;  // a real key never reads as 0000h
    ch = r.al();
    return true;
}

bool read_line_from_keyboard(std::string& line) {
    line.clear();
    for (;;) {
        uint8_t c = 0;
        if (!bios_read_key(c)) return false;
        if (c == CR) {
            console_write("\r\n");
            return true;
        }
        if (c == BS) {
            if (!line.empty()) {
                line.pop_back();
                console_write("\b \b");
            }
        } else if (c == ESC) {
            while (!line.empty()) {
                line.pop_back();
                console_write("\b \b");
            }
        } else if (c != 0 && c != LF && line.size() < MAX_LINE) {  // 0: an extended key
            line += char(c);
            console_write(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
    }
}

// A terminal's Ctrl+C at a prompt on standard input acts as the break key
// does in the window: it reaches int 1Bh at once, and a program that lives
// on (a guard took the break) sees the end of the line input.
bool take_break_at_prompt() {
    if (!break_signal_pending()) return false;
    poll();  // the host hands the break out here
    Regs r;
    r.set_ah(KB_CHECK);
    intr(INT_KEYBOARD, r);
    if (!(r.flags & FLAG_ZERO) && r.ax == 0) {  // the break's 0000h key
        r = Regs{};
        r.set_ah(KB_READ);
        intr(INT_KEYBOARD, r);
    }
    return true;
}

bool read_line_from_stdin(std::string& line) {
    std::string raw;
    g_out->flush();
    if (take_break_at_prompt()) return false;
    bool got = false;
    {
        const BreakInterruptsReads interruptible;
        got = bool(std::getline(*g_in, raw));
    }
    if (!got) {
        if (!break_signal_pending()) return false;
        // The read was cut short by the Ctrl+C, not by the end of input.
        g_in->clear();
        if (g_in == &std::cin) std::clearerr(stdin);
        take_break_at_prompt();
        return false;
    }
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    line = utf8_to_cp437(raw);
    if (line.size() > MAX_LINE) line.resize(MAX_LINE);
    return true;
}

// With a script (headless or in the window), a prompt before the window
// opened reads standard input while it has lines (`echo 8 | modeshow`), then
// the script's keys; a terminal on standard input is left alone so the
// script can answer.
bool scripted_keyboard() { return host().has_script(); }

bool stdin_is_terminal() { return g_in == &std::cin && isatty(STDIN_FILENO); }
}  // namespace

char32_t cp437_to_unicode(uint8_t c) {
    if (c < LOW_GLYPHS.size()) return LOW_GLYPHS[c];
    if (c < FIRST_HIGH) return c;
    return HIGH_GLYPHS[c - FIRST_HIGH];
}

bool unicode_to_cp437(char32_t u, uint8_t& c) {
    if (u < FIRST_HIGH) {
        c = uint8_t(u);
        return true;
    }
    const auto& t = reverse_table();
    const auto it = t.find(u);
    if (it == t.end()) return false;
    c = it->second;
    return true;
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char ch : cp437) {
        const uint8_t c = uint8_t(ch);
        if (is_terminal_control(c))
            out += char(c);
        else
            append_utf8(out, cp437_to_unicode(c));
    }
    return out;
}

char32_t utf8_next(std::string_view s, size_t& i) {
    const uint8_t b = uint8_t(s[i++]);
    if (b < ASCII_END) return b;
    for (int k = 0; k < int(std::size(LEADS)); ++k) {
        if ((b & LEADS[k].mask) != LEADS[k].tag) continue;
        char32_t u = b & uint8_t(~LEADS[k].mask);
        for (int extra = k + 1; extra > 0; --extra) {
            if (i >= s.size() || (uint8_t(s[i]) & CONT_MASK) != CONT_TAG) return REPLACEMENT_CHAR;
            u = (u << CONT_BITS) | (uint8_t(s[i++]) & CONT_PAYLOAD);
        }
        return u;
    }
    return REPLACEMENT_CHAR;
}

std::string utf8_to_cp437(std::string_view utf8, uint8_t replacement) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        uint8_t c;
        out += char(unicode_to_cp437(utf8_next(utf8, i), c) ? c : replacement);
    }
    return out;
}

void text_screen_teletype(uint8_t c) {
    if (c != TAB) {
        bios_teletype(c);
        return;
    }
    do {
        bios_teletype(' ');
    } while (peek8(BDA_SEG, BDA_CURSOR_COL) % TAB_STOP != 0);
}

// The terminal gets Unix line ends: a CR right before an LF is dropped.
static std::string terminal_text(std::string_view cp437) {
    std::string t;
    t.reserve(cp437.size());
    for (size_t i = 0; i < cp437.size(); ++i)
        if (!(uint8_t(cp437[i]) == CR && i + 1 < cp437.size() && uint8_t(cp437[i + 1]) == LF)) t += cp437[i];
    return cp437_to_utf8(t);
}

void console_write(std::string_view cp437) {
    *g_out << terminal_text(cp437);
    g_out->flush();
    if (text_mode())
        for (char c : cp437) text_screen_teletype(uint8_t(c));
}

void console_write_line(std::string_view cp437) {
    console_write(cp437);
    console_write("\r\n");
}

bool console_read_line(std::string& line) {
    if (window_open()) return read_line_from_keyboard(line);
    if (!scripted_keyboard()) return read_line_from_stdin(line);
    if (!stdin_is_terminal() && read_line_from_stdin(line)) return true;
    return read_line_from_keyboard(line);
}

void console_set_streams(std::istream* in, std::ostream* out) {
    g_in = in ? in : &std::cin;
    g_out = out ? out : &std::cout;
}

}  // namespace pc
