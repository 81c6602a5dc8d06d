// Helpers shared by the sources of X_Bitmap (not part of its interface).
#pragma once
#include <cstddef>
#include <cstdint>

#include "X_Bitmap.h"

namespace xbm {

constexpr size_t HEADER_BYTES = 2;  // width byte, height byte
constexpr int PLANES = 4;
constexpr uint8_t TRANSPARENT = 0;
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

}  // namespace xbm
