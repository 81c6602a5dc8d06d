// Console output and line input of the run-time layer.
//
// Strings inside the machine are CP437 bytes; at the terminal they are UTF-8.
// Output goes to standard output and, while the video mode is a text mode,
// also into the text screen at B800h through a teletype-like cursor kept in
// the BIOS data area (0040:0050 column, 0040:0051 row of page 0), so a window
// in text mode shows what the program wrote.
//
// Line input reads standard input until the machine's window is open (see
// window_open() in platform/runtime.h), the window's keyboard (BIOS int 16h)
// afterwards: `echo 8 | modeshow` answers a prompt that comes before the
// first mode set. Headless with an input script, such a prompt reads
// standard input while it has lines and the script's keys after that (a
// terminal on standard input is not read then), so a script can answer
// every prompt. A terminal's Ctrl+C at a prompt on standard input reaches
// int 1Bh at once, as the break key does in the window.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace pc {

// The character CP437 byte c shows (0x01-0x1F and 0x7F as their glyphs).
char32_t cp437_to_unicode(uint8_t c);
// The CP437 byte for code point u; false if CP437 has no such character.
// Code points below 80h map to themselves.
bool unicode_to_cp437(char32_t u, uint8_t& c);

// Whole strings. CP437 control bytes that a terminal understands (BEL, BS,
// TAB, LF, CR) pass through as controls, the others become their glyphs.
std::string cp437_to_utf8(std::string_view cp437);
// Characters CP437 lacks (and malformed UTF-8) become `replacement`.
std::string utf8_to_cp437(std::string_view utf8, uint8_t replacement = '?');
// Decodes one UTF-8 sequence at s[i..], advancing i; U+FFFD if malformed.
char32_t utf8_next(std::string_view s, size_t& i);

// Writes CP437 text to the console (and the text screen in a text mode).
void console_write(std::string_view cp437);
void console_write_line(std::string_view cp437 = {});

// Reads one line (at most MAX_LINE characters, CP437, without the line end).
// Returns false at the end of input (standard input closed, a script played
// out, a Ctrl-Break, or no keyboard service), so a caller can stop asking.
constexpr size_t MAX_LINE = 255;
bool console_read_line(std::string& line);

// Where the terminal side reads and writes (tests redirect them; the
// defaults are std::cin and std::cout).
void console_set_streams(std::istream* in, std::ostream* out);

// Teletype output of one CP437 byte into the text screen at the BIOS cursor
// (CR, LF, BS, BEL and TAB act; the screen scrolls at the bottom).
void text_screen_teletype(uint8_t c);

}  // namespace pc
