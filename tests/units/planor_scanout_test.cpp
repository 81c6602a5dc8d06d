// What the monitor shows after the library programs each of the fourteen
// modes: the frame size and refresh rate follow from the registers
// x_set_mode wrote, a drawn pixel appears at its place, and the visible
// start and pel panning move the picture.
#include <gtest/gtest.h>

#include "Planor.h"
#include "X_Const.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {
constexpr uint8_t C = 200;

struct ModeCase {
    Word mode, width, height;
    double refresh_hz;
};

// Refresh rates from dot clock / (horizontal total x vertical total) of the
// mode table's timings, worked out by hand.
const ModeCase MODES[] = {
    {0, 320, 200, 70.09},  {1, 320, 240, 59.71},  {2, 360, 200, 70.40},  {3, 360, 240, 59.98},
    {4, 376, 282, 50.30},  {5, 320, 400, 70.09},  {6, 320, 480, 59.71},  {7, 360, 400, 70.40},
    {8, 360, 480, 59.98},  {9, 360, 360, 70.40},  {10, 376, 308, 86.47}, {11, 376, 564, 50.30},
    {12, 256, 200, 70.09}, {13, 256, 240, 59.71},
};

int index_at(const pc::Frame& f, int x, int y) { return f.index[size_t(y) * f.width + x]; }

// Waits for the next retrace, so that start address and panning are taken.
void next_frame() { WaitRetrace(); }

class ModeScanout : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override {
        pc::reset_machine();
        ASSERT_NE(x_set_mode(GetParam().mode, 400), 0xFFFF);
        next_frame();
    }
};
}  // namespace

TEST_P(ModeScanout, FrameHasTheModeSizeAndRefreshRate) {
    const ModeCase m = GetParam();
    const pc::Frame f = pc::inspect::frame();
    EXPECT_EQ(f.width, m.width);
    EXPECT_EQ(f.height, m.height);
    EXPECT_NEAR(pc::inspect::refresh_hz(), m.refresh_hz, 0.05);
}

TEST_P(ModeScanout, PixelsAppearAtTheirPlaces) {
    const ModeCase m = GetParam();
    const int points[][2] = {{0, 0}, {5, 2}, {m.width - 1, 0}, {0, m.height - 1},
                             {m.width - 1, m.height - 1}, {m.width / 2 + 1, m.height / 3}};
    for (const auto& p : points) PutPixel(Word(p[0]), Word(p[1]), C);
    next_frame();
    const pc::Frame f = pc::inspect::frame();
    int lit = 0;
    for (uint8_t v : f.index) lit += v == C;
    EXPECT_EQ(lit, 6);
    for (const auto& p : points) EXPECT_EQ(index_at(f, p[0], p[1]), C) << p[0] << "," << p[1];
}

TEST_P(ModeScanout, VisibleStartScrollsByRowsAndPelPanningBySinglePixels) {
    PutPixel(20, 30, C);
    x_set_visible_start_addr(0, 10);  // ten rows down: the pixel moves up
    next_frame();
    EXPECT_EQ(index_at(pc::inspect::frame(), 20, 20), C);
    for (Word dx : {1, 2, 3, 4, 7}) {
        x_set_visible_start_addr(dx, 0);
        next_frame();
        const pc::Frame f = pc::inspect::frame();
        EXPECT_EQ(index_at(f, 20 - dx, 30), C) << "x start " << dx;
        EXPECT_EQ(index_at(f, 20, 30), 0) << "x start " << dx;
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, ModeScanout, ::testing::ValuesIn(MODES),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });
