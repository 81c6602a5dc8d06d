// Enemy waves: formation places, the wrapped sprite and its hit tests, the
// movement rules where they turn, doubled places, the shot pool, the ALIEN
// revival and missing or damaged frames.
#include "game_fixture.h"

using namespace game_test;

namespace {

// Each test begins from the state GameTest resets: no enemies, group at 0, page A drawn, stars
// off. Sprites exist only once give_enemies, give_ship or WaveInit has supplied them.
class Waves : public GameTest {};

struct Place {
    Byte type;
    Integer group_x, group_y;
    int c, r;
    Integer x, y;
};

TEST_F(Waves, FormationPlacesFollowTheLayoutOfEachType) {
    // Saucer and donut rows lie 20 lower and 16 further right each: donut (15, 2) gives 15 * 32 +
    // 2 * 16 = 512, rem 320 = 192, and 15 + 2 * 20 = 55. Yellow rows are 40 apart and odd ones run
    // mirrored, so column 1 is at 80 in row 0 but at 240 in row 1. The remainder keeps its sign,
    // so a group above the screen stays there.
    const Place cases[] = {
        {WAVE_SAUCER, 0, 15, 9, 2, 0, 55},       // 288 + 32 wraps to 0
        {WAVE_SAUCER, 0, 15, 0, 1, 16, 35},
        {WAVE_YELLOW, 0, -370, 0, 1, 0, -330},   // (320 - 0) rem 320
        {WAVE_YELLOW, 0, -370, 1, 1, 240, -330},
        {WAVE_YELLOW, 0, -370, 1, 0, 80, -370},
        {WAVE_YELLOW, 0, 300, 0, 3, 0, 20},      // (120 + 300) rem 400
        {WAVE_CPU, 0, -295, 0, 9, 0, -25},
        {WAVE_CPU, 0, 300, 0, 9, 0, 270},        // (270 + 300) rem 300, below the screen
        {WAVE_WHAT, 10, -295, 2, 0, 130, -295},
        {WAVE_DONUT, 0, 15, 10, 0, 0, 15},       // columns c and c + 10 share x
        {WAVE_DONUT, 0, 15, 15, 2, 192, 55},
    };
    for (const Place& p : cases) {
        GroupPos = {p.group_x, p.group_y};
        // No case expects -1, so a place that EnemyPlace left unset would fail.
        Integer x = -1, y = -1;
        EnemyPlace(p.type, p.c, p.r, x, y);
        EXPECT_EQ(x, p.x) << WAVE_NAMES[p.type] << " c " << p.c << " r " << p.r;
        EXPECT_EQ(y, p.y) << WAVE_NAMES[p.type] << " c " << p.c << " r " << p.r;
    }
}

TEST_F(Waves, EnemyAcrossTheRightEdgeIsDrawnTwiceAndHitOnlyWithinItsWrappedPart) {
    give_enemies(24, 16);
    give_ship(100);
    const struct {
        Integer shot_x;
        bool hit;
    } shots[] = {{5, true}, {14, true}, {15, false}, {20, false}, {310, true}, {319, true}, {309, false}};
    for (const auto& s : shots) {
        NumEnemy = 1;
        PlyScore = 0;
        PlyShot = {true, s.shot_x, 40};
        const bool alive = EnemyHit(310, 30);
        EXPECT_EQ(alive, !s.hit) << "shot at x " << s.shot_x;
        EXPECT_EQ(PlyScore, s.hit ? 12 : 0) << "shot at x " << s.shot_x;  // level 1
        EXPECT_EQ(PlyShot.Active, !s.hit);
    }
    // Both copies are on the page: columns 310..319 and 0..13.
    EXPECT_EQ(page_pixel(310, 30), ENEMY_COLOUR);
    EXPECT_EQ(page_pixel(319, 45), ENEMY_COLOUR);
    EXPECT_EQ(page_pixel(0, 30), ENEMY_COLOUR);
    EXPECT_EQ(page_pixel(13, 45), ENEMY_COLOUR);
    EXPECT_EQ(page_pixel(14, 30), 0);
    EXPECT_EQ(page_pixel(309, 30), 0);
}

TEST_F(Waves, AnEnemyShotDownScoresTwiceTheLevelPlusTen) {
    give_enemies(24, 16);
    give_ship(100);
    const struct {
        Byte level;
        LongInt points;
    } cases[] = {{0, 10}, {1, 12}, {10, 30}, {29, 68}};
    for (const auto& c : cases) {
        Level = c.level;
        NumEnemy = 1;
        PlyScore = 1000;
        PlyShot = {true, 40, 40};
        EXPECT_FALSE(EnemyHit(30, 30));
        EXPECT_EQ(PlyScore, 1000 + c.points) << "level " << int(c.level);
    }
}

TEST_F(Waves, ShipTestIsAnInclusiveOverlapAndAlsoSeesTheWrappedCopy) {
    give_enemies(24, 16);
    give_ship(0);
    PlyShot = {true, 200, 0};  // far away
    const Integer top = PlyYCoord;
    const struct {
        Integer x, y;
        bool hit;
    } cases[] = {
        {28, top, true},            // touches the ship's right edge
        {29, top, false},
        {300, top, true},  // its wrapped copy at -20 overlaps the ship at x 0
        {100, Integer(top - 16), false},
        {10, Integer(top - 16), true},
        {10, Integer(top - 17), false},
    };
    for (const auto& c : cases) {
        // At x 300 the enemy ends at 324, past the edge, so its copy at 300 - 320 = -20 is tested
        // too and reaches column 4. Two tested copies must still lower the count by just one.
        NumEnemy = 5;
        PlyHit = false;
        EXPECT_EQ(EnemyHit(c.x, c.y), !c.hit) << c.x << "," << c.y;
        EXPECT_EQ(PlyHit, c.hit) << c.x << "," << c.y;
        EXPECT_EQ(NumEnemy, c.hit ? 4 : 5) << "a hit counts once";
    }
}

TEST_F(Waves, EnemyOnTheShipsNoseFallsToTheParkedShotAndTheShipCountedOnceScoredTwice) {
    give_enemies(24, 16);
    give_ship(100);
    Level = 4;
    UseKeyboard = true;  // the ship stays where it is
    PlayerUpdate();      // parks the shot at the nose: (114, top + 2)
    ASSERT_FALSE(PlyShot.Active);
    NumEnemy = 9;
    EXPECT_FALSE(EnemyHit(100, Integer(PlyYCoord - 10)));
    EXPECT_EQ(NumEnemy, 8);
    EXPECT_EQ(PlyScore, 2 * 18);  // level 4
    EXPECT_TRUE(PlyHit);
}

TEST_F(Waves, WhatTurnsAfterPassing120AndComesBack) {
    give_enemies();
    EnmAlive.assign(40, 0);  // no enemy drawn: only the group moves
    GroupPos = {120, 50};
    GroupDir = true;
    EnmFrame = 1;  // no sinking this frame
    // The step comes before the check: 120 becomes 121, which is past the limit, and only then
    // does the direction flip.
    WaveMove(WAVE_WHAT);
    EXPECT_EQ(GroupPos.X, 121);
    EXPECT_FALSE(GroupDir);
    WaveMove(WAVE_WHAT);
    EXPECT_EQ(GroupPos.X, 120);
}

TEST_F(Waves, MovementRulesOfTheHorizontalMovers) {
    give_enemies();
    // 48 places are enough for the largest formation, so one list serves each type in the table.
    EnmAlive.assign(48, 0);
    const struct {
        Byte type;
        Integer x0;
        bool dir;
        Integer x1;
    } cases[] = {
        {WAVE_SAUCER, 318, false, 2}, {WAVE_TRI, 318, false, 1},   {WAVE_YELLOW, 2, false, 318},
        {WAVE_YELLOW, 318, true, 2},  {WAVE_GHOST, 0, false, 319}, {WAVE_CPU, 10, true, 12},
    };
    // The wrap keeps the overshoot: a saucer steps 4, so 318 becomes 322 and then 2, and a yellow
    // one going left from 2 reaches -2 and then 318.
    for (const auto& c : cases) {
        GroupPos = {c.x0, 50};
        GroupDir = c.dir;
        GroupStep = 1;
        EnmFrame = 1;
        WaveMove(c.type);
        EXPECT_EQ(GroupPos.X, c.x1) << WAVE_NAMES[c.type];
    }
}

TEST_F(Waves, TieBouncesBetweenRows15And100) {
    give_enemies();
    EnmAlive.assign(48, 0);
    GroupPos = {0, 101};
    // For this wave true means downwards; for the WHAT wave it means to the right.
    GroupDir = true;
    WaveMove(WAVE_TIE);  // 102, then the bounce turns it up
    EXPECT_EQ(GroupPos.Y, 102);
    EXPECT_FALSE(GroupDir);
    WaveMove(WAVE_TIE);
    EXPECT_EQ(GroupPos.Y, 101);
}

TEST_F(Waves, OneShotThroughADoubledDonutPlaceKillsBothEnemies) {
    give_enemies(24, 16);
    give_ship(150);
    Level = 3;
    EnmAlive.assign(48, 1);
    NumEnemy = 48;
    GroupPos = {0, 15};
    GroupDir = true;
    // Column 0 and column 10 of row 0 both sit at x 0..24, rows 15..31.
    PlyShot = {true, 10, 20};
    WaveMove(WAVE_DONUT);
    EXPECT_EQ(NumEnemy, 46);
    EXPECT_EQ(PlyScore, 2 * 16);  // level 3
    EXPECT_EQ(EnmAlive[0], 0);
    EXPECT_EQ(EnmAlive[30], 0);
    EXPECT_EQ(EnmAlive[1], 1);
}

TEST_F(Waves, WithOneShotAllowedANewOneStartsOnlyAfterTheFirstLeavesAtRow200) {
    give_ship(0);
    MaxEnmShot = 1;
    ClearEnmShots();
    SpawnEnmShot(300, 180);
    // Refused without a trace, as the pool is full: the count stays 1 and slot 1 keeps the first
    // shot. Slots are numbered from 1.
    SpawnEnmShot(200, 100);
    EXPECT_EQ(EnmShotCount, 1);
    EXPECT_EQ(EnmShots[1].X, 300);
    for (int i = 0; i < 4; ++i) MoveEnmShots();  // 184, 188, 192, 196
    EXPECT_TRUE(EnmShots[1].Active);
    MoveEnmShots();  // 200: gone
    EXPECT_FALSE(EnmShots[1].Active);
    EXPECT_EQ(EnmShotCount, 0);
    SpawnEnmShot(200, 100);
    EXPECT_EQ(EnmShotCount, 1);
    EXPECT_EQ(EnmShots[1].X, 200);
}

TEST_F(Waves, EnemyShotIsDrawnAndHitsTheShipInItsBoxExtendedFiveRows) {
    give_ship(100);
    MaxEnmShot = 3;
    ClearEnmShots();
    SpawnEnmShot(50, 60);
    MoveEnmShots();
    EXPECT_EQ(page_pixel(50, 60), ENEMY_SHOT_COLOUR);
    EXPECT_EQ(page_pixel(50, 65), ENEMY_SHOT_COLOUR);
    EXPECT_EQ(page_pixel(50, 66), 0);
    EXPECT_FALSE(PlyHit);
    ClearEnmShots();
    // Column 128 is 100 + 28, the ship's right edge, which still counts as a touch.
    SpawnEnmShot(128, Integer(PlyYCoord + PlyHeight + 1));  // moves to bottom + 5
    MoveEnmShots();
    EXPECT_TRUE(PlyHit);
}

TEST_F(Waves, ALostLifeBringsAllTwentyAliensBackWithoutRaisingTheCount) {
    InFolder in(art_dir());
    ASSERT_TRUE(WaveInit(WAVE_ALIEN));
    EXPECT_EQ(NumEnemy, 20);
    Aliens[3].alive = 0;
    // Still alive but moved away, so the reset must restore positions as well as the alive flags.
    Aliens[7] = {40, 90, 1};
    NumEnemy = 19;
    WaveReset(WAVE_ALIEN);
    for (const Alien& a : Aliens) {
        EXPECT_EQ(a.alive, 1);
        EXPECT_EQ(a.x, 160);
        EXPECT_EQ(a.y, 230);
    }
    // Twenty aliens are alive while the count says 19, so after a reset the two must not be taken
    // as equal.
    EXPECT_EQ(NumEnemy, 19);
}

TEST_F(Waves, AlienWaveLeavesTheEnemyShotsOfThePreviousWaveFrozen) {
    InFolder in(art_dir());
    MaxEnmShot = 2;
    ClearEnmShots();
    SpawnEnmShot(30, 40);
    ASSERT_TRUE(WaveInit(WAVE_ALIEN));
    WaveMove(WAVE_ALIEN);
    EXPECT_TRUE(EnmShots[1].Active);
    // A moved shot would be at 44: neither WaveInit nor WaveMove touches the pool for this type.
    EXPECT_EQ(EnmShots[1].Y, 40);
}

TEST_F(Waves, WaveInitStartsEachTypeAtItsPlaceWithItsCount) {
    InFolder in(art_dir());
    const struct {
        Byte type;
        Byte enemies;
        Integer y;
    } cases[] = {
        {WAVE_CPU, 40, -295}, {WAVE_SAUCER, 30, 15}, {WAVE_YELLOW, 40, -370}, {WAVE_DONUT, 48, 15},
        {WAVE_WHAT, 30, -295}, {WAVE_TIE, 48, 15},   {WAVE_TRI, 48, 15},      {WAVE_GHOST, 40, -370},
        {WAVE_PINAPPL, 30, 15},
    };
    for (const auto& c : cases) {
        // A position no wave starts at, so WaveInit has to set both coordinates itself.
        GroupPos = {77, 77};
        ASSERT_TRUE(WaveInit(c.type)) << WAVE_NAMES[c.type];
        EXPECT_EQ(NumEnemy, c.enemies) << WAVE_NAMES[c.type];
        EXPECT_EQ(GroupPos.X, 0);
        EXPECT_EQ(GroupPos.Y, c.y) << WAVE_NAMES[c.type];
        EXPECT_EQ(EnmWidth, 24);
        WaveFree(c.type);
    }
    ASSERT_TRUE(WaveInit(WAVE_YELLOW));
    // A reset puts this group 30 rows higher than WaveInit does, at -400 instead of -370.
    WaveReset(WAVE_YELLOW);
    EXPECT_EQ(GroupPos.Y, -400);
}

TEST_F(Waves, FrameMissingFromTheMasterFileIsReadFromTheDisk) {
    ScratchDir dir;
    for (const char* f : {"SAUCER1.PBM", "SAUCER2.PBM", "SAUCER3.PBM"}) fs::copy_file(art_dir() / f, dir.path() / f);
    // Declared after dir, so it is destroyed first and the old folder is current again before dir
    // goes.
    InFolder in(dir.path());
    InitMaster();
    ASSERT_TRUE(AddMasterFile("SAUCER1.PBM"));
    ASSERT_TRUE(AddMasterFile("SAUCER3.PBM"));
    WriteMasterFile("BLIXOR97.DAT");
    DoneMaster();
    // Frames 1 and 3 now exist only in the master file and frame 2 only on the disk, so loading
    // succeeds only if both sources are used.
    fs::remove(dir.path() / "SAUCER1.PBM");
    fs::remove(dir.path() / "SAUCER3.PBM");
    ASSERT_TRUE(OpenGameMaster());
    EXPECT_TRUE(WaveInit(WAVE_SAUCER));
    for (const Sprite& s : EnmBitmaps) EXPECT_EQ(s.size(), 2u + 24 * 16);
    CloseGameMaster();
}

TEST_F(Waves, MissingFrameRefusesTheWaveAndNamesTheFile) {
    ScratchDir dir;
    for (const char* f : {"SAUCER1.PBM", "SAUCER3.PBM"}) fs::copy_file(art_dir() / f, dir.path() / f);
    InFolder in(dir.path());
    std::string missing;
    EXPECT_FALSE(WaveInit(WAVE_SAUCER, &missing));
    EXPECT_EQ(missing, "SAUCER2.PBM");
    // Frame 1 was there to be read, yet no frame may remain after a refusal.
    for (const Sprite& s : EnmBitmaps) EXPECT_TRUE(s.empty());
}

TEST_F(Waves, DamagedFrameDrawsNothing) {
    give_enemies(24, 16);
    Sprite damaged = solid_pbm(24, 16, ENEMY_COLOUR);
    damaged.resize(40);  // the header promises 386 bytes
    for (Sprite& s : EnmBitmaps) s = damaged;
    give_ship(200);
    PlyShot = {true, 300, 0};
    EnemyHit(50, 50);
    // At 310 the enemy crosses the edge, so the wrapped copy is tried with the short data too.
    EnemyHit(310, 50);
    EXPECT_EQ(count_colour(ENEMY_COLOUR, 0, 40, 320, 80), 0);
}

}  // namespace
