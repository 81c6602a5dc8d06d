// The interleave kernel of planar draws. Video memory keeps plane k of
// offset o at byte 4 * o + k, so when four plane passes start in four
// consecutive plane bytes (one each) and end in four consecutive ones, a
// row of theirs is one contiguous byte range: the 4-way byte interleave of
// their source rows.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

constexpr int INTERLEAVE_LANES = 4;

// For r = 0..rows-1 and j = 0..n-1: out[r * out_stride + j] :=
// lanes[j mod 4][from + r * src_stride + j div 4]; with SkipZero a 0
// source byte leaves its output byte as it was. Rows go in order (a row
// that overlaps the one before overwrites it). Lane m holds ceil((n - m) /
// 4) bytes on each row; nothing is read past them nor written past a row's
// n bytes. Returns the bytes written.
template <bool SkipZero>
uint64_t interleave_rows(uint8_t* out, size_t out_stride, const uint8_t* const (&lanes)[INTERLEAVE_LANES],
                         size_t from, size_t src_stride, uint32_t n, uint32_t rows);

// Lets the kernel take its AVX2 form where the CPU has one (the default),
// or keeps it to the baseline form (tests run both).
void interleave_allow_avx2(bool on);

}  // namespace pc
