// The emulated keyboard: the controller's data and status ports, the BIOS
// keyboard interrupt 09h with its key queue, the keyboard services of int 16h
// and the way Ctrl-Break reaches int 1Bh.
//
// Path of a key: the host's Key event becomes PC set-1 scan bytes (E0h first
// for the grey keys, bit 7 set on release). Each byte is latched into port
// 60h and int 09h is raised once per byte, so a program that hooked 09h reads
// every byte from port 60h and chains to the BIOS handler, which reads the
// same byte again, keeps the shift state at 0040:0017 and queues the
// character and scan code pair in the 16-word queue at 0040:001E.
//
// Invariants: head and tail (0040:001A / 001C) always point at a word inside
// the queue's buffer; the queue is empty when they are equal and full when
// one more entry would make them equal, so it holds at most 15 keys, as on
// the machine it models. Extended keys (function, cursor and grey keys) are
// queued as character 0 with their scan code.
//
// What this keyboard leaves out: typematic repeat (a host that repeats
// key-down events gets repeated keys), the Pause halt (its E1h sequence is
// read and ignored) and Ctrl+Alt+Del. Host input is not delivered while an
// interrupt handler runs, so a handler must not wait for a key (int 16h
// AH=00h); checking (AH=01h) is fine.
//
// Ctrl-Break: the BIOS handler sees E0h 46h with Ctrl held (Ctrl+Pause), or
// the host sends HostEvent::Break (a terminal's Ctrl+C, see break_signal.h);
// either empties the queue, sets the break flag, calls int 1Bh and queues
// 0000h. Until a program hooks int 1Bh, the run-time's handler there ends the
// program with "^C" and exit code 0, like the DOS break check.
#pragma once
#include <cstdint>

namespace pc {

// Keyboard controller ports.
constexpr uint16_t KBD_DATA = 0x60;    // scan code latch (read)
constexpr uint16_t KBD_STATUS = 0x64;  // status (read); commands are ignored
constexpr uint8_t KBD_STATUS_OUTPUT_FULL = 0x01;
constexpr uint8_t KBD_STATUS_SYSTEM = 0x04;
constexpr uint8_t KBD_STATUS_UNLOCKED = 0x10;

// Scan-code bytes with a meaning of their own.
constexpr uint8_t SCAN_PREFIX_E0 = 0xE0;  // the next byte is a grey/extended key
constexpr uint8_t SCAN_PREFIX_E1 = 0xE1;  // Pause sequence
constexpr uint8_t SCAN_BREAK_BIT = 0x80;  // set in the byte sent on release
constexpr uint8_t SCAN_CODE_MASK = 0x7F;

// Set-1 scan codes the BIOS and the input script name.
namespace scan {
constexpr uint8_t ESC = 0x01;
constexpr uint8_t BACKSPACE = 0x0E;
constexpr uint8_t TAB = 0x0F;
constexpr uint8_t ENTER = 0x1C;
constexpr uint8_t CTRL = 0x1D;        // right Ctrl with E0
constexpr uint8_t LEFT_SHIFT = 0x2A;  // with E0: a fake shift of the grey keys
constexpr uint8_t RIGHT_SHIFT = 0x36;
constexpr uint8_t ALT = 0x38;  // right Alt (AltGr) with E0
constexpr uint8_t SPACE = 0x39;
constexpr uint8_t CAPS_LOCK = 0x3A;
constexpr uint8_t F1 = 0x3B;
constexpr uint8_t F10 = 0x44;
constexpr uint8_t NUM_LOCK = 0x45;
constexpr uint8_t SCROLL_LOCK = 0x46;  // with E0: Break (Ctrl+Pause)
constexpr uint8_t HOME = 0x47;
constexpr uint8_t UP = 0x48;
constexpr uint8_t PGUP = 0x49;
constexpr uint8_t KP_MINUS = 0x4A;
constexpr uint8_t LEFT = 0x4B;
constexpr uint8_t KP_5 = 0x4C;
constexpr uint8_t RIGHT = 0x4D;
constexpr uint8_t KP_PLUS = 0x4E;
constexpr uint8_t END = 0x4F;
constexpr uint8_t DOWN = 0x50;
constexpr uint8_t PGDN = 0x51;
constexpr uint8_t INS = 0x52;
constexpr uint8_t DEL = 0x53;
constexpr uint8_t F11 = 0x57;
constexpr uint8_t F12 = 0x58;
}  // namespace scan

// BIOS data area fields of the keyboard (offsets in segment 0040h).
constexpr uint16_t BDA_KBD_FLAGS = 0x0017;   // shift state, as int 16h AH=02h
constexpr uint16_t BDA_KBD_FLAGS2 = 0x0018;  // left Ctrl/Alt held, locks held
constexpr uint16_t BDA_KBD_HEAD = 0x001A;
constexpr uint16_t BDA_KBD_TAIL = 0x001C;
constexpr uint16_t BDA_KBD_BUFFER = 0x001E;  // 16 words
constexpr uint16_t BDA_KBD_BUFFER_END = 0x003E;
constexpr uint16_t BDA_BREAK_FLAG = 0x0071;  // bit 7: Ctrl-Break was pressed
constexpr uint16_t BDA_KBD_BUF_START_PTR = 0x0080;
constexpr uint16_t BDA_KBD_BUF_END_PTR = 0x0082;
constexpr uint16_t BDA_KBD_FLAGS3 = 0x0096;  // E0 seen, right Ctrl/Alt held

// Bits of BDA_KBD_FLAGS.
namespace kbd_flags {
constexpr uint8_t RIGHT_SHIFT = 0x01;
constexpr uint8_t LEFT_SHIFT = 0x02;
constexpr uint8_t CTRL = 0x04;
constexpr uint8_t ALT = 0x08;
constexpr uint8_t SCROLL_LOCK = 0x10;
constexpr uint8_t NUM_LOCK = 0x20;
constexpr uint8_t CAPS_LOCK = 0x40;
constexpr uint8_t INSERT = 0x80;
}  // namespace kbd_flags
// Bits of BDA_KBD_FLAGS2 (keys held down).
namespace kbd_flags2 {
constexpr uint8_t LEFT_CTRL = 0x01;
constexpr uint8_t LEFT_ALT = 0x02;
constexpr uint8_t SCROLL_HELD = 0x10;
constexpr uint8_t NUM_HELD = 0x20;
constexpr uint8_t CAPS_HELD = 0x40;
constexpr uint8_t INSERT_HELD = 0x80;
}  // namespace kbd_flags2
// Bits of BDA_KBD_FLAGS3.
namespace kbd_flags3 {
constexpr uint8_t LAST_WAS_E1 = 0x01;
constexpr uint8_t LAST_WAS_E0 = 0x02;
constexpr uint8_t RIGHT_CTRL = 0x04;
constexpr uint8_t RIGHT_ALT = 0x08;
}  // namespace kbd_flags3
constexpr uint8_t BREAK_FLAG_SET = 0x80;

// Interrupts of the keyboard.
constexpr uint8_t INT_KEYBOARD_IRQ = 0x09;
constexpr uint8_t INT_KEYBOARD = 0x16;
constexpr uint8_t INT_CTRL_BREAK = 0x1B;

// int 16h functions (in AH).
constexpr uint8_t KB_READ = 0x00;      // wait for a key; AL char, AH scan
constexpr uint8_t KB_CHECK = 0x01;     // ZF set when no key waits; else AX = next key
constexpr uint8_t KB_SHIFT = 0x02;     // AL = shift flags
constexpr uint8_t KB_STORE = 0x05;     // queue CX; AL = 0 stored, 1 queue full
constexpr uint8_t KB_EXT_READ = 0x10;  // as 00h/01h/02h on this keyboard
constexpr uint8_t KB_EXT_CHECK = 0x11;
constexpr uint8_t KB_EXT_SHIFT = 0x12;
constexpr uint16_t FLAG_ZERO = 0x0040;  // ZF in the flags word

// Machine time one int 16h key check costs (it is a poll point).
constexpr int64_t KEY_CHECK_COST_NS = 20'000;

// Keys the queue holds when full.
constexpr int KEY_QUEUE_CAPACITY = 15;

// Number of keys waiting in the BIOS queue.
int key_queue_count();

// Adds a character/scan pair at the tail; false when the queue is full.
bool key_queue_push(uint8_t ch, uint8_t scan_code);

}  // namespace pc
