// Helpers shared by the sources of X_Bitmap (not part of its interface).
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
// Whether a[0..n) and b[0..n) hold the same bytes; fastest when a and b
// lie at the same offset within a cache line.
bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n);

// A copy of a block at the block's own offset within a cache line, so that
// comparing the two takes aligned loads on both sides (unaligned ones cost
// up to twice as much).
class BlockCopy {
public:
    void assign(BitmapBlock b) {
        store_.resize(b.size() + 2 * LINE);
        const size_t line_start = (LINE - uintptr_t(store_.data()) % LINE) % LINE;
        offset_ = line_start + uintptr_t(b.data()) % LINE;
        std::copy(b.begin(), b.end(), store_.begin() + std::ptrdiff_t(offset_));
        size_ = b.size();
    }
    bool same_as(BitmapBlock b) const { return b.size() == size_ && same_bytes(b.data(), store_.data() + offset_, size_); }
    size_t size() const { return size_; }

private:
    static constexpr size_t LINE = 64;
    std::vector<uint8_t> store_;
    size_t offset_ = 0, size_ = 0;
};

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

// The host forms of the last few blocks drawn (a compiled sprite's
// translation, a run-length sprite's decoded planes), each kept beside a
// copy of the block it was made from: a game draws a handful of sprites in
// turn, frame after frame, and comparing a block's bytes costs a small part
// of making its form again. A caller may change its block between draws;
// then the bytes differ and the form is made again. Bounded: Slots entries,
// the one used longest ago is replaced.
template <typename Form, size_t Slots>
class BlockCache {
public:
    // The form of block; make(block, form) fills every part of a form
    // (which may hold another block's form before).
    template <typename Make>
    Form& find(BitmapBlock block, Make make) {
        Slot* victim = &slots_[0];
        for (Slot& s : slots_) {
            if (s.used != 0 && s.where == block.data() && s.bytes.size() == block.size()) {
                victim = &s;
                if (s.bytes.same_as(block)) {
                    s.used = ++clock_;
                    return s.form;
                }
                break;  // this block, rewritten: its slot is made again
            }
            if (s.used < victim->used) victim = &s;
        }
        victim->where = block.data();
        victim->bytes.assign(block);
        victim->used = ++clock_;
        make(block, victim->form);
        return victim->form;
    }

private:
    struct Slot {
        const uint8_t* where = nullptr;  // the block's address when it was copied
        BlockCopy bytes;
        uint64_t used = 0;
        Form form;
    };
    std::array<Slot, Slots> slots_{};
    uint64_t clock_ = 0;
};

}  // namespace xbm
