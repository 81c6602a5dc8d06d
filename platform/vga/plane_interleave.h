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

// Rows of a planar draw to interleave: for r = 0..rows-1 and j = 0..n-1,
// out[r * out_stride + j] := lane[j mod 4][r * src_stride + j div 4]. Lane
// m holds ceil((n - m) / 4) bytes on each row.
struct InterleaveJob {
    uint8_t* out;
    size_t out_stride;
    const uint8_t* lane[INTERLEAVE_LANES];
    size_t src_stride;
    uint32_t n, rows;
};

// Does the job; with SkipZero a 0 source byte leaves its output byte as it
// was. Rows go in order (a row that overlaps the one before overwrites it);
// nothing is read past a lane's bytes nor written past a row's n bytes.
// Returns the bytes written.
template <bool SkipZero>
uint64_t interleave_rows(const InterleaveJob& job);

// Whether the processor runs AVX2 code (the wide forms of the card's kernels).
bool cpu_has_avx2();
// Whether it runs AVX-512 code with byte masks (the widest forms).
bool cpu_has_avx512bw();

// The widest vector forms the translated-sprite kernels (span stores, block
// compares) and the window's picture scaling take: what the CPU has, unless tests hold them narrower to run
// every form.
enum class KernelWidth { baseline, avx2, avx512 };
KernelWidth kernel_width();
void limit_kernel_width(KernelWidth widest);

// Lets the kernel take its AVX2 form where the CPU has one (the default),
// or keeps it to the baseline form (tests run both).
void interleave_allow_avx2(bool on);

}  // namespace pc
