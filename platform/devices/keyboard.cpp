// Keyboard controller, BIOS int 09h / int 16h and the Ctrl-Break path.
//
// The host's character for a key (HostEvent::ch, already in CP437) travels
// with the make byte it came with; the BIOS handler uses it in place of its
// own US table unless Ctrl or the left Alt is held, where the table's control
// codes and Alt codes are layout independent. Keys have no typematic repeat.
#include "platform/devices/keyboard.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/host/host.h"
#include "platform/observe.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/program.h"
#include "platform/ports.h"

namespace pc {

namespace {

// A program that waits for keys when no input can come any more (headless,
// script played out) is stopped after the host's idle limit of machine time.
constexpr int64_t NS_PER_S = 1'000'000'000;
// How long a blocking read sleeps between looks at the queue when the host
// cannot tell that input has run out. A key wakes the sleep at once, so the
// slice only sets how often a window that waits wakes up for nothing.
constexpr int64_t READ_SLICE_NS = 1'000'000'000;
constexpr int EXIT_NO_MORE_INPUT = 3;

// Controller state: the byte in the data latch and the host character that
// came with it (0 when none).
struct Controller {
    uint8_t latch = 0;
    uint8_t latch_ch = 0;
    bool output_full = false;
    int pause_bytes_to_skip = 0;
};
Controller g_kbd;

// ---- BIOS key queue ----

uint16_t buf_start() { return peek16(BDA_SEG, BDA_KBD_BUF_START_PTR); }
uint16_t buf_end() { return peek16(BDA_SEG, BDA_KBD_BUF_END_PTR); }
uint16_t next_slot(uint16_t p) {
    p = uint16_t(p + 2);
    return p >= buf_end() ? buf_start() : p;
}

void key_queue_clear() {
    poke16(BDA_SEG, BDA_KBD_HEAD, buf_start());
    poke16(BDA_SEG, BDA_KBD_TAIL, buf_start());
}

bool key_queue_peek(uint16_t& key) {
    const uint16_t head = peek16(BDA_SEG, BDA_KBD_HEAD);
    if (head == peek16(BDA_SEG, BDA_KBD_TAIL)) return false;
    key = peek16(BDA_SEG, head);
    return true;
}

bool key_queue_pop(uint16_t& key) {
    if (!key_queue_peek(key)) return false;
    poke16(BDA_SEG, BDA_KBD_HEAD, next_slot(peek16(BDA_SEG, BDA_KBD_HEAD)));
    return true;
}

// ---- US translation table ----

// The four words a key gives (scan code high, character low); 0 where the
// combination types nothing.
struct Translation {
    uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};
constexpr int TABLE_SIZE = scan::F12 + 1;
constexpr uint8_t ASCII_CASE_BIT = 0x20;
constexpr uint8_t CTRL_LETTER_BASE = 0x60;  // 'a' - 1: Ctrl+A is 01h

// First scan codes of the rows of the main block.
constexpr uint8_t ROW_DIGITS = 0x02;  // 1 ... =
constexpr uint8_t ROW_Q = 0x10;
constexpr uint8_t ROW_BRACKETS = 0x1A;
constexpr uint8_t ROW_A = 0x1E;
constexpr uint8_t ROW_SEMICOLON = 0x27;  // ; ' `
constexpr uint8_t KEY_BACKSLASH = 0x2B;
constexpr uint8_t ROW_Z = 0x2C;
constexpr uint8_t ROW_COMMA = 0x33;  // , . /
constexpr uint8_t KP_STAR = 0x37;
constexpr uint8_t KP_SLASH = 0x35;  // with E0

// BIOS codes of combinations that have no character (queued as 0 + code).
constexpr uint8_t ALT_DIGIT_FIRST = 0x78;  // Alt+1 ... Alt+= are 78h ... 83h
constexpr uint8_t CODE_SHIFT_TAB = 0x0F;
constexpr uint8_t CODE_CTRL_TAB = 0x94;
constexpr uint8_t CODE_ALT_TAB = 0xA5;
constexpr uint8_t CODE_CTRL_KP_STAR = 0x96;
constexpr uint8_t CODE_ALT_KP_ENTER = 0xA6;
constexpr uint8_t CODE_ALT_KP_SLASH = 0xA4;
constexpr uint8_t CODE_CTRL_KP_SLASH = 0x95;
constexpr uint8_t CODE_F1_SHIFT = 0x54, CODE_F1_CTRL = 0x5E, CODE_F1_ALT = 0x68;
constexpr uint8_t CODE_F11 = 0x85;  // F12 86h; shifted 87h/88h, Ctrl 89h/8Ah, Alt 8Bh/8Ch
constexpr uint8_t CODE_GREY_ALT_HOME = 0x97;  // Alt + grey Home ... Del: 97h ... A3h
// Ctrl + keypad Home ... Del, in scan-code order.
constexpr uint8_t CTRL_KEYPAD_CODES[] = {0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74,
                                         0x90, 0x75, 0x91, 0x76, 0x92, 0x93};
// Control characters of Ctrl + a few symbol keys.
constexpr uint8_t CH_NUL = 0x00, CH_ESC = 0x1B, CH_FS = 0x1C, CH_GS = 0x1D, CH_RS = 0x1E, CH_US = 0x1F;
constexpr uint8_t CH_BACKSPACE = 0x08, CH_TAB = 0x09, CH_LF = 0x0A, CH_CR = 0x0D, CH_DEL = 0x7F;

constexpr uint16_t word(uint8_t scan_code, uint8_t ch) { return uint16_t(scan_code << 8 | ch); }
constexpr uint16_t ext(uint8_t code) { return uint16_t(code << 8); }

void letters(std::array<Translation, TABLE_SIZE>& t, uint8_t first, const char* row) {
    for (uint8_t s = first; *row; ++row, ++s) {
        const uint8_t c = uint8_t(*row);
        t[s] = {word(s, c), word(s, uint8_t(c & ~ASCII_CASE_BIT)), word(s, uint8_t(c - CTRL_LETTER_BASE)),
                ext(s)};
    }
}

void symbols(std::array<Translation, TABLE_SIZE>& t, uint8_t first, const char* plain, const char* shifted) {
    for (uint8_t s = first; *plain; ++plain, ++shifted, ++s)
        t[s] = {word(s, uint8_t(*plain)), word(s, uint8_t(*shifted)), 0, ext(s)};
}

std::array<Translation, TABLE_SIZE> build_table() {
    std::array<Translation, TABLE_SIZE> t{};
    letters(t, ROW_Q, "qwertyuiop");
    letters(t, ROW_A, "asdfghjkl");
    letters(t, ROW_Z, "zxcvbnm");
    symbols(t, ROW_DIGITS, "1234567890-=", "!@#$%^&*()_+");
    for (uint8_t i = 0; i < 12; ++i) t[ROW_DIGITS + i].alt = ext(uint8_t(ALT_DIGIT_FIRST + i));
    t[ROW_DIGITS + 1].ctrl = word(ROW_DIGITS + 1, CH_NUL);  // Ctrl+2
    t[ROW_DIGITS + 5].ctrl = word(ROW_DIGITS + 5, CH_RS);   // Ctrl+6
    t[ROW_DIGITS + 10].ctrl = word(ROW_DIGITS + 10, CH_US);  // Ctrl+-
    symbols(t, ROW_BRACKETS, "[]", "{}");
    t[ROW_BRACKETS].ctrl = word(ROW_BRACKETS, CH_ESC);
    t[ROW_BRACKETS + 1].ctrl = word(ROW_BRACKETS + 1, CH_GS);
    symbols(t, ROW_SEMICOLON, ";'`", ":\"~");
    symbols(t, KEY_BACKSLASH, "\\", "|");
    t[KEY_BACKSLASH].ctrl = word(KEY_BACKSLASH, CH_FS);
    symbols(t, ROW_COMMA, ",./", "<>?");
    const uint8_t esc = scan::ESC, bs = scan::BACKSPACE, tab = scan::TAB, cr = scan::ENTER, sp = scan::SPACE;
    t[esc] = {word(esc, CH_ESC), word(esc, CH_ESC), word(esc, CH_ESC), ext(esc)};
    t[bs] = {word(bs, CH_BACKSPACE), word(bs, CH_BACKSPACE), word(bs, CH_DEL), ext(bs)};
    t[tab] = {word(tab, CH_TAB), ext(CODE_SHIFT_TAB), ext(CODE_CTRL_TAB), ext(CODE_ALT_TAB)};
    t[cr] = {word(cr, CH_CR), word(cr, CH_CR), word(cr, CH_LF), ext(cr)};
    t[sp] = {word(sp, ' '), word(sp, ' '), word(sp, ' '), word(sp, ' ')};
    t[KP_STAR] = {word(KP_STAR, '*'), word(KP_STAR, '*'), ext(CODE_CTRL_KP_STAR), 0};
    for (uint8_t i = 0; i <= scan::F10 - scan::F1; ++i)
        t[scan::F1 + i] = {ext(uint8_t(scan::F1 + i)), ext(uint8_t(CODE_F1_SHIFT + i)),
                           ext(uint8_t(CODE_F1_CTRL + i)), ext(uint8_t(CODE_F1_ALT + i))};
    // F11 and F12 have BIOS codes of their own, interleaved in pairs.
    for (uint8_t i = 0; i < 2; ++i)
        t[scan::F11 + i] = {ext(uint8_t(CODE_F11 + i)), ext(uint8_t(CODE_F11 + 2 + i)),
                            ext(uint8_t(CODE_F11 + 4 + i)), ext(uint8_t(CODE_F11 + 6 + i))};
    // Keypad: cursor keys, digits with Num Lock or Shift (the shift column).
    const char* digits = "789-456+1230.";
    for (uint8_t i = 0; i <= scan::DEL - scan::HOME; ++i) {
        const uint8_t s = uint8_t(scan::HOME + i);
        t[s] = {ext(s), word(s, uint8_t(digits[i])), ext(CTRL_KEYPAD_CODES[i]), 0};
    }
    t[scan::KP_5].normal = 0;  // without Num Lock the middle key types nothing
    t[scan::KP_MINUS].normal = t[scan::KP_MINUS].shift;
    t[scan::KP_MINUS].alt = ext(scan::KP_MINUS);
    t[scan::KP_PLUS].normal = t[scan::KP_PLUS].shift;
    t[scan::KP_PLUS].alt = ext(scan::KP_PLUS);
    return t;
}

const std::array<Translation, TABLE_SIZE>& table() {
    static const auto t = build_table();
    return t;
}


bool is_letter(uint8_t s) {
    const Translation& t = table()[s];
    const uint8_t c = uint8_t(t.normal);
    return c >= 'a' && c <= 'z';
}
bool is_keypad(uint8_t s) { return s >= scan::HOME && s <= scan::DEL; }

// The word a make code gives with the current shift state; 0 for nothing.
uint16_t translate(uint8_t s, bool extended, uint8_t host_ch) {
    const uint8_t f = peek8(BDA_SEG, BDA_KBD_FLAGS);
    const bool shift = f & (kbd_flags::LEFT_SHIFT | kbd_flags::RIGHT_SHIFT);
    const bool ctrl = f & kbd_flags::CTRL;
    const bool alt = f & kbd_flags::ALT;
    const bool left_alt = peek8(BDA_SEG, BDA_KBD_FLAGS2) & kbd_flags2::LEFT_ALT;
    if (host_ch != 0 && !ctrl && !left_alt) return word(s, host_ch);
    if (s >= TABLE_SIZE) return 0;
    const Translation& t = table()[s];
    if (extended) {
        if (s == scan::ENTER) return alt ? ext(CODE_ALT_KP_ENTER) : ctrl ? t.ctrl : t.normal;
        if (s == KP_SLASH) return alt ? ext(CODE_ALT_KP_SLASH) : ctrl ? ext(CODE_CTRL_KP_SLASH) : word(s, '/');
        if (!is_keypad(s)) return 0;
        if (alt) return ext(uint8_t(CODE_GREY_ALT_HOME + s - scan::HOME));
        return ctrl ? t.ctrl : t.normal;
    }
    if (alt) return t.alt;
    if (ctrl) return t.ctrl;
    if (is_keypad(s)) return (bool(f & kbd_flags::NUM_LOCK) != shift) ? t.shift : t.normal;
    if (is_letter(s)) return (bool(f & kbd_flags::CAPS_LOCK) != shift) ? t.shift : t.normal;
    return shift ? t.shift : t.normal;
}

// ---- shift state ----

void set_bit(uint16_t off, uint8_t bit, bool on) {
    const uint8_t v = peek8(BDA_SEG, off);
    poke8(BDA_SEG, off, on ? uint8_t(v | bit) : uint8_t(v & ~bit));
}

// Updates the shift flags for a modifier or lock key; true if s was one.
bool track_modifier(uint8_t s, bool extended, bool make) {
    switch (s) {
    case scan::LEFT_SHIFT:
        set_bit(BDA_KBD_FLAGS, kbd_flags::LEFT_SHIFT, make);
        return true;
    case scan::RIGHT_SHIFT:
        set_bit(BDA_KBD_FLAGS, kbd_flags::RIGHT_SHIFT, make);
        return true;
    case scan::CTRL:
    case scan::ALT: {
        const bool ctrl = s == scan::CTRL;
        if (extended)
            set_bit(BDA_KBD_FLAGS3, ctrl ? kbd_flags3::RIGHT_CTRL : kbd_flags3::RIGHT_ALT, make);
        else
            set_bit(BDA_KBD_FLAGS2, ctrl ? kbd_flags2::LEFT_CTRL : kbd_flags2::LEFT_ALT, make);
        const bool held = (peek8(BDA_SEG, BDA_KBD_FLAGS2) & (ctrl ? kbd_flags2::LEFT_CTRL : kbd_flags2::LEFT_ALT)) ||
                          (peek8(BDA_SEG, BDA_KBD_FLAGS3) & (ctrl ? kbd_flags3::RIGHT_CTRL : kbd_flags3::RIGHT_ALT));
        set_bit(BDA_KBD_FLAGS, ctrl ? kbd_flags::CTRL : kbd_flags::ALT, held);
        return true;
    }
    case scan::CAPS_LOCK:
    case scan::NUM_LOCK:
    case scan::SCROLL_LOCK: {
        if (extended) return false;
        const uint8_t held = s == scan::CAPS_LOCK ? kbd_flags2::CAPS_HELD
                             : s == scan::NUM_LOCK ? kbd_flags2::NUM_HELD
                                                   : kbd_flags2::SCROLL_HELD;
        const uint8_t toggle = s == scan::CAPS_LOCK ? kbd_flags::CAPS_LOCK
                               : s == scan::NUM_LOCK ? kbd_flags::NUM_LOCK
                                                     : kbd_flags::SCROLL_LOCK;
        const bool was_held = peek8(BDA_SEG, BDA_KBD_FLAGS2) & held;
        if (make && !was_held) poke8(BDA_SEG, BDA_KBD_FLAGS, uint8_t(peek8(BDA_SEG, BDA_KBD_FLAGS) ^ toggle));
        set_bit(BDA_KBD_FLAGS2, held, make);
        return true;
    }
    default:
        return false;
    }
}

// Ctrl-Break: the queue is emptied, the break flag set, int 1Bh called, and a
// 0000h key queued so that a waiting read returns.
void ctrl_break() {
    key_queue_clear();
    set_bit(BDA_BREAK_FLAG, BREAK_FLAG_SET, true);
    Regs r;
    intr(INT_CTRL_BREAK, r);
    key_queue_push(0, 0);
}

// ---- the BIOS int 09h handler ----

void bios_int09(Regs&) {
    const uint8_t b = inb(KBD_DATA);
    const uint8_t host_ch = g_kbd.latch_ch;
    if (g_kbd.pause_bytes_to_skip > 0) {
        --g_kbd.pause_bytes_to_skip;
        return;
    }
    if (b == SCAN_PREFIX_E0) {
        set_bit(BDA_KBD_FLAGS3, kbd_flags3::LAST_WAS_E0, true);
        return;
    }
    if (b == SCAN_PREFIX_E1) {
        constexpr int PAUSE_HALF_BYTES = 2;  // E1 1D 45, then E1 9D C5
        g_kbd.pause_bytes_to_skip = PAUSE_HALF_BYTES;
        return;
    }
    const bool extended = peek8(BDA_SEG, BDA_KBD_FLAGS3) & kbd_flags3::LAST_WAS_E0;
    set_bit(BDA_KBD_FLAGS3, kbd_flags3::LAST_WAS_E0, false);
    const bool make = !(b & SCAN_BREAK_BIT);
    const uint8_t s = b & SCAN_CODE_MASK;
    // E0 2A / E0 36: the fake shifts some keyboards wrap around grey keys.
    if (extended && (s == scan::LEFT_SHIFT || s == scan::RIGHT_SHIFT)) return;
    if (track_modifier(s, extended, make)) return;
    if (s == scan::INS && make && !(peek8(BDA_SEG, BDA_KBD_FLAGS2) & kbd_flags2::INSERT_HELD))
        poke8(BDA_SEG, BDA_KBD_FLAGS, uint8_t(peek8(BDA_SEG, BDA_KBD_FLAGS) ^ kbd_flags::INSERT));
    if (s == scan::INS) set_bit(BDA_KBD_FLAGS2, kbd_flags2::INSERT_HELD, make);
    if (!make) return;
    if (extended && s == scan::SCROLL_LOCK) {
        if (peek8(BDA_SEG, BDA_KBD_FLAGS) & kbd_flags::CTRL) ctrl_break();
        return;
    }
    const uint16_t w = translate(s, extended, host_ch);
    if (w != 0) key_queue_push(uint8_t(w), uint8_t(w >> 8));
}

// The run-time's own Ctrl-Break handler, in place until a program installs
// a guard: like the DOS break check, it ends the program.
void default_int1b(Regs&) {
    std::fflush(stdout);
    std::fputs("^C\n", stderr);
    std::exit(0);
}

// ---- int 16h ----

// Stops a program that waits for a key that can never come.
void stop_if_input_exhausted() {
    const int64_t since = host().input_exhausted_since_ns();
    if (since < 0 || host().now_ns() - since < host().idle_limit_ns()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "no more input: the program still waits for a key after %lld s of machine time\n",
                 static_cast<long long>(host().idle_limit_ns() / NS_PER_S));
    std::exit(EXIT_NO_MORE_INPUT);
}

int64_t read_deadline() {
    const int64_t since = host().input_exhausted_since_ns();
    if (since >= 0) return since + host().idle_limit_ns();
    return host().now_ns() + READ_SLICE_NS;
}

void bios_int16(Regs& r) {
    const uint8_t fn = r.ah();
    // Waiting for or asking for keys needs the window's keyboard.
    if (fn == KB_READ || fn == KB_EXT_READ || fn == KB_CHECK || fn == KB_EXT_CHECK) ensure_window();
    if (fn == KB_READ || fn == KB_EXT_READ) {
        uint16_t key = 0;
        while (!key_queue_pop(key)) {
            stop_if_input_exhausted();
            wait_for_event(read_deadline());
        }
        r.ax = key;
    } else if (fn == KB_CHECK || fn == KB_EXT_CHECK) {
        poll(KEY_CHECK_COST_NS);
        uint16_t key = 0;
        if (key_queue_peek(key)) {
            r.ax = key;
            r.flags = uint16_t(r.flags & ~FLAG_ZERO);
        } else {
            stop_if_input_exhausted();
            r.flags = uint16_t(r.flags | FLAG_ZERO);
        }
    } else if (fn == KB_SHIFT || fn == KB_EXT_SHIFT) {
        r.set_al(peek8(BDA_SEG, BDA_KBD_FLAGS));
    } else if (fn == KB_STORE) {
        r.set_al(key_queue_push(r.cl(), r.ch()) ? 0 : 1);
    }
}

// ---- host events ----

// Latches one byte and raises the keyboard interrupt for it.
void send_byte(uint8_t b, uint8_t ch) {
    g_kbd.latch = b;
    g_kbd.latch_ch = ch;
    g_kbd.output_full = true;
    Regs r;
    intr(INT_KEYBOARD_IRQ, r);
}

void on_key(const HostEvent& ev) {
    if (ev.extended) send_byte(SCAN_PREFIX_E0, 0);
    const uint8_t code = ev.scancode & SCAN_CODE_MASK;
    send_byte(ev.pressed ? code : uint8_t(code | SCAN_BREAK_BIT), ev.pressed ? ev.ch : 0);
}

void on_text(const HostEvent& ev) { key_queue_push(ev.ch, 0); }

void on_break(const HostEvent&) { ctrl_break(); }

uint8_t port_read(uint16_t port) {
    if (port == KBD_DATA) {
        g_kbd.output_full = false;
        return g_kbd.latch;
    }
    return uint8_t(KBD_STATUS_SYSTEM | KBD_STATUS_UNLOCKED | (g_kbd.output_full ? KBD_STATUS_OUTPUT_FULL : 0));
}

}  // namespace

int key_queue_count() {
    const int span = int(buf_end()) - int(buf_start());
    if (span <= 0) return 0;
    const int d = int(peek16(BDA_SEG, BDA_KBD_TAIL)) - int(peek16(BDA_SEG, BDA_KBD_HEAD));
    return ((d + span) % span) / 2;
}

bool key_queue_push(uint8_t ch, uint8_t scan_code) {
    const uint16_t tail = peek16(BDA_SEG, BDA_KBD_TAIL);
    const uint16_t next = next_slot(tail);
    if (next == peek16(BDA_SEG, BDA_KBD_HEAD)) return false;  // full: the key is lost
    poke16(BDA_SEG, tail, word(scan_code, ch));
    poke16(BDA_SEG, BDA_KBD_TAIL, next);
    return true;
}

void keyboard_install() {
    g_kbd = Controller{};
    poke16(BDA_SEG, BDA_KBD_BUF_START_PTR, BDA_KBD_BUFFER);
    poke16(BDA_SEG, BDA_KBD_BUF_END_PTR, BDA_KBD_BUFFER_END);
    key_queue_clear();
    attach_ports(KBD_DATA, KBD_DATA, port_read, nullptr);
    attach_ports(KBD_STATUS, KBD_STATUS, port_read, nullptr);
    set_vector(INT_KEYBOARD_IRQ, register_handler(bios_int09));
    set_vector(INT_KEYBOARD, register_handler(bios_int16));
    set_vector(INT_CTRL_BREAK, register_handler(default_int1b));
    set_event_sink(HostEvent::Type::Key, on_key);
    set_event_sink(HostEvent::Type::Text, on_text);
    set_event_sink(HostEvent::Type::Break, on_break);
}

namespace inspect {
std::vector<uint16_t> key_queue() {
    std::vector<uint16_t> keys;
    const uint16_t tail = peek16(BDA_SEG, BDA_KBD_TAIL);
    for (uint16_t p = peek16(BDA_SEG, BDA_KBD_HEAD); p != tail; p = next_slot(p)) {
        keys.push_back(peek16(BDA_SEG, p));
        if (keys.size() > KEY_QUEUE_CAPACITY) break;  // a program scribbled over head/tail
    }
    return keys;
}
}  // namespace inspect

}  // namespace pc
