// Real-mode memory of the emulated PC: 1 MB of conventional memory addressed
// by segment:offset. It holds the interrupt vector table (0000:0000), the BIOS
// data area (0040:0000), the BIOS font tables in emulated ROM and the small
// blocks that drivers are handed by far address. Ordinary program data lives
// on the C++ heap, not here.
#pragma once
#include <cstdint>
#include <cstring>

namespace pc {

constexpr uint32_t REAL_MEMORY_BYTES = 1u << 20;

struct FarPtr {
    uint16_t seg = 0;
    uint16_t off = 0;
    bool is_null() const { return seg == 0 && off == 0; }
    bool operator==(const FarPtr&) const = default;
};

// Linear address of seg:off, wrapped to 1 MB (no A20 line).
inline uint32_t linear(uint16_t seg, uint16_t off) {
    return ((uint32_t(seg) << 4) + off) & (REAL_MEMORY_BYTES - 1);
}
inline uint32_t linear(FarPtr p) { return linear(p.seg, p.off); }

// The whole 1 MB; index with linear().
uint8_t* real_memory();

inline uint8_t peek8(uint16_t seg, uint16_t off) { return real_memory()[linear(seg, off)]; }
inline uint16_t peek16(uint16_t seg, uint16_t off) {
    return uint16_t(peek8(seg, off) | (peek8(seg, uint16_t(off + 1)) << 8));
}
inline void poke8(uint16_t seg, uint16_t off, uint8_t v) { real_memory()[linear(seg, off)] = v; }
inline void poke16(uint16_t seg, uint16_t off, uint16_t v) {
    poke8(seg, off, uint8_t(v));
    poke8(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

// BIOS data area fields the system uses.
constexpr uint16_t BDA_SEG = 0x0040;
constexpr uint16_t BDA_EQUIPMENT = 0x0010;   // word, int 11h answer
constexpr uint16_t BDA_VIDEO_MODE = 0x0049;  // byte
constexpr uint16_t BDA_COLUMNS = 0x004A;     // word
constexpr uint16_t BDA_CRTC_PORT = 0x0063;   // word
constexpr uint16_t BDA_ROWS_MINUS_1 = 0x0084;
constexpr uint16_t BDA_CHAR_HEIGHT = 0x0085;

// Text-mode character buffer (character, attribute pairs).
constexpr uint16_t TEXT_SEG = 0xB800;

// Emulated ROM area where the video BIOS keeps its font tables.
constexpr uint16_t FONT_ROM_SEG = 0xC000;

}  // namespace pc
