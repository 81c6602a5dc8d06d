// TitleStars: the projection, the speeds and the steps of the title's star field.
#include "TitleStars.h"

#include <cstdlib>

#include "GameState.h"
#include "Planor.h"
#include "X_Palette.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int32_t CENTRE_X = SCREEN_W / 2, CENTRE_Y = SCREEN_H / 2;
constexpr int32_t SCALE_UNIT = 200;      // z = 200 shows a star at its x, y
constexpr uint16_t POSITION_RANGE = 100; // x, y are Random(100) - 50
constexpr int16_t POSITION_OFFSET = 50;
constexpr uint16_t START_Z_RANGE = 900;  // z at the start: 200 .. 1099
constexpr uint16_t RESPAWN_Z_RANGE = 100; // z after a respawn: 200 .. 299
constexpr int16_t Z_MIN = 200;
constexpr int16_t Z_MAX = 20000;
constexpr int16_t Z_PER_BRIGHTNESS = 300;
constexpr int16_t Z_PER_SPEED = 150;
constexpr int16_t SPEED_FACTOR_MAX = 5;
constexpr int16_t SPEED_FACTOR_STEP = 500;
constexpr uint8_t GREY_START = 19, GREY_STEP = 2;

// a / 200 rounded to the nearest integer, halves away from zero.
int32_t rounded_scale(int32_t a) {
    return a >= 0 ? (a + SCALE_UNIT / 2) / SCALE_UNIT : -((-a + SCALE_UNIT / 2) / SCALE_UNIT);
}

bool on_screen(ScreenPoint p) { return p.x >= 0 && p.x < SCREEN_W && p.y >= 0 && p.y < SCREEN_H; }

// Where a star may be drawn: the screen without its left column and top row.
bool drawable(ScreenPoint p) { return p.x > 0 && p.x < SCREEN_W && p.y > 0 && p.y < SCREEN_H; }

int16_t random_position() { return int16_t(pc::Random(POSITION_RANGE) - POSITION_OFFSET); }

}  // namespace

ScreenPoint TitleProject(int16_t x, int16_t y, int32_t s) {
    return {rounded_scale(int32_t(x) * s) + CENTRE_X, rounded_scale(int32_t(y) * s) + CENTRE_Y};
}

ScreenPoint TitleProject16(int16_t x, int16_t y, int16_t s) {
    const auto low16 = [](int32_t v) { return int32_t(int16_t(uint16_t(uint32_t(v)))); };
    return {rounded_scale(low16(int32_t(x) * s)) + CENTRE_X, rounded_scale(low16(int32_t(y) * s)) + CENTRE_Y};
}

// Ranges from 5 on the axes down to 0, which only x = y = -50 reaches; 40 and 25 give 5 - 2 = 3.
int16_t TitleSpeedFactor(int16_t x, int16_t y) {
    return int16_t(SPEED_FACTOR_MAX - std::abs(int32_t(x) * y) / SPEED_FACTOR_STEP);
}

void TitleStarsInit() {
    pc::randomize();
    for (TitleStar& s : TitleStars) {
        s.x = random_position();
        s.y = random_position();
        s.z = int16_t(pc::Random(START_Z_RANGE) + Z_MIN);
        s.speed = 0;
    }
    for (int i = 0; i < TITLE_STAR_LEVELS; ++i) {
        const uint8_t v = uint8_t(GREY_START + GREY_STEP * i);
        SetColor(uint8_t(TITLE_STAR_COLOUR + i), v, v, v);
    }
}

void TitleStarRespawn(int i) {
    TitleStar& s = TitleStars[size_t(i)];
    const ScreenPoint was = TitleProject16(s.x, s.y, s.z);
    if (on_screen(was)) PutPixel(Word(was.x), Word(was.y), 0);
    s.x = random_position();
    s.y = random_position();
    s.z = int16_t(pc::Random(RESPAWN_Z_RANGE) + Z_MIN);
}

void TitleStarsStep() {
    for (int i = 0; i < TITLE_STAR_COUNT; ++i) {
        TitleStar& s = TitleStars[size_t(i)];
        const ScreenPoint was = TitleProject16(s.x, s.y, s.z);
        if (on_screen(was) && GetPixel(Word(was.x), Word(was.y)) >= TITLE_STAR_COLOUR)
            PutPixel(Word(was.x), Word(was.y), 0);
        const ScreenPoint next = TitleProject(s.x, s.y, int32_t(s.z) + s.speed);
        if (drawable(next)) {
            const int brightness = std::min(s.z / Z_PER_BRIGHTNESS, TITLE_STAR_LEVELS - 1);
            if (GetPixel(Word(next.x), Word(next.y)) == 0)
                PutPixel(Word(next.x), Word(next.y), uint8_t(TITLE_STAR_COLOUR + brightness));
        } else {
            TitleStarRespawn(i);
        }
        s.z = int16_t(s.z + s.speed);
        if (s.z > Z_MAX) TitleStarRespawn(i);
        s.speed = int16_t(TitleSpeedFactor(s.x, s.y) * (s.z / Z_PER_SPEED));
    }
}
