// SoftFilter: the kernel radius at the start values and after steps, the
// parameter steps, the normaliser from truncated weights, saturation of
// weights beyond 32 bits, and the lighter result on a uniform area.
#include "SoftFilter.h"

#include <cmath>
#include <limits>

#include "ColourMatch.h"
#include "PalFile.h"
#include "editor_fixture.h"

namespace {

void set_params(double base, double scale) {
    SoftBase = base;
    SoftScale = scale;
    ComputeSoftNorm();
}

TEST(SoftFilter, RadiusAtStartValuesAfterOnePlusAndFromBaseHalfOn) {
    const struct {
        double base, scale;
        int radius;
    } cases[] = {{0.3, 50, 6}, {0.32, 100, 7}, {0.5, 100, 10}, {1.0, 100, 10}, {3.0, 0.1, 10},
                 {6.0, 0.1, 10}};
    for (const auto& c : cases) {
        set_params(c.base, c.scale);
        EXPECT_EQ(ComputeSoftRadius(), c.radius) << c.base;
    }
}

TEST(SoftFilter, NormIsTheSumOfTruncatedWeightsOver256) {
    // 50, four of 15, four of 9, four of 4, eight of 3, sixteen of 1 within
    // distance sqrt(10); everything farther truncates to 0.
    set_params(SOFT_START_BASE, SOFT_START_SCALE);
    EXPECT_DOUBLE_EQ(SoftNorm, 202.0 / 256.0);
    ComputeSoftKernel();
    EXPECT_EQ(SoftKernelAt(0, 0), 4118);  // trunc(50 / (202 / 256) * 65)
    EXPECT_EQ(SoftKernelAt(7, 0), 0);
}

TEST(SoftFilter, StepsDependOnTheValueBeforeTheChange) {
    const struct {
        double before;
        bool up;
        double after;
    } cases[] = {{0.3, true, 0.32}, {1.2, true, 1.22}, {1.21, true, 1.61}, {1.6, false, 1.2},
                 {1.2, false, 1.18}, {6.0, true, 6.0}, {5.8, true, 6.2},  {0.03, false, 0.03},
                 {0.04, false, 0.02}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.up ? SoftStepUp(c.before) : SoftStepDown(c.before), c.after, 1e-9)
            << c.before << (c.up ? " +" : " -");
    EXPECT_EQ(SoftScaleFor(2.0), 100.0);
    EXPECT_EQ(SoftScaleFor(2.02), 0.1);
}

TEST(SoftFilter, WeightsBeyond32BitsSaturate) {
    constexpr LongInt top = std::numeric_limits<LongInt>::max();
    EXPECT_EQ(SoftTrunc(2.9), 2);
    EXPECT_EQ(SoftTrunc(-2.9), -2);
    EXPECT_EQ(SoftTrunc(2147483646.5), 2147483646);
    EXPECT_EQ(SoftTrunc(3e9), top);
    EXPECT_EQ(SoftTrunc(-3e9), std::numeric_limits<LongInt>::min());
    EXPECT_EQ(SoftTrunc(std::nan("")), top);
    // Base 6.2, scale 0.1: the corner weight 6.2^14.14 * 0.1 is about 1.6e10.
    set_params(6.2, 0.1);
    EXPECT_GT(SoftWeight(std::sqrt(200.0)), 1e10);
    EXPECT_TRUE(std::isfinite(SoftNorm));
    ComputeSoftKernel();
    for (int d = 0; d <= SOFT_MAX_RADIUS; ++d) EXPECT_GE(SoftKernelAt(d, d), 0);
    EXPECT_GT(SoftKernelAt(10, 10), SoftKernelAt(0, 0));
}

class SoftApplyTest : public editor_test::EditorTest {};

TEST_F(SoftApplyTest, UniformAreaComesOutAboutOneEighthLighter) {
    // Entry i is the grey (i, i, i) for i < 64; the rest are pure red.
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = uint8_t(i < 64 ? i : 0);
        EdPalette[3 * i] = i < 64 ? v : 63;
        EdPalette[3 * i + 1] = v;
        EdPalette[3 * i + 2] = v;
    }
    editor_test::new_picture(12, 9);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 9; ++y) EdPixel(x, y) = 32;
    EdPixel(12, 0) = 1;  // outside the area: neither read nor written
    set_params(SOFT_START_BASE, SOFT_START_SCALE);
    SoftRadius = ComputeSoftRadius();
    ComputeSoftKernel();
    int columns = 0;
    SoftApply([&](int x) { EXPECT_EQ(x, columns++); });
    EXPECT_EQ(columns, 12);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 9; ++y) {
            EXPECT_GE(EdPixel(x, y), 35) << x << "," << y;
            EXPECT_LE(EdPixel(x, y), 37) << x << "," << y;
        }
    EXPECT_EQ(EdPixel(12, 0), 1);
}

// The filter as the formula states it, pixel by pixel: each term
// (component * kernel) shr 6 in 32 bits, the sums in 16 bits, neighbours
// outside the area taking the centre's colour.
std::vector<uint8_t> soft_by_the_formula(int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h));
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            uint16_t s[3] = {0, 0, 0};
            for (int dx = -SoftRadius; dx <= SoftRadius; ++dx)
                for (int dy = -SoftRadius; dy <= SoftRadius; ++dy) {
                    const bool in = x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h;
                    const uint8_t c = in ? EdPixel(x + dx, y + dy) : EdPixel(x, y);
                    for (int j = 0; j < 3; ++j)
                        s[j] = uint16_t(s[j] + ((uint32_t(EdPalette[size_t(3 * c + j)]) *
                                                 uint32_t(SoftKernelAt(dx, dy))) >> 6));
                }
            out[size_t(y) * size_t(w) + size_t(x)] = NearestColor(EdPalette, s[0] >> 8, s[1] >> 8, s[2] >> 8);
        }
    return out;
}

TEST_F(SoftApplyTest, EveryPixelIsTheFormulasAtSmallAndLargeBases) {
    DefaultPal(EdPalette);
    for (double base : {SOFT_START_BASE, 0.5, 6.2}) {
        editor_test::new_picture(32, 23);
        uint32_t seed = 12345;
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 23; ++y) {
                seed = seed * 1103515245u + 12345u;
                EdPixel(x, y) = uint8_t((x / 5 + y / 4) * 17 + (seed >> 28));
            }
        set_params(base, base > 2.0 ? 0.1 : SOFT_START_SCALE);
        SoftRadius = ComputeSoftRadius();
        ComputeSoftKernel();
        const std::vector<uint8_t> want = soft_by_the_formula(32, 23);
        SoftApply(nullptr);
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 23; ++y)
                ASSERT_EQ(EdPixel(x, y), want[size_t(y) * 32 + size_t(x)]) << base << ": " << x << "," << y;
    }
}

// Reference pictures worked out apart from the editor's code, from the
// formula with the default palette: a 8 x 4 area, the left half colour 103
// (24, 30, 12), the right half 202 (48, 50, 48), pixel (1, 1) of 210
// (60, 0, 0). The edge between the halves blends to 152 (36, 40, 24), the
// light half turns into the grey 254 (50, 50, 50) (the lighter result of
// the start values).
TEST_F(SoftApplyTest, ASmallPictureGivesTheReferencePicture) {
    using Rows = std::vector<std::vector<int>>;
    const struct {
        double base, scale;
        int radius;
        Rows want;
    } cases[] = {
        {0.3, 50, 6,
         {{103, 103, 103, 152, 202, 254, 254, 208},
          {103, 181, 145, 152, 202, 254, 254, 254},
          {103, 103, 145, 152, 202, 254, 254, 254},
          {103, 103, 103, 152, 202, 254, 254, 208}}},
        {0.5, 100, 10,
         {{103, 103, 103, 152, 202, 202, 254, 254},
          {103, 181, 103, 152, 202, 202, 254, 254},
          {103, 103, 103, 152, 202, 202, 254, 254},
          {103, 103, 103, 152, 202, 202, 254, 254}}},
    };
    DefaultPal(EdPalette);
    for (const auto& c : cases) {
        editor_test::new_picture(8, 4);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 4; ++y) EdPixel(x, y) = x < 4 ? 103 : 202;
        EdPixel(1, 1) = 210;
        set_params(c.base, c.scale);
        SoftRadius = ComputeSoftRadius();
        ASSERT_EQ(SoftRadius, c.radius);
        ComputeSoftKernel();
        SoftApply(nullptr);
        Rows got(4, std::vector<int>(8));
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 4; ++y) got[size_t(y)][size_t(x)] = EdPixel(x, y);
        EXPECT_EQ(got, c.want) << c.base;
    }
}

}  // namespace
