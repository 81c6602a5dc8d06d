// SoftFilter: the softening filter's weights, kernel and application.
//
// weight(r) = SoftBase^r * SoftScale. The normaliser SoftNorm is the sum of
// the truncated weights over the 21 x 21 window, divided by 256; the kernel
// holds trunc(weight / SoftNorm * 65) for offsets -10..10. Weights and
// kernel values beyond the signed 32-bit range saturate at its largest
// value; values that fit are computed as they stand.
//
// Application: each pixel becomes the nearest palette colour to the kernel
// sum of its neighbours' components, each term (component * kernel) shr 6
// in 32 bits, the sums in 16 bits, the result shr 8; neighbours outside the
// working area take the centre's colour.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "X_Const.h"

constexpr int SOFT_MAX_RADIUS = 10;
constexpr int SOFT_SIDE = 2 * SOFT_MAX_RADIUS + 1;
constexpr double SOFT_START_BASE = 0.3;
constexpr double SOFT_START_SCALE = 50.0;

inline double SoftBase = SOFT_START_BASE;
inline double SoftScale = SOFT_START_SCALE;
inline double SoftNorm = 1.0;
inline int SoftRadius = SOFT_MAX_RADIUS;
inline std::array<LongInt, SOFT_SIDE * SOFT_SIDE> SoftKernel{};

// SoftBase^r * SoftScale.
double SoftWeight(double r);
// Value of trunc(v) as a signed 32-bit number, saturated at both ends.
LongInt SoftTrunc(double v);
// Recomputes SoftNorm from SoftBase and SoftScale.
void ComputeSoftNorm();
// Largest distance 0..10 whose kernel weight is positive; 10 if none is.
int ComputeSoftRadius();
// Fills SoftKernel from the current parameters and SoftNorm.
void ComputeSoftKernel();
// Kernel weight at offset (dx, dy), each in -10..10.
inline LongInt SoftKernelAt(int dx, int dy) {
    return SoftKernel[size_t((dy + SOFT_MAX_RADIUS) * SOFT_SIDE + dx + SOFT_MAX_RADIUS)];
}
// The base after one "+" or "-" step; unchanged at the bounds.
double SoftStepUp(double base);
double SoftStepDown(double base);
// The scale that goes with a base after a step.
double SoftScaleFor(double base);

// Softens the working area of EdBitmap with SoftRadius and SoftKernel,
// building the result in WorkA and copying it back. progress(x) is called
// before each column x.
void SoftApply(const std::function<void(int x)>& progress);
