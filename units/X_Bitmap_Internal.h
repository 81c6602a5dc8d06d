// Helpers shared by the sources of X_Bitmap (not part of its interface).
#pragma once
#include <cstddef>
#include <cstdint>

#include "X_Bitmap.h"
#include "platform/vga.h"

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
// the plane), skipping 0 bytes when Masked. With the card in its plain
// write mode this is the map-mask merge of vga_write done per byte without
// re-reading the register state; otherwise it goes through vga_write.
template <bool Masked>
inline void write_run(uint16_t offset, const uint8_t* src, int count) {
    pc::VgaState& v = pc::vga();
    if (!v.write_fast) {
        for (int i = 0; i < count; ++i)
            if (!Masked || src[i] != TRANSPARENT) pc::vga_write(uint16_t(offset + i), src[i]);
        return;
    }
    const uint32_t planes = v.write_planes;
    const uint32_t keep = ~planes;
    uint32_t* mem = v.mem.data();
    for (int i = 0; i < count; ++i) {
        const uint8_t b = src[i];
        if (Masked && b == TRANSPARENT) continue;
        uint32_t& w = mem[uint16_t(offset + i)];
        w = (w & keep) | (b * BYTE_IN_EVERY_PLANE & planes);
    }
}

// A run of one value (the zeros of a transparent IBM run), likewise.
inline void fill_run(uint16_t offset, uint8_t value, int count) {
    pc::VgaState& v = pc::vga();
    if (!v.write_fast) {
        for (int i = 0; i < count; ++i) pc::vga_write(uint16_t(offset + i), value);
        return;
    }
    const uint32_t planes = v.write_planes;
    const uint32_t put = value * BYTE_IN_EVERY_PLANE & planes;
    uint32_t* mem = v.mem.data();
    for (int i = 0; i < count; ++i) {
        uint32_t& w = mem[uint16_t(offset + i)];
        w = (w & ~planes) | put;
    }
}

}  // namespace xbm
