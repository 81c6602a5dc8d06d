// One whole frame of blixor97 on the emulated machine - flip and clear of
// the 320 rows, 256 falling stars, a full wave of 48 DONUTs with the real
// sprites, the ship, its shot, seven enemy shots and the status bar - in
// host time, beside a plain baseline that draws the same picture into a
// linear 320 x 200 buffer (memset, pixel writes, masked sprite copies, row
// fills). At 35 frames per second a frame may take 28.6 ms; the counter
// "frame_budget" is the share of that budget one frame takes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameFonts.h"
#include "GameRes.h"
#include "GameShell.h"
#include "GameState.h"
#include "Pages.h"
#include "Planor.h"
#include "Player.h"
#include "Stars.h"
#include "Waves.h"
#include "X_Text.h"
#include "bench_ratio.h"
#include "platform/dos/runtime.h"
#include "platform/observe.h"

namespace {

constexpr double FRAME_BUDGET_S = 1.0 / 35;
constexpr int W = 320, H = 200;
constexpr int WAVE_ENEMIES = 48;
constexpr Byte DONUT_LEVEL = 3;

void set_up_game() {
    pc::inspect::reset_machine();
    x_set_mode(GAME_MODE, SCREEN_W);
    InitFonts();
    RegisterFont(GameFont().data(), GameFont().size());
    SetFont(2);
    pc::set_random_seed(7);
    std::string art = PLANOR_GAME_ART_DIR;
    PlayerBitmap = LoadSprite(art + "/PLAYER.PBM");
    SpriteDim(PlayerBitmap, PlyWidth, PlyHeight);
    PlyXCoord = 150;
    PlyYCoord = Integer(SHIP_BOTTOM_LIMIT - PlyHeight);
    for (int k = 0; k < ENEMY_FRAMES; ++k) EnmBitmaps[size_t(k)] = LoadSprite(art + "/DONUT" + std::to_string(k + 1) + ".PBM");
    SpriteDim(EnmBitmaps[0], EnmWidth, EnmHeight);
    Level = DONUT_LEVEL;
    MaxEnmShot = MAX_ENEMY_SHOTS;
    StarsOn = true;
    UseKeyboard = true;  // no mouse movement needed
    for (int i = 0; i < STAR_COUNT; ++i) Stars[size_t(i)] = {Integer(i * 5 % W), Integer(i * 7 % 190)};
    PlyLives = 5;
    PlyEnergy = ENERGY_FULL;
}

// The state every frame starts from: the whole wave alive, shots in flight.
void arm_frame() {
    EnmAlive.assign(WAVE_ENEMIES, 1);
    NumEnemy = WAVE_ENEMIES;
    GroupPos = {0, 15};
    PlyShot = {true, 8, 120};
    for (int i = 1; i <= MAX_ENEMY_SHOTS; ++i) EnmShots[size_t(i)] = {true, Integer(20 + 30 * i), 90};
    EnmShotCount = MAX_ENEMY_SHOTS;
    PlyHit = false;
    for (int i = 0; i < STAR_COUNT; i += 3) Stars[size_t(i)].y = Integer(i % 190);
}

void game_frame() {
    arm_frame();
    FlipPages();
    MoveStars();
    WaveMove(Byte(Level % WAVE_TYPES));
    PlayerUpdate();
    StatusBar();
    benchmark::ClobberMemory();
}

// The same picture in a plain buffer.
struct Linear {
    std::vector<uint8_t> screen = std::vector<uint8_t>(size_t(W) * H);
    std::vector<uint8_t> donut, ship;
    int dw = 24, dh = 16, sw = 28, sh = 16;
};

Linear& linear() {
    static Linear l = [] {
        Linear x;
        x.donut.assign(size_t(x.dw) * x.dh, 0);
        x.ship.assign(size_t(x.sw) * x.sh, 0);
        for (size_t i = 0; i < x.donut.size(); ++i) x.donut[i] = uint8_t(i % 3 ? 90 : 0);
        for (size_t i = 0; i < x.ship.size(); ++i) x.ship[i] = uint8_t(i % 4 ? 160 : 0);
        return x;
    }();
    return l;
}

void masked_blit(Linear& l, const std::vector<uint8_t>& px, int w, int h, int x0, int y0) {
    for (int y = 0; y < h; ++y) {
        const int sy = y0 + y;
        if (sy < 0 || sy >= H) continue;
        for (int x = 0; x < w; ++x) {
            const uint8_t c = px[size_t(y * w + x)];
            if (c) l.screen[size_t(sy * W + (x0 + x) % W)] = c;
        }
    }
}

void linear_frame() {
    Linear& l = linear();
    std::memset(l.screen.data(), 0, l.screen.size());
    for (int i = 0; i < STAR_COUNT; ++i) l.screen[size_t((i * 7 % 190) * W + i * 5 % W)] = uint8_t(10 + i % 3);
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 3; ++r) masked_blit(l, l.donut, l.dw, l.dh, (32 * c + 16 * r) % W, 15 + 20 * r);
    masked_blit(l, l.ship, l.sw, l.sh, 150, 158);
    for (int y = 120; y < 126; ++y) l.screen[size_t(y * W + 164)] = 10;
    for (int i = 1; i <= MAX_ENEMY_SHOTS; ++i)
        for (int y = 90; y < 96; ++y) l.screen[size_t(y * W + 20 + 30 * i)] = 190;
    for (int y : {173, 174, 175, 184, 185, 186, 197, 198, 199}) std::memset(&l.screen[size_t(y * W)], 12, W);
    benchmark::DoNotOptimize(l.screen.data());
    benchmark::ClobberMemory();
}

void BM_GameFrame(benchmark::State& state) {
    set_up_game();
    bench::run_against(state, game_frame, linear_frame);
}

// Host time of one game frame alone, and its share of the 28.6 ms budget.
void BM_GameFrameBudget(benchmark::State& state) {
    set_up_game();
    int64_t frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        game_frame();
        ++frames;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["frame_us"] = frames ? s / double(frames) * 1e6 : 0;
    state.counters["frame_budget"] = frames ? s / double(frames) / FRAME_BUDGET_S : 0;
}

}  // namespace

BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameBudget)->Unit(benchmark::kMicrosecond);
