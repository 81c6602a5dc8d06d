// Stars: the falling star field behind play and the high-score table.
#include "Stars.h"

#include "GameState.h"
#include "Planor.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int STAR_KINDS = 3;        // star i has speed and colour by i mod 3
constexpr uint8_t STAR_COLOUR = 10;  // colours 10, 11, 12
constexpr uint16_t RESPAWN_ODDS = 30;

}  // namespace

void ParkStars() {
    for (Star& s : Stars) s.y = STAR_PARKED_Y;
}

void MoveStars() {
    if (!StarsOn) return;
    for (int i = 0; i < STAR_COUNT; ++i) {
        Star& s = Stars[size_t(i)];
        const int kind = i % STAR_KINDS;
        // Drawing comes before the step, so the row is at most 199. A star of kind 2 on row 199
        // moves to 202 and thereby parks.
        if (s.y < STAR_PARKED_Y) {
            PutPixel(Word(s.x), Word(s.y), Byte(STAR_COLOUR + kind));
            s.y = int16_t(s.y + 1 + kind);
        } else if (pc::Random(RESPAWN_ODDS) == 0) {
            s.x = int16_t(pc::Random(SCREEN_W));
            s.y = 0;
        }
    }
}
