// Helpers shared by the sources of X_Bitmap (not part of its interface).
#pragma once
#include <cstddef>
#include <cstdint>

#include "X_Bitmap.h"
#include "platform/vga/vga.h"

namespace xbm {

constexpr size_t HEADER_BYTES = 2;  // width byte, height byte
constexpr int PLANES = 4;
constexpr uint8_t TRANSPARENT = 0;
// Multiplying a byte by this copies it into each plane's byte of a word.
constexpr uint32_t BYTE_IN_EVERY_PLANE = 0x01010101u;
constexpr size_t PCX_HEADER_BYTES = 128;
constexpr size_t PCX_HEADER_AND_PALETTE = PCX_HEADER_BYTES + PALETTE_BYTES;

// The two header bytes of a PBM (W4, H), a BM (W, H) or an IBM (width, H);
// a block too short to hold them reads as the empty bitmap.
struct PbmHeader {
    uint8_t w4 = 0;
    uint8_t h = 0;
};
PbmHeader pbm_header(BitmapBlock b);
// Whether the block holds every byte the PBM header promises.
bool pbm_complete(BitmapBlock b);
// Selects the sequencer's map mask register, so plane masks go to SC_DATA.
void select_map_mask();

// Writes a run of bytes from src to consecutive video offsets (wrapping in
// the plane), skipping 0 bytes when Masked.
template <bool Masked>
inline void write_run(uint16_t offset, const uint8_t* src, int count) {
    static_assert(TRANSPARENT == 0, "the card's transparent copy skips 0 bytes");
    pc::vga_write_run<Masked>(offset, src, uint32_t(count));
}

// A run of one value (the zeros of a transparent IBM run), likewise.
inline void fill_run(uint16_t offset, uint8_t value, int count) {
    pc::vga_fill(offset, value, uint32_t(count));
}

}  // namespace xbm
