// Waves: the ten formations' tables and moves, the enemy hit test and the enemy shots.
#include "Waves.h"

#include "GameSound.h"
#include "Planor.h"
#include "X_Bitmap.h"
#include "platform/dos/runtime.h"

// Indexed by wave type, as KINDS is, so both tables must keep the same order. LoadEnmBitmaps adds
// the frame number and extension: CPU1.PBM and so on.
const std::array<const char*, WAVE_TYPES> WAVE_NAMES = {
    "CPU", "SAUCER", "YELLOW", "DONUT", "WHAT", "TIE", "ALIEN", "TRI", "GHOST", "PINAPPL",
};

namespace {

enum class Layout { Block, Staggered, Mirrored, Aliens };

// The fixed setup of one wave. alive_bytes must cover the highest index from enemy_index, and
// enemies is the count that NumEnemy starts from. The flags leave GroupStep and GroupDir as the
// previous wave left them where they are false.
struct WaveKind {
    Layout layout;
    int columns;
    int rows;
    int alive_bytes;
    Byte enemies;
    Integer start_y;
    Integer reset_y;
    bool init_step;  // WaveInit sets GroupStep 0
    bool init_dir;   // WaveInit sets GroupDir true
    bool reset_step; // WaveReset sets GroupStep 0
};

constexpr std::array<WaveKind, WAVE_TYPES> KINDS = {{
    {Layout::Block, 4, 10, 40, 40, -295, -295, true, false, false},      // CPU
    {Layout::Staggered, 10, 3, 30, 30, 15, 15, false, false, false},     // SAUCER
    {Layout::Mirrored, 4, 10, 40, 40, -370, -400, true, false, false},   // YELLOW
    {Layout::Staggered, 16, 3, 48, 48, 15, 15, true, true, true},        // DONUT
    {Layout::Block, 3, 10, 40, 30, -295, -295, true, false, false},      // WHAT
    {Layout::Staggered, 16, 3, 48, 48, 15, 15, true, true, true},        // TIE
    {Layout::Aliens, 0, 0, 0, ALIEN_COUNT, 0, 0, false, false, false},   // ALIEN
    {Layout::Staggered, 16, 3, 48, 48, 15, 15, true, true, true},        // TRI
    {Layout::Mirrored, 4, 10, 40, 40, -370, -400, true, false, false},   // GHOST
    {Layout::Staggered, 10, 3, 30, 30, 15, 15, false, false, false},     // PINAPPL
}};

// Formation geometry.
constexpr Integer WRAP_X = SCREEN_W;  // formations wrap round at the screen's width
constexpr int STAGGER_DX = 32, STAGGER_ROW_DX = 16, STAGGER_DY = 20;
constexpr int MIRROR_DX = 80, MIRROR_DY = 40, MIRROR_WRAP_Y = 400;
constexpr int BLOCK_DX = 60, BLOCK_DY = 30, BLOCK_WRAP_Y = 300;
constexpr int STAGGER_INDEX = 3;  // index 3c + r
constexpr int LINE_INDEX = 10;    // index 10c + r

// Aliens.
constexpr Integer ALIEN_HOME_X = 160, ALIEN_HOME_Y = 230, ALIEN_ENTRY_Y = -10;
constexpr Integer ALIEN_WAITING_BELOW = SCREEN_H;
constexpr uint16_t ALIEN_ENTRY_ODDS = 100;

// Shots and hits.
constexpr uint16_t SHOT_ODDS = 20;
constexpr Integer HIT_BELOW = 5;  // the shot test reaches this far below the sprite
constexpr Integer SHOT_FALL = 4;
constexpr Integer SHOT_GONE_Y = SCREEN_H;

// Movement.
constexpr Integer BOUNCE_TOP = 15, BOUNCE_BOTTOM = 100;
constexpr Integer WHAT_RIGHT = 120;
constexpr Byte YELLOW_TURN = 15, GHOST_TURN = 10, WHAT_TURN = 14;
constexpr uint16_t WHAT_TURN_ODDS = 5;

// The second remainder makes negative values wrap as well: -5 gives 315, and 325 gives 5.
Integer wrap_x(int x) { return Integer(((x % WRAP_X) + WRAP_X) % WRAP_X); }

// Turns the group only outside rows 15 to 100; between them the direction stays as it is.
void bounce() {
    if (GroupPos.Y < BOUNCE_TOP)
        GroupDir = true;
    else if (GroupPos.Y > BOUNCE_BOTTOM)
        GroupDir = false;
}

Integer plus_minus_one() { return GroupDir ? 1 : -1; }

// X moves by `step` to the right or left by GroupDir and wraps at 320.
void sideways_wrapped(Integer step) {
    int x = GroupPos.X + (GroupDir ? step : -step);
    GroupPos.X = Integer(x < 0 ? x + WRAP_X : x % WRAP_X);
}

// A line sinks on the frames `sinks` marks; after `turn` steps the direction flips.
void sink_and_turn(bool sinks, Byte turn, Integer wrap_y) {
    if (sinks) {
        ++GroupPos.Y;
        ++GroupStep;
        if (GroupStep > turn) {
            GroupDir = !GroupDir;
            GroupStep = 0;
        }
    }
    // Rows are placed modulo the same height, so going from 401 to 1 moves no enemy on the screen.
    if (GroupPos.Y > wrap_y) GroupPos.Y = Integer(GroupPos.Y - wrap_y);
}

// WHAT (step 1) and CPU (step 2): back and forth between 0 and 120 while
// sinking, turning at random now and then.
void block_move(Integer step) {
    GroupPos.X = Integer(GroupPos.X + (GroupDir ? step : -step));
    // The edge is tested after the step, so X goes one step past it: CPU reaches 122 before it
    // turns back.
    if (GroupPos.X < 0)
        GroupDir = true;
    else if (GroupPos.X > WHAT_RIGHT)
        GroupDir = false;
    if (EnmFrame == 0) {
        ++GroupPos.Y;
        ++GroupStep;
        if (GroupStep > WHAT_TURN) {
            // The draw comes once in 15 sinking steps and turns the block one time in five; the
            // count restarts either way.
            if (pc::Random(WHAT_TURN_ODDS) == 0) GroupDir = !GroupDir;
            GroupStep = 0;
        }
    }
    if (GroupPos.Y > BLOCK_WRAP_Y) GroupPos.Y = Integer(GroupPos.Y - BLOCK_WRAP_Y);
}

// The formations that sweep right and bob: pixels a frame to the right,
// the length of the GroupStep cycle and the step of it that moves them up
// or down.
constexpr int BOB_NEVER = -2, BOB_EVERY_STEP = -1;
// bob_at is compared with GroupStep before it advances. DONUT thus moves up or down once in 21
// frames, TRI once in 5, PINAPPL on every second frame and TIE on each one.
struct Sweep {
    Integer dx;
    Byte cycle;
    int bob_at;
};
constexpr Sweep SAUCER_SWEEP = {4, 1, BOB_NEVER};  // and leaves GroupStep alone
constexpr Sweep PINAPPL_SWEEP = {4, 2, 0};
constexpr Sweep DONUT_SWEEP = {4, 21, 20};
constexpr Sweep TIE_SWEEP = {4, 21, BOB_EVERY_STEP};
constexpr Sweep TRI_SWEEP = {3, 5, 0};
constexpr Integer YELLOW_DX = 4, GHOST_DX = 1, WHAT_DX = 1, CPU_DX = 2;

void sweep(const Sweep& m) {
    GroupPos.X = wrap_x(GroupPos.X + m.dx);
    if (m.bob_at == BOB_NEVER) return;
    if (m.bob_at == BOB_EVERY_STEP || GroupStep == m.bob_at) GroupPos.Y = Integer(GroupPos.Y + plus_minus_one());
    // The remainder also brings a count left over from another wave back into range: 17 with a
    // cycle of 2 becomes 0.
    GroupStep = Byte((GroupStep + 1) % m.cycle);
    bounce();
}

void move_group(Byte type) {
    switch (type) {
        case WAVE_SAUCER: sweep(SAUCER_SWEEP); break;
        case WAVE_PINAPPL: sweep(PINAPPL_SWEEP); break;
        case WAVE_DONUT: sweep(DONUT_SWEEP); break;
        case WAVE_TIE: sweep(TIE_SWEEP); break;
        case WAVE_TRI: sweep(TRI_SWEEP); break;
        case WAVE_YELLOW:
            sideways_wrapped(YELLOW_DX);
            sink_and_turn(EnmFrame == 0, YELLOW_TURN, MIRROR_WRAP_Y);
            break;
        case WAVE_GHOST:
            sideways_wrapped(GHOST_DX);
            sink_and_turn(EnmFrame != 0, GHOST_TURN, MIRROR_WRAP_Y);
            break;
        case WAVE_WHAT: block_move(WHAT_DX); break;
        case WAVE_CPU: block_move(CPU_DX); break;
        default: break;
    }
}

// Staggered waves have 3 rows and the other formations 10, so no two enemies share an index. The
// last WHAT enemy, column 2 and row 9, has index 29.
int enemy_index(Layout layout, int c, int r) {
    return layout == Layout::Staggered ? STAGGER_INDEX * c + r : LINE_INDEX * c + r;
}

void place_formation(Byte type) {
    const WaveKind& k = KINDS[type];
    GroupPos.X = 0;
    GroupPos.Y = k.start_y;
}

// Home row 230 lies below 200, so the aliens start out waiting and enter one by one at random.
void revive_aliens() {
    for (Alien& a : Aliens) a = {ALIEN_HOME_X, ALIEN_HOME_Y, 1};
}

void move_aliens() {
    for (Alien& a : Aliens) {
        if (!a.alive) continue;
        // A waiting alien has a 1 in 100 chance a frame to enter at the top. One that falls past
        // row 200 unharmed waits again and can return.
        if (a.y > ALIEN_WAITING_BELOW) {
            if (pc::Random(ALIEN_ENTRY_ODDS) == 0) {
                a.x = Integer(pc::Random(WRAP_X));
                a.y = ALIEN_ENTRY_Y;
            }
        } else {
            ++a.y;
            a.alive = EnemyHit(a.x, a.y) ? 1 : 0;
        }
    }
}

const Sprite& frame_drawn() { return EnmBitmaps[EnmFrame % ENEMY_FRAMES]; }

}  // namespace

// Derives an enemy's place from GroupPos, so moving the group moves the whole formation. The y
// remainder keeps the sign of a negative value, and rows that have not yet come down stay above
// the screen instead of appearing at the bottom.
void EnemyPlace(Byte type, int c, int r, Integer& x, Integer& y) {
    const WaveKind& k = KINDS[type];
    switch (k.layout) {
        case Layout::Staggered:
            // Columns are 32 apart and 320 / 32 = 10, so in the 16-column waves c and c + 10 share
            // a place.
            x = Integer((STAGGER_DX * c + GroupPos.X + STAGGER_ROW_DX * r) % WRAP_X);
            y = Integer(STAGGER_DY * r + GroupPos.Y);
            break;
        case Layout::Mirrored: {
            // Odd rows are mirrored and so travel against the even ones: with column 1 and X = 10,
            // b is 90, and an odd row stands at 230.
            const int b = MIRROR_DX * c + GroupPos.X;
            if (r % 2 == 0) {
                x = Integer(b % WRAP_X);
            } else {
                const int m = (WRAP_X - b) % WRAP_X;  // remainder with the dividend's sign
                x = Integer(m < 0 ? m + WRAP_X : m);
            }
            y = Integer((MIRROR_DY * r + GroupPos.Y) % MIRROR_WRAP_Y);
            break;
        }
        case Layout::Block:
            x = Integer(BLOCK_DX * c + GroupPos.X);
            y = Integer((BLOCK_DY * r + GroupPos.Y) % BLOCK_WRAP_Y);
            break;
        case Layout::Aliens: x = y = 0; break;
    }
}

// Returns whether the enemy is still alive, which the callers store. The sprite is drawn before
// the tests, so it still shows in the frame in which it is destroyed.
bool EnemyHit(Integer x, Integer y) {
    const Integer w = EnmWidth, h = EnmHeight;
    // PlyShot.Active is not looked at, so the parked shot counts too, and clearing Active below
    // does not stop a second enemy from being hit in the same frame.
    const Integer sx = PlyShot.X, sy = PlyShot.Y;
    const Integer px = PlyXCoord, py = PlyYCoord, pw = PlyWidth, ph = PlyHeight;
    if (pc::Random(SHOT_ODDS) == 0) SpawnEnmShot(wrap_x(x + w / 2), Integer(y + h));
    const Sprite& pic = frame_drawn();
    bool shot_hit, wrapped_ship_hit = false;
    const Integer bottom = Integer(y + h + HIT_BELOW);
    // The sprite crosses the right edge and is drawn and tested in two parts. At x = 305 and width
    // 30 they start at 305 and -15, and the shot is tested against columns 305 to 319 and 0 to 15.
    if (x > WRAP_X - w) {
        PutPBMMaskedClip(x, y, pic);
        PutPBMMaskedClip(Integer(x - WRAP_X), y, pic);
        shot_hit = InRect(sx, sy, x, y, WRAP_X - 1, bottom) ||
                   InRect(sx, sy, 0, y, Integer(x - WRAP_X + w), bottom);
        wrapped_ship_hit = InRect(Integer(x - WRAP_X), y, Integer(px - w), Integer(py - h),
                                  Integer(px + pw), Integer(py + ph));
    } else {
        PutPBMMaskedClipY(x, y, pic);
        shot_hit = InRect(sx, sy, x, y, Integer(x + w), bottom);
    }
    // Growing the ship's rectangle by the enemy's size to the left and upwards turns the overlap
    // test into a test of one corner: a ship 20 wide at 100 meets an enemy 30 wide from x = 70 to
    // 120.
    const bool ship_hit = InRect(x, y, Integer(px - w), Integer(py - h), Integer(px + pw), Integer(py + ph));
    bool destroyed = false;
    // Can run more than once for one enemy, when shot and ship both touch it. Points are added
    // each time, but NumEnemy drops only once.
    auto destroy = [&] {
        PlyScore += EnemyPoints();
        if (!destroyed && NumEnemy > 0) --NumEnemy;
        destroyed = true;
    };
    if (shot_hit) {
        destroy();
        PlyShot.Active = false;
        ExplosionStart();
    }
    for (bool hit : {wrapped_ship_hit, ship_hit})
        if (hit) {
            destroy();
            PlyHit = true;
        }
    return !destroyed;
}

void SpawnEnmShot(Integer x, Integer y) {
    if (EnmShotCount >= MaxEnmShot) return;
    // Slots run from 1 to MaxEnmShot. The search leaves out the last one: the count is below the
    // maximum, so if the others are taken, that one is free. This needs EnmShotCount to match the
    // number of active slots.
    int slot = MaxEnmShot;
    for (int i = 1; i < MaxEnmShot; ++i)
        if (!EnmShots[size_t(i)].Active) {
            slot = i;
            break;
        }
    EnmShots[size_t(slot)] = {true, x, y};
    ++EnmShotCount;
}

void MoveEnmShots() {
    if (EnmShotCount == 0) return;
    const Integer px = PlyXCoord, py = PlyYCoord, pw = PlyWidth, ph = PlyHeight;
    for (int i = 1; i <= MaxEnmShot; ++i) {
        Shot& s = EnmShots[size_t(i)];
        if (!s.Active) continue;
        if (s.Y < SHOT_GONE_Y) {
            if (s.Y > SHOT_VISIBLE_FROM)
                Line(Word(s.X), Word(s.Y), Word(s.X), Word(s.Y + SHOT_LENGTH), ENEMY_SHOT_COLOUR);
            s.Y = Integer(s.Y + SHOT_FALL);
            // Tests the position after the step. An earlier hit in the frame is kept, and the shot
            // itself flies on.
            if (!PlyHit) PlyHit = InRect(s.X, s.Y, px, py, Integer(px + pw), Integer(py + ph + HIT_BELOW));
        }
        // Stands outside the test above so that a shot reaching row 200 in this step, or fired
        // from below it, frees its slot at once.
        if (s.Y >= SHOT_GONE_Y) {
            s.Active = false;
            --EnmShotCount;
        }
    }
}

void ClearEnmShots() {
    for (int i = 1; i <= MaxEnmShot; ++i) EnmShots[size_t(i)].Active = false;
    EnmShotCount = 0;
}

bool LoadEnmBitmaps(const std::string& name, std::string* missing) {
    for (int k = 0; k < ENEMY_FRAMES; ++k) {
        const std::string file = name + std::to_string(k + 1) + ".PBM";
        EnmBitmaps[size_t(k)] = LoadSprite(file);
        // Either all frames are loaded or none: a missing one releases those already read and
        // reports its name.
        if (EnmBitmaps[size_t(k)].empty()) {
            if (missing) *missing = file;
            FreeEnmBitmaps();
            return false;
        }
    }
    // The size of the first frame serves for the hit tests of all frames.
    SpriteDim(EnmBitmaps[0], EnmWidth, EnmHeight);
    return true;
}

void FreeEnmBitmaps() {
    for (Sprite& s : EnmBitmaps) Sprite().swap(s);
}

bool WaveInit(Byte type, std::string* missing) {
    const WaveKind& k = KINDS[type];
    if (k.layout != Layout::Aliens) ClearEnmShots();
    // On failure the enemy count, the alive bytes and the group position keep their old values.
    if (!LoadEnmBitmaps(WAVE_NAMES[type], missing)) return false;
    NumEnemy = k.enemies;
    if (k.layout == Layout::Aliens) {
        revive_aliens();
        return true;
    }
    EnmAlive.assign(size_t(k.alive_bytes), 1);
    place_formation(type);
    if (k.init_step) GroupStep = 0;
    if (k.init_dir) GroupDir = true;
    return true;
}

void WaveMove(Byte type) {
    const WaveKind& k = KINDS[type];
    if (k.layout == Layout::Aliens) {
        move_aliens();
        return;
    }
    for (int c = 0; c < k.columns; ++c)
        for (int r = 0; r < k.rows; ++r) {
            Byte& alive = EnmAlive[size_t(enemy_index(k.layout, c, r))];
            if (!alive) continue;
            Integer x = 0, y = 0;
            EnemyPlace(type, c, r, x, y);
            alive = EnemyHit(x, y) ? 1 : 0;
        }
    // The group moves after all enemies have been placed, so they share one GroupPos within a
    // frame. Shots fired in the loop above already fall in the same frame.
    MoveEnmShots();
    move_group(type);
}

void WaveReset(Byte type) {
    const WaveKind& k = KINDS[type];
    ClearEnmShots();
    if (k.layout == Layout::Aliens) {
        revive_aliens();
        return;
    }
    // EnmAlive and NumEnemy are left alone, so a formation comes back with only its surviving
    // enemies.
    GroupPos.X = 0;
    GroupPos.Y = k.reset_y;
    if (k.reset_step) GroupStep = 0;
}

void WaveFree(Byte) {
    // Swapping with an empty vector gives the memory back. A formation wave needs WaveInit again
    // before WaveMove, which indexes these bytes.
    std::vector<Byte>().swap(EnmAlive);
    FreeEnmBitmaps();
}
