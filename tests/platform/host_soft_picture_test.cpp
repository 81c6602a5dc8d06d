// The window's CPU drawing: which frame pixels each window pixel shows, and
// that a redraw of some frame rows reaches exactly the window rows they cover.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/soft_picture.h"
#include "platform/vga/plane_interleave.h"

using namespace pc;

namespace {
struct TapCase {
    int n, len, f;
    bool smooth;
    std::vector<AxisTap> want;
};

// A frame of w x h pixels, each pixel (r, g, b) = (x * 40, y * 40, 200).
std::vector<uint8_t> frame(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[size_t((y * w + x) * 3)];
            p[0] = uint8_t(x * 40);
            p[1] = uint8_t(y * 40);
            p[2] = 200;
        }
    return rgb;
}

uint32_t xrgb(int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b); }
}  // namespace

TEST(SoftPicture, AxisTapsFollowTheWholeFactorStepAndOneLinearStep) {
    const std::vector<TapCase> cases = {
        // Whole factor that fills the length: every pixel its own, no mixing.
        {3, 6, 2, true, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}}},
        // Two pixels by 2 (4 wide) stretched to 5: only the middle pixel's
        // centre falls between step pixels of different frame pixels.
        {2, 5, 2, true, {{0, 0, 0}, {0, 0, 0}, {0, 1, 128}, {1, 1, 0}, {1, 1, 0}}},
        // Nearest only, shrinking: the pixel under each centre.
        {4, 2, 1, false, {{1, 1, 0}, {3, 3, 0}}},
        // Nearest only, 3 pixels over 7: the centres at 0.21, 0.64, 1.07 ... frame pixels.
        {3, 7, 1, false, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}}},
    };
    for (const TapCase& c : cases) {
        const std::vector<AxisTap> got = axis_taps(c.n, c.len, c.f, c.smooth);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].a, c.want[i].a) << "n " << c.n << " len " << c.len << " at " << i;
            EXPECT_EQ(got[i].b, c.want[i].b) << "n " << c.n << " len " << c.len << " at " << i;
            EXPECT_EQ(got[i].w, c.want[i].w) << "n " << c.n << " len " << c.len << " at " << i;
        }
    }
}

TEST(SoftPicture, IntegerScalingDrawsBlocksAndLeavesTheBorderBlack) {
    const std::vector<uint8_t> rgb = frame(2, 2);
    SoftPicture pic;
    pic.layout(DisplaySize{6, 4}, PictureRect{1, 0, 4, 4}, 2, 2, ScaleMode::Integer);
    const DrawnArea all = pic.draw_rows(rgb.data(), 0, 1);
    EXPECT_EQ(all.first, 0);
    EXPECT_EQ(all.end, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const uint32_t want = x == 0 || x == 5 ? 0 : xrgb((x - 1) / 2 * 40, y / 2 * 40, 200);
            EXPECT_EQ(pic.pixels()[y * 6 + x], want) << x << "," << y;
        }
}

TEST(SoftPicture, RedrawingFrameRowsTouchesOnlyTheWindowRowsTheyCover) {
    std::vector<uint8_t> rgb = frame(2, 4);
    SoftPicture pic;
    pic.layout(DisplaySize{4, 8}, PictureRect{0, 0, 4, 8}, 2, 4, ScaleMode::Integer);
    pic.draw_rows(rgb.data(), 0, 3);
    const std::vector<uint32_t> before(pic.pixels(), pic.pixels() + 32);
    // Every frame row changes; only row 3, the last one drawn before (so a
    // kept copy of its scaled line would be stale), is redrawn.
    for (uint8_t& v : rgb) v = 255;
    const DrawnArea span = pic.draw_rows(rgb.data(), 3, 3);
    EXPECT_EQ(span.first, 6);
    EXPECT_EQ(span.end, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pic.pixels()[y * 4 + x], y == 6 || y == 7 ? xrgb(255, 255, 255) : before[y * 4 + x])
                << x << "," << y;
}

TEST(SoftPicture, SharpScalingMixesNeighboursOnlyWhereTheStepMeetsTwoPixels) {
    // One black and one white pixel across, 2 x 1 frame shown 5 x 2.
    const std::vector<uint8_t> rgb = {0, 0, 0, 255, 255, 255};
    SoftPicture pic;
    pic.layout(DisplaySize{5, 2}, PictureRect{0, 0, 5, 2}, 2, 1, ScaleMode::Sharp);
    const DrawnArea span = pic.draw_rows(rgb.data(), 0, 0);
    EXPECT_EQ(span.end - span.first, 2);
    const uint32_t want[5] = {0, 0, xrgb(128, 128, 128), 0xFFFFFF, 0xFFFFFF};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pic.pixels()[y * 5 + x], want[x]) << x << "," << y;
}

// A picture of every colour scaled by a factor that is not whole on either
// axis: each window pixel is the rounded mix of its column taps' pixels in
// the rows its row tap names, mixed again by the row weight, channel by
// channel; drawn into a window-sized target of a wider pitch it is the
// same; with the CPU's wide kernels and without.
TEST(SoftPicture, SharpScalingOfAPictureIsTheRoundedMixOfItsTapsInAnyTarget) {
    constexpr int FW = 37, FH = 11, WW = 203, WH = 67, PITCH = 211;
    std::vector<uint8_t> rgb(size_t(FW * FH * 3));
    uint32_t r = 12345;
    for (uint8_t& v : rgb) {
        r = r * 1103515245u + 12345u;
        v = uint8_t(r >> 16);
    }
    // Stretched, and shrunk (where the eight pixels of a vector step reach
    // further than eight frame pixels).
    for (const PictureRect rect : {PictureRect{3, 2, WW - 6, WH - 4}, PictureRect{5, 4, 21, 9}})
    for (const KernelWidth width : {KernelWidth::avx512, KernelWidth::avx2, KernelWidth::baseline}) {
    limit_kernel_width(width);
    SoftPicture pic;
    pic.layout(DisplaySize{WW, WH}, rect, FW, FH, ScaleMode::Sharp);
    pic.draw_rows(rgb.data(), 0, FH - 1);
    std::vector<uint32_t> other(size_t(PITCH) * WH, 0xDEADBEEF);
    pic.draw_rows(rgb.data(), 0, FH - 1, PixelTarget{other.data(), PITCH});
    limit_kernel_width(KernelWidth::avx512);
    const Factors f = sharp_prescale(FW, FH, rect);
    const std::vector<AxisTap> cols = axis_taps(FW, rect.w, f.x, true), rows = axis_taps(FH, rect.h, f.y, true);
    auto channel = [&](int x, int y, int c) { return int(rgb[size_t((y * FW + x) * 3 + c)]); };
    auto mixed = [](int p, int q, int w) { return (p * (256 - w) + q * w + 128) >> 8; };
    int mixes = 0;
    for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) {
            const AxisTap& tx = cols[size_t(x)];
            const AxisTap& ty = rows[size_t(y)];
            uint32_t want = 0;
            for (int c = 0; c < 3; ++c) {
                const int top = mixed(channel(tx.a, ty.a, c), channel(tx.b, ty.a, c), tx.w);
                const int bottom = mixed(channel(tx.a, ty.b, c), channel(tx.b, ty.b, c), tx.w);
                want |= uint32_t(mixed(top, bottom, ty.w)) << (16 - 8 * c);
            }
            mixes += tx.w != 0 && ty.w != 0;
            ASSERT_EQ(pic.pixels()[size_t(rect.y + y) * WW + size_t(rect.x + x)], want) << x << "," << y;
            ASSERT_EQ(other[size_t(rect.y + y) * PITCH + size_t(rect.x + x)], want) << x << "," << y;
        }
    EXPECT_GT(mixes, rect.w > FW ? 100 : 10);
    EXPECT_EQ(other[0], 0xDEADBEEF);  // the border is the caller's
    }
}

TEST(SoftPicture, ChangedColumnsRunFromTheFirstDifferingPixelToTheLast) {
    struct Case {
        int w;
        std::vector<int> bytes;  // bytes of the row that differ
        ColumnSpan want;
    };
    const std::vector<Case> cases = {
        {5, {}, {0, -1}},
        {5, {0}, {0, 0}},
        {5, {14}, {4, 4}},       // the last byte of the last pixel
        {5, {4}, {1, 1}},        // a green byte
        {11, {8, 23}, {2, 7}},   // on both sides of an eight-byte word's edge
        {11, {7, 32}, {2, 10}},  // the last pixel, past the last whole word from the end
        {1, {2}, {0, 0}},
        {24, {35, 36}, {11, 12}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> shown(size_t(c.w) * 3, 0x40);
        std::vector<uint8_t> now = shown;
        for (int b : c.bytes) now[size_t(b)] ^= 0x01;
        const ColumnSpan got = changed_columns(now.data(), shown.data(), c.w);
        EXPECT_EQ(got.from, c.want.from) << "w " << c.w << " first byte " << (c.bytes.empty() ? -1 : c.bytes[0]);
        EXPECT_EQ(got.to, c.want.to) << "w " << c.w << " first byte " << (c.bytes.empty() ? -1 : c.bytes[0]);
    }
}

// A few pixels of a drawn frame change; redrawn with only the columns that
// changed, the window is pixel for pixel what a fresh draw of the new frame
// gives, and every pixel that changed lies inside the area drawn, which is
// narrower than the picture. The two pixels lie in frame rows that a window
// row mixes, far apart, so that row needs more of each row's scaled line
// than the rows showing one frame row alone.
TEST(SoftPicture, RedrawingChangedColumnsGivesTheFreshPictureWithinASmallArea) {
    constexpr int FW = 40, FH = 12, WW = 173, WH = 61;
    const PictureRect rect{4, 3, WW - 8, WH - 6};
    std::vector<uint8_t> rgb(size_t(FW * FH * 3));
    uint32_t r = 777;
    for (uint8_t& v : rgb) {
        r = r * 1103515245u + 12345u;
        v = uint8_t(r >> 16);
    }
    const Factors f = sharp_prescale(FW, FH, rect);
    const std::vector<AxisTap> rows = axis_taps(FH, rect.h, f.y, true);
    int top = -1;
    for (const AxisTap& t : rows)
        if (t.w != 0 && t.a >= 2 && t.b + 1 < FH) top = t.a;
    ASSERT_GE(top, 0);
    constexpr int LEFT_X = 9, RIGHT_X = 21;
    for (const ScaleMode mode : {ScaleMode::Sharp, ScaleMode::Integer})
    for (const KernelWidth width : {KernelWidth::avx512, KernelWidth::avx2, KernelWidth::baseline}) {
        limit_kernel_width(width);
        SoftPicture pic;
        pic.layout(DisplaySize{WW, WH}, rect, FW, FH, mode);
        pic.draw_rows(rgb.data(), 0, FH - 1);
        const std::vector<uint32_t> before(pic.pixels(), pic.pixels() + WW * WH);
        // Rows top - 1 and top + 2 are given but have not changed.
        std::vector<uint8_t> next = rgb;
        for (const auto& [x, y] : {std::pair{LEFT_X, top}, std::pair{RIGHT_X, top + 1}})
            for (int c = 0; c < 3; ++c) next[size_t((y * FW + x) * 3 + c)] ^= 0xFF;
        std::vector<ColumnSpan> changed;
        for (int y = top - 1; y <= top + 2; ++y)
            changed.push_back(changed_columns(&next[size_t(y * FW * 3)], &rgb[size_t(y * FW * 3)], FW));
        ASSERT_TRUE(changed[0].empty() && changed[3].empty());
        const DrawnArea area = pic.draw_rows(next.data(), top - 1, top + 2, changed.data());
        SoftPicture fresh;
        fresh.layout(DisplaySize{WW, WH}, rect, FW, FH, mode);
        fresh.draw_rows(next.data(), 0, FH - 1);
        limit_kernel_width(KernelWidth::avx512);
        int differing = 0;
        for (int y = 0; y < WH; ++y)
            for (int x = 0; x < WW; ++x) {
                const size_t i = size_t(y * WW + x);
                ASSERT_EQ(pic.pixels()[i], fresh.pixels()[i]) << x << "," << y;
                if (pic.pixels()[i] == before[i]) continue;
                ++differing;
                EXPECT_TRUE(x >= area.left && x < area.right && y >= area.first && y < area.end) << x << "," << y;
            }
        EXPECT_GT(differing, 0);
        const int scale_x = rect.w / FW + 1;  // window pixels a frame pixel covers, at most
        EXPECT_LE(area.right - area.left, (RIGHT_X - LEFT_X + 2) * scale_x + 2);
        EXPECT_GT(area.right - area.left, 0);
    }
}
