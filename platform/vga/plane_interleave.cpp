// The interleave kernel of planar draws (see plane_interleave.h).
//
// Invariants: a row of n bytes takes steps of s lane bytes (16, 8 or 4,
// the widest that fits in n div 4, the bytes lane 3 holds): at 0, s, 2s,
// ... and a last one that ends at lane byte n div 4, overlapping the one
// before when s does not divide it (it stores the same bytes again, which
// are counted once). So no load reaches past a lane's bytes; the last
// n mod 4 bytes go one by one, so no store reaches past the row.
// The AVX2 build first streams opaque rows whose lane rows follow on one
// another, in whole 32-byte steps of each lane (so no load passes its end)
// stored in pieces that each fall inside one row; the row a step ends in
// is then drawn whole by the row kernel.
#include "platform/vga/plane_interleave.h"

#include <algorithm>
#include <cstring>

// The AVX2 build needs GCC's target pragma (clang has no such pragma).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define PLANOR_HAS_AVX2_BUILD 1
#else
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#define PLANOR_HAS_AVX2_BUILD 0
#endif

#define PLANOR_KERNEL [[gnu::always_inline]] inline

namespace pc {

namespace {

constexpr uint32_t LANES = INTERLEAVE_LANES;

// The four lanes of one row.
struct Lanes {
    const uint8_t *a, *b, *c, *d;
};

#define PLANOR_INTERLEAVE_AVX2 0
namespace baseline {
#include "platform/vga/plane_interleave_rows.inc"
}  // namespace baseline

#if PLANOR_HAS_AVX2_BUILD
#pragma GCC push_options
#pragma GCC target("avx2")
#undef PLANOR_INTERLEAVE_AVX2
#define PLANOR_INTERLEAVE_AVX2 1  // the target pragma does not define __AVX2__ in C++
namespace avx2 {
#include "platform/vga/plane_interleave_rows.inc"
}  // namespace avx2
#pragma GCC pop_options

bool g_avx2 = cpu_has_avx2();
#endif

}  // namespace

// May run from a static initialiser, before the runtime's own feature
// probe: hence the explicit init.
bool cpu_has_avx2() {
#if defined(__x86_64__)
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
#else
    return false;
#endif
}

bool cpu_has_avx512bw() {
#if defined(__x86_64__)
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512f") != 0;
    }();
    return yes;
#else
    return false;
#endif
}

namespace {
KernelWidth g_kernel_limit = KernelWidth::avx512;
}  // namespace

KernelWidth kernel_width() {
    const KernelWidth cpu = cpu_has_avx512bw() ? KernelWidth::avx512
                            : cpu_has_avx2()   ? KernelWidth::avx2
                                               : KernelWidth::baseline;
    return std::min(cpu, g_kernel_limit);
}

void limit_kernel_width(KernelWidth widest) { g_kernel_limit = widest; }

void interleave_allow_avx2(bool on) {
#if PLANOR_HAS_AVX2_BUILD
    g_avx2 = on && cpu_has_avx2();
#else
    (void)on;
#endif
}

template <bool SkipZero>
uint64_t interleave_rows(const InterleaveJob& job) {
#if PLANOR_HAS_AVX2_BUILD
    if (g_avx2) return SkipZero ? avx2::masked_rows(job) : avx2::opaque_rows(job);
#endif
    return SkipZero ? baseline::masked_rows(job) : baseline::opaque_rows(job);
}
template uint64_t interleave_rows<false>(const InterleaveJob&);
template uint64_t interleave_rows<true>(const InterleaveJob&);

}  // namespace pc
