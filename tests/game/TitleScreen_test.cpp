// The title star field (projection, speed, what it draws and erases) and the
// title loop's keys.
#include <gtest/gtest.h>

#include <memory>

#include "GameState.h"
#include "Planor.h"
#include "TitleScreen.h"
#include "TitleStars.h"
#include "X_Text.h"
#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {

TEST(TitleProjection, ScalesFromTheCentreAndRoundsHalvesAwayFromZero) {
    struct Case {
        int16_t x, y;
        int32_t s;
        int32_t px, py;
    };
    for (const Case c : {Case{10, 0, 400, 180, 100}, Case{0, 0, 9999, 160, 100}, Case{-50, 49, 200, 110, 149},
                         Case{1, -1, 100, 161, 99}, Case{-1, 1, 100, 159, 101}, Case{3, -3, 100, 162, 98},
                         Case{49, 49, 2000, 650, 590}}) {
        const ScreenPoint p = TitleProject(c.x, c.y, c.s);
        EXPECT_EQ(p.x, c.px) << c.x << "," << c.y << " s " << c.s;
        EXPECT_EQ(p.y, c.py) << c.x << "," << c.y << " s " << c.s;
    }
}

TEST(TitleProjection, SixteenBitProductsAgreeOnScreenAndWrapOffIt) {
    for (int16_t x = -50; x < 50; x += 7)
        for (int16_t z = 200; z < 20000; z += 97) {
            const ScreenPoint wide = TitleProject(x, 0, z);
            if (wide.x < 0 || wide.x >= 320) continue;
            ASSERT_EQ(TitleProject16(x, 0, z).x, wide.x) << x << " " << z;
        }
    // 49 * 20000 = 980000 keeps only its low 16 bits (980000 - 15 * 65536 = -3040).
    EXPECT_EQ(TitleProject16(49, 0, 20000).x, 160 - 15);
}

TEST(TitleSpeedFactor, NearTheAxesFastestAndAtTheCornerStill) {
    struct Case {
        int16_t x, y, factor;
    };
    for (const Case c : {Case{49, 49, 1}, Case{0, 37, 5}, Case{-50, -50, 0}, Case{10, 50, 4}, Case{-25, 20, 4},
                         Case{25, -40, 3}}) {
        EXPECT_EQ(TitleSpeedFactor(c.x, c.y), c.factor) << c.x << "," << c.y;
    }
}

class TitleField : public ::testing::Test {
protected:
    void SetUp() override {
        pc::inspect::reset_machine();
        x_set_mode(GAME_MODE, SCREEN_W);
        TitleStarsInit();
    }
    static uint8_t pixel(int x, int y) { return pc::inspect::plane_byte(x & 3, uint16_t(y * 80 + x / 4)); }
    // One star only: the others are parked far out at the centre's pixel
    // column, frozen (speed 0, z below every erase).
    static void only(TitleStar s) {
        for (TitleStar& t : TitleStars) t = TitleStar{0, 0, 200, 0};
        TitleStars[0] = s;
    }
};

TEST_F(TitleField, InitSetsTheGreyRampAndPlacesStarsInRange) {
    for (int i = 0; i < TITLE_STAR_LEVELS; ++i) {
        const auto c = pc::inspect::dac(uint8_t(233 + i));
        EXPECT_EQ(c[0], 19 + 2 * i);
        EXPECT_EQ(c[1], 19 + 2 * i);
        EXPECT_EQ(c[2], 19 + 2 * i);
    }
    for (const TitleStar& s : TitleStars) {
        EXPECT_TRUE(s.x >= -50 && s.x < 50 && s.y >= -50 && s.y < 50);
        EXPECT_TRUE(s.z >= 200 && s.z < 1100);
        EXPECT_EQ(s.speed, 0);
    }
}

TEST_F(TitleField, StarIsDrawnOverBlackAndErasedNextFrameButNeverOverThePicture) {
    only(TitleStar{10, 0, 400, 0});
    TitleStarsStep();
    EXPECT_EQ(pixel(180, 100), 233 + 400 / 300);
    EXPECT_EQ(TitleStars[0].speed, 5 * (400 / 150));
    // Next frame: erased where it was, drawn further out.
    const ScreenPoint next = TitleProject(10, 0, 400 + TitleStars[0].speed);
    TitleStarsStep();
    EXPECT_EQ(pixel(180, 100), 0);
    EXPECT_EQ(pixel(next.x, next.y), 233 + 400 / 300);

    // A picture pixel where the star would go is neither drawn over nor erased.
    only(TitleStar{10, 0, 400, 0});
    PutPixel(180, 100, 100);
    TitleStarsStep();
    TitleStarsStep();
    EXPECT_EQ(pixel(180, 100), 100);
}

TEST_F(TitleField, StarLeavingTheScreenRespawnsNearTheCentreErasingWhateverWasThere) {
    only(TitleStar{49, 10, 600, 400});  // the next point is off the right edge
    const ScreenPoint was = TitleProject(49, 10, 600);
    PutPixel(Word(was.x), Word(was.y), 100);  // picture colour under its last place
    TitleStarsStep();
    EXPECT_EQ(pixel(was.x, was.y), 0);  // the respawn erase does not look at the colour
    const TitleStar& s = TitleStars[0];
    EXPECT_TRUE(s.x >= -50 && s.x < 50 && s.y >= -50 && s.y < 50);
    EXPECT_GE(s.z, 200 + 400);  // 200..299 after the respawn, then the old speed added
    EXPECT_LT(s.z, 300 + 400);
}

// The loop ends only on Enter or Esc; the second byte of an extended key is
// read and dropped, so Alt+] (0, 27) does not end it.
TEST(TitleKeys, OtherKeysAndExtendedCodesDoNotEndTheTitle) {
    auto h = std::make_unique<pc::HeadlessHost>();
    pc::HeadlessHost* host = h.get();
    pc::set_host(std::move(h));
    pc::reset_machine();
    x_set_mode(GAME_MODE, SCREEN_W);
    InitFonts();
    auto key = [&](uint8_t scan, bool pressed) {
        pc::HostEvent ev;
        ev.type = pc::HostEvent::Type::Key;
        ev.scancode = scan;
        ev.pressed = pressed;
        host->push_event(ev, pc::now_ns());
    };
    constexpr uint8_t ALT = 0x38, RIGHT_BRACKET = 0x1B, KEY_A = 0x1E, F1 = 0x3B, ENTER = 0x1C;
    key(ALT, true);
    key(RIGHT_BRACKET, true);
    key(RIGHT_BRACKET, false);
    key(ALT, false);
    key(KEY_A, true);
    key(KEY_A, false);
    key(F1, true);
    key(F1, false);
    pc::poll();
    ASSERT_EQ(pc::inspect::key_queue().size(), 3u);
    EXPECT_EQ(pc::inspect::key_queue()[0], 0x1B00);  // Alt+]: 0, then 27
    const int64_t start = pc::now_ns();
    // Enter comes well after the three keys were taken.
    host->push_event(pc::HostEvent{pc::HostEvent::Type::Key, ENTER, false, true}, start + 8000000000LL);
    EXPECT_EQ(TitleScreen(), TITLE_ENTER);
    EXPECT_GE(pc::now_ns(), start + 8000000000LL);
    pc::set_host(std::make_unique<pc::HeadlessHost>());
}

}  // namespace
