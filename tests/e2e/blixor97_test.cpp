// blixor97 end to end, headless with input scripts: a whole game (steering,
// firing, a cleared level, lives lost, the debug display in cheat mode, a
// level warp, game over) checked in its screenshots; the ten wave types in
// turn through level warps; turbo mode's pace; and
// the failures (no mouse, no PALETTE.SCR, a damaged master file, a missing
// phrase, a truncated master entry).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const fs::path BIN = PLANOR_BIN_DIR;
const fs::path ART = BIN / "../assets/blixor97/art";

const std::string CALIBRATION = "SpkVoice_Init: Testing speed\n  SoundDelay = ";
const std::string MASTER_MESSAGE =
    "\nErro:  Arquivo BLIXOR97.DAT danificado ou inexistente.\n"
    "Error: BLIXOR97.DAT data file damaged or not found.\n\n\n";

constexpr uint8_t LIVES_COLOUR = 40, TEXT_WHITE = 255, BAR_BLUE = 14;
constexpr int FLAME_ROW = 177 + 12;  // the life marker's flame, below digits and bar

// The game palette as screenshot colours.
std::array<uint32_t, 256> game_rgb() {
    const std::string scr = e2e::read_file(BIN / "PALETTE.SCR");
    std::array<uint32_t, 256> rgb{};
    for (int i = 0; i < 256; ++i) {
        const size_t at = 5 + 3 * size_t(i);
        rgb[size_t(i)] = e2e::dac_rgb(uint8_t(scr[at]), uint8_t(scr[at + 1]), uint8_t(scr[at + 2]));
    }
    return rgb;
}

struct Pbm {
    int w = 0, h = 0;
    std::string bytes;
    uint8_t at(int x, int y) const { return uint8_t(bytes[2 + size_t(x % 4) * (w / 4) * h + size_t(y) * (w / 4) + x / 4]); }
};

Pbm read_pbm(const std::string& name) {
    Pbm p;
    p.bytes = e2e::read_file(ART / name);
    if (p.bytes.size() >= 2) {
        p.w = 4 * uint8_t(p.bytes[0]);
        p.h = uint8_t(p.bytes[1]);
    }
    return p;
}

// Left x of every place in rows [y0, y1) where one of the type's frames shows whole.
std::vector<std::pair<int, int>> find_enemies(const e2e::Picture& shot, const std::string& type) {
    const auto rgb = game_rgb();
    std::vector<std::pair<int, int>> found;
    for (int k = 1; k <= 3; ++k) {
        const Pbm p = read_pbm(type + std::to_string(k) + ".PBM");
        if (p.w == 0) continue;
        for (int y = 0; y + p.h <= 173; ++y)
            for (int x = 0; x + p.w <= shot.width; ++x) {
                bool all = true;
                for (int py = 0; py < p.h && all; ++py)
                    for (int px = 0; px < p.w && all; ++px) {
                        const uint8_t c = p.at(px, py);
                        all = c == 0 || shot.at(x + px, y + py) == rgb[c];
                    }
                if (all) found.emplace_back(x, y);
            }
    }
    return found;
}

// Left x of the ship on its row (its lower half, which no shot covers).
std::optional<int> ship_x(const e2e::Picture& shot) {
    const auto rgb = game_rgb();
    const Pbm p = read_pbm("PLAYER.PBM");
    const int top = 174 - p.h;
    for (int x = 0; x + p.w <= shot.width; ++x) {
        bool all = true;
        for (int py = p.h / 2; py < p.h && all; ++py)
            for (int px = 0; px < p.w && all; ++px) {
                const uint8_t c = p.at(px, py);
                all = c == 0 || shot.at(x + px, top + py) == rgb[c];
            }
        if (all) return x;
    }
    return std::nullopt;
}

// Life marks in the status bar: one flame each in the flame row.
int lives_shown(const e2e::Picture& shot) {
    const uint32_t gold = game_rgb()[LIVES_COLOUR];
    int runs = 0;
    bool in = false;
    for (int x = 0; x < shot.width; ++x) {
        const bool g = shot.at(x, FLAME_ROW) == gold;
        runs += g && !in;
        in = g;
    }
    return runs;
}

int count_rgb(const e2e::Picture& shot, uint32_t rgb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += shot.at(x, y) == rgb;
    return n;
}

// The files beside the game besides the palette and the master file: the
// first title's pictures and the spoken phrases.
void install_rest(const fs::path& dir) {
    for (const char* f : {"TITLE1.SCR", "TITLE2.SCR", "LETSGO.RAW", "XLIFE.RAW", "PAUSE.RAW", "CHEAT.RAW",
                          "IAAAHOOO.RAW"})
        fs::copy_file(BIN / f, dir / f);
}

// The title sequence up to its star field (the first picture, its scroll
// and the fade), then Enter, the fade out and the spoken LETSGO.RAW: the
// game starts.
constexpr const char* TITLE_TO_GAME = "wait 420\nkey Enter\nwait 64\nwait 56\n";
// After a game: the name (or the cheater notice), the table, Esc at the next title.
constexpr const char* SCORES_TO_EXIT = "wait 200\nkey Enter\nwait 30\nkey Space\nwait 420\nkey Esc\n";

class Blixor97 : public ::testing::Test {
protected:
    void install(bool palette = true, bool master = true) {
        if (palette) fs::copy_file(BIN / "PALETTE.SCR", dir_.path() / "PALETTE.SCR");
        if (master) fs::copy_file(BIN / "BLIXOR97.DAT", dir_.path() / "BLIXOR97.DAT");
        install_rest(dir_.path());
    }
    e2e::Outcome play(const std::string& script, std::vector<std::string> env = {}) {
        env.push_back(e2e::script_env(dir_.path(), script));
        env.push_back(e2e::shots_env(dir_.path()));
        return e2e::run("blixor97", dir_.path(), {}, env);
    }
    e2e::Picture shot(const std::string& name) { return e2e::read_png(dir_.path() / name); }
    e2e::ScratchDir dir_;
};

// The wave types in the order of the levels (level 1 brings SAUCER).
const std::array<const char*, 10> LEVEL_TYPES = {"SAUCER", "YELLOW", "DONUT", "WHAT",   "TIE",
                                                 "ALIEN",  "TRI",    "GHOST", "PINAPPL", "CPU"};

// Index into LEVEL_TYPES of the wave the shot shows, -1 if none.
int wave_shown(const e2e::Picture& p) {
    for (size_t i = 0; i < LEVEL_TYPES.size(); ++i)
        if (!find_enemies(p, LEVEL_TYPES[i]).empty()) return int(i);
    return -1;
}

constexpr int PLAY_SHOTS = 24, PLAY_SHOT_EVERY = 250;

// Cheat mode and ten lives, keyboard steering, a step to the left, then Ctrl
// held to fire for 6000 retraces with a shot every 250; then the debug
// display, a level warp and Esc; the cheater notice, the table, Esc at the title.
std::string whole_game_script() {
    std::string s = std::string("wait 420\nshot title.png\nkey Enter\nwait 64\nwait 56\nwait 160\nshot start.png\n") +
                    "key F10\nwait 70\nkey l\nwait 70\nkey k\nwait 40\n"  // each cheat speaks CHEAT.RAW
                    "keydown Left\nwait 30\nkeyup Left\nkeydown Ctrl\n";
    for (int i = 0; i < PLAY_SHOTS; ++i)
        s += "wait " + std::to_string(PLAY_SHOT_EVERY) + "\nshot play" + std::to_string(i) + ".png\n";
    s += "keyup Ctrl\nwait 20\nshot prewarp.png\nkey d\nwait 10\nshot debug.png\nkey Space\nwait 20\n"
         "key j\nwait 500\nshot warp.png\nkey Esc\nwait 60\nshot over.png\n";
    s += SCORES_TO_EXIT;
    return s;
}

TEST_F(Blixor97, WholeGamePlayedByAScript) {
    install();
    const e2e::Outcome r = play(whole_game_script());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(CALIBRATION, 0), 0u) << r.out;
    const auto rgb = game_rgb();

    const e2e::Picture title = shot("title.png");
    ASSERT_TRUE(title.loaded());
    EXPECT_EQ(title.width, 320);
    EXPECT_EQ(title.height, 200);
    int name_pixels = 0;  // the game's name in large letters over the star field
    for (int y = 12; y < 68; ++y)
        for (int x = 0; x < 320; ++x) name_pixels += title.at(x, y) != 0;
    EXPECT_GT(name_pixels, 3000) << "the game's name";

    const e2e::Picture start = shot("start.png");
    EXPECT_GE(find_enemies(start, "SAUCER").size(), 24u) << "level 1, the whole wave";
    EXPECT_EQ(lives_shown(start), 5);
    EXPECT_EQ(ship_x(start), 292) << "where the mouse driver holds it";
    EXPECT_GT(count_rgb(start, rgb[BAR_BLUE], 0, 174, 320, 175), 300) << "status bar";

    // Steered left with the arrow key for 15 frames of 5 pixels.
    EXPECT_EQ(ship_x(shot("play0.png")), 292 - 75);

    // While firing: saucers shot down, then the next wave; lives lost on the way.
    int first_yellow = -1, fewest_saucers = 30, most_lives = 0;
    bool life_lost = false;
    for (int i = 0; i < PLAY_SHOTS; ++i) {
        const e2e::Picture p = shot("play" + std::to_string(i) + ".png");
        ASSERT_TRUE(p.loaded()) << i;
        const int saucers = int(find_enemies(p, "SAUCER").size());
        if (first_yellow < 0) fewest_saucers = std::min(fewest_saucers, saucers);
        if (first_yellow < 0 && !find_enemies(p, "YELLOW").empty()) first_yellow = i;
        if (first_yellow >= 0) {
            EXPECT_EQ(saucers, 0) << "level 1 stays cleared, shot " << i;
        }
        const int lives = lives_shown(p);
        life_lost = life_lost || (lives > 0 && lives < most_lives);
        most_lives = std::max(most_lives, lives);
    }
    EXPECT_LT(fewest_saucers, 10) << "the shots hit";
    EXPECT_GE(first_yellow, 0) << "level 1 cleared, level 2 shown";
    EXPECT_TRUE(life_lost);

    const e2e::Picture debug = shot("debug.png");
    for (int line = 0; line < 6; ++line)
        EXPECT_GT(count_rgb(debug, rgb[TEXT_WHITE], 0, 16 * line, 200, 16 * line + 16), 0) << "debug line " << line;
    EXPECT_EQ(count_rgb(debug, rgb[TEXT_WHITE], 0, 96, 320, 200), 0);
    EXPECT_EQ(count_rgb(debug, rgb[BAR_BLUE], 0, 174, 320, 175), 0) << "the display alone";

    const int before = wave_shown(shot("prewarp.png"));
    ASSERT_GE(before, 0) << "a wave on screen before the warp";
    EXPECT_EQ(wave_shown(shot("warp.png")), (before + 1) % 10) << "the warp to the next level";

    const e2e::Picture over = shot("over.png");
    // The game was cheated: the notice that cheaters cannot save, in white.
    EXPECT_GT(count_rgb(over, 0xFFFFFF, 0, 77, 320, 122), 300) << "REMEMBER: CHEATERS CAN'T SAVE HIGH SCORES";
    EXPECT_EQ(count_rgb(over, rgb[BAR_BLUE], 0, 174, 320, 175), 0);
}

// P typed while LETSGO.RAW speaks, before the refill, does not pause the
// game afterwards. A pause would wait for a P that never comes, and the
// script could not end the game.
TEST_F(Blixor97, PTypedBeforeTheRefillDoesNotPauseAfterwards) {
    install();
    const e2e::Outcome r = play("wait 420\nkey Enter\nwait 84\nkey p\nwait 220\n"
                                "shot a.png\nwait 10\nshot b.png\nkey Esc\n" +
                                std::string(SCORES_TO_EXIT));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const e2e::Picture a = shot("a.png"), b = shot("b.png");
    ASSERT_TRUE(a.loaded() && b.loaded());
    EXPECT_GE(find_enemies(a, "SAUCER").size(), 24u) << "in play";
    int moved = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) moved += a.at(x, y) != b.at(x, y);
    EXPECT_GT(moved, 100) << "the wave and the stars go on moving";
}

TEST_F(Blixor97, TheMouseSteersTheShipAndItsButtonFires) {
    install();
    // The driver counts two units a pixel in this mode: pixel 50 is unit 100.
    const e2e::Outcome r = play(std::string(TITLE_TO_GAME) + "wait 160\nmove 50 100\nwait 6\nshot moved.png\n"
                                "press left\nwait 10\nshot fired.png\nrelease left\nwait 4\n"
                                "move 300 100\nwait 6\nshot right.png\nkey Esc\n" + SCORES_TO_EXIT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ship_x(shot("moved.png")), 100);
    const e2e::Picture fired = shot("fired.png");
    constexpr uint8_t SHOT_COLOUR = 10;
    EXPECT_GE(count_rgb(fired, game_rgb()[SHOT_COLOUR], 114, 40, 115, 150), 6) << "the shot above the nose";
    EXPECT_EQ(ship_x(shot("right.png")), 292) << "the range set for the ship's width";
}

// Where the first row of saucers stands in its 32-pixel spacing.
std::optional<int> saucer_phase(const e2e::Picture& p) {
    for (const auto& [x, y] : find_enemies(p, "SAUCER"))
        if (y == 15) return x % 32;
    return std::nullopt;
}

TEST_F(Blixor97, TurboModeMovesTheWaveTwiceAsFarInTheSameRetraces) {
    for (bool turbo : {false, true}) {
        e2e::ScratchDir d;
        fs::copy_file(BIN / "PALETTE.SCR", d.path() / "PALETTE.SCR");
        fs::copy_file(BIN / "BLIXOR97.DAT", d.path() / "BLIXOR97.DAT");
        install_rest(d.path());
        // T (or, for the same timing, B twice) while the wave is on screen.
        const std::string keys = turbo ? "key t\n" : "key b\nwait 40\nkey b\n";
        const std::string script = std::string(TITLE_TO_GAME) + "wait 160\n" + keys +
                                   "wait 60\nshot a.png\nwait 4\nshot b.png\nkey Esc\n" + SCORES_TO_EXIT;
        const e2e::Outcome r = e2e::run("blixor97", d.path(), {},
                                        {e2e::script_env(d.path(), script), e2e::shots_env(d.path())});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto a = saucer_phase(e2e::read_png(d.path() / "a.png"));
        const auto b = saucer_phase(e2e::read_png(d.path() / "b.png"));
        ASSERT_TRUE(a && b) << "turbo " << turbo;
        // 4 px a frame: 2 frames in 4 retraces, or 4 frames in turbo mode.
        EXPECT_EQ((*b - *a + 32) % 32, turbo ? 16 : 8) << "turbo " << turbo;
    }
}

TEST_F(Blixor97, WithoutAMouseDriverItSaysSoInBothLanguagesAndEndsWith255) {
    install();
    const e2e::Outcome r = play("key Esc\n", {"PLANOR_MOUSE=none"});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out,
              "\nERROR: You need a mouse in order to run this game.\n\n"
              "ERRO:  Voc\xC3\xAA precisa de um mouse para rodar este jogo.\n");
}

TEST_F(Blixor97, MissingPaletteFileEndsTheProgramWithItsMessage) {
    install(false, true);
    const e2e::Outcome r = play("wait 100\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error: PALETTE.SCR palette file not found.\n"), std::string::npos) << r.out;
}

TEST_F(Blixor97, DamagedMasterFileIsReportedAndTheGameReadsItsFilesFromTheDisk) {
    install(true, false);
    // A directory that claims files beyond the end of the file.
    const std::string damaged = std::string("\x02\x00\x0APLAYER.PBM\x00\x10\x00\x00\xFF\x00\x00\x00", 20);
    std::ofstream(dir_.path() / "BLIXOR97.DAT", std::ios::binary) << damaged;
    for (const auto& e : fs::directory_iterator(ART))
        if (e.path().extension() == ".PBM") fs::copy_file(e.path(), dir_.path() / e.path().filename());
    const e2e::Outcome r = play(std::string(TITLE_TO_GAME) + "wait 200\nshot loose.png\nkey Esc\n" + SCORES_TO_EXIT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(MASTER_MESSAGE), std::string::npos) << r.out;
    EXPECT_GE(find_enemies(shot("loose.png"), "SAUCER").size(), 24u) << "the loose PBM files";
}

TEST_F(Blixor97, MissingShipRefusesTheGameWithAMessageAndReturnsToTheTitle) {
    install(true, false);
    const e2e::Outcome r =
        play(std::string(TITLE_TO_GAME) + "wait 20\nshot refused.png\nkey Space\nwait 420\nshot title.png\nkey Esc\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(MASTER_MESSAGE), std::string::npos);
    const e2e::Picture p = shot("refused.png");
    EXPECT_GT(count_rgb(p, game_rgb()[TEXT_WHITE], 0, 92, 320, 108), 0) << "PLAYER.PBM NOT FOUND";
    EXPECT_EQ(count_rgb(p, game_rgb()[BAR_BLUE], 0, 174, 320, 175), 0) << "no play screen";
    // No game was played, so no end screen: straight back to the title.
    const e2e::Picture title = shot("title.png");
    int name_pixels = 0;  // the game's name in large letters
    for (int y = 12; y < 68; ++y)
        for (int x = 0; x < 320; ++x) name_pixels += title.loaded() && title.at(x, y) != 0;
    EXPECT_GT(name_pixels, 3000);
}

// Cheat mode and ten lives, then each of levels 1 to 9 watched for 900
// retraces (a shot every 60: the bonus count and the refill come first, then
// the wave flies in) and warped away with J. Lost lives shift the timing, so
// the shots are judged as one sequence.
constexpr int WARP_SHOTS = 15, WARP_SHOT_EVERY = 60;

TEST_F(Blixor97, LevelWarpBringsTheTenWaveTypesInTurnEachWithItsOwnSprites) {
    install();
    std::string script = std::string(TITLE_TO_GAME) + "wait 160\nkey F10\nwait 70\nkey l\nwait 70\n";
    // A J that falls into a death (the fade and the refill) is dropped, so
    // each warp gets a second J 250 retraces later: after a death that one
    // acts, after a warp it falls into the bonus count and the refill (at
    // least 327 retraces) and is dropped too. The levels may still come
    // later than planned, so one more round of shots follows the last J.
    const int warps = int(LEVEL_TYPES.size()) - 1, shots = (warps + 2) * WARP_SHOTS;
    for (int i = 0; i < shots; ++i) {
        script += "wait " + std::to_string(WARP_SHOT_EVERY) + "\nshot warp" + std::to_string(i) + ".png\n";
        if (i % WARP_SHOTS == WARP_SHOTS - 1 && i / WARP_SHOTS < warps) script += "key j\nwait 250\nkey j\n";
    }
    // Esc is dropped during a bonus count or a refill, so it comes four
    // times: the game ends, the table closes, the title ends the program
    // (one to spare; the program may end before the last).
    const e2e::Outcome r = play(script + "wait 600\nkey Esc\nwait 300\nkey Esc\nwait 600\nkey Esc\nwait 600\nkey Esc\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The types seen, a run of shots of one type counted once: any other
    // order, or a type matched twice, means two types share a sprite.
    std::vector<int> order;
    for (int i = 0; i < shots; ++i) {
        const int w = wave_shown(shot("warp" + std::to_string(i) + ".png"));
        if (w >= 0 && (order.empty() || order.back() != w)) order.push_back(w);
    }
    std::vector<int> expected(LEVEL_TYPES.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = int(i);
    EXPECT_EQ(order, expected);
}

// Files the game cannot do without once a game starts: each ends the program
// with the run-time layer's I/O error report naming the file, exit code 2.
TEST_F(Blixor97, MissingPhraseOrTruncatedMasterEntryEndsWithAnIoErrorNamingIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"LETSGO.RAW removed (voice is on at start)", [](const fs::path& d) { fs::remove(d / "LETSGO.RAW"); },
         "I/O error on \"LETSGO.RAW\": file not found"},
        {"BLIXOR97.DAT cut after its directory",
         [](const fs::path& d) { fs::resize_file(d / "BLIXOR97.DAT", 2000); },
         "(in BLIXOR97.DAT)\": the entry reaches past the end of the master file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::ScratchDir dir;
        fs::copy_file(BIN / "PALETTE.SCR", dir.path() / "PALETTE.SCR");
        fs::copy_file(BIN / "BLIXOR97.DAT", dir.path() / "BLIXOR97.DAT");
        install_rest(dir.path());
        c.damage(dir.path());
        const e2e::Outcome r =
            e2e::run("blixor97", dir.path(), {}, {e2e::script_env(dir.path(), std::string(TITLE_TO_GAME) + "wait 600\n")});
        EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

}  // namespace
