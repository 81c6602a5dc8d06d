// CP437 names to UTF-8 and back: the upper half of CP437 by its Unicode
// code points; the lower half is ASCII in both.
#include "platform/dos/name_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pc {

namespace {

constexpr uint8_t FIRST_HIGH = 0x80;  // first CP437 byte outside ASCII

// Unicode code points of CP437 0x80-0xFF.
constexpr std::array<char32_t, 128> CP437_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// UTF-8 encoding limits.
constexpr char32_t MAX_1BYTE = 0x7F, MAX_2BYTE = 0x7FF, MAX_3BYTE = 0xFFFF;

void append_utf8(std::string& out, char32_t c) {
    if (c <= MAX_1BYTE) {
        out += char(c);
    } else if (c <= MAX_2BYTE) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at s[i]; false on a malformed sequence.
bool next_utf8(const std::string& s, size_t& i, char32_t& c) {
    const auto b0 = uint8_t(s[i]);
    int extra = 0;
    if (b0 < 0x80) {
        c = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        c = b0 & 0x1F, extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        c = b0 & 0x0F, extra = 2;
    } else {
        return false;  // four-byte forms hold nothing CP437 has
    }
    if (i + size_t(extra) >= s.size() && extra) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    const bool overlong = (extra == 1 && c <= MAX_1BYTE) || (extra == 2 && c <= MAX_2BYTE);
    if (overlong || c > MAX_3BYTE) return false;
    i += size_t(extra) + 1;
    return true;
}

}  // namespace

std::string dos_name_to_host(const std::string& cp437) {
    std::string out;
    for (char c : cp437) {
        const auto b = uint8_t(c);
        if (b < FIRST_HIGH) {
            out += c;
        } else {
            append_utf8(out, CP437_HIGH[b - FIRST_HIGH]);
        }
    }
    return out;
}

bool host_name_to_dos(const std::string& utf8, std::string& cp437) {
    cp437.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        if (!next_utf8(utf8, i, c)) return false;
        if (c < FIRST_HIGH) {
            cp437 += char(c);
            continue;
        }
        const auto it = std::find(CP437_HIGH.begin(), CP437_HIGH.end(), c);
        if (it == CP437_HIGH.end()) return false;
        cp437 += char(FIRST_HIGH + (it - CP437_HIGH.begin()));
    }
    return true;
}

}  // namespace pc
