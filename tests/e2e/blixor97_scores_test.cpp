// blixor97 end to end: a high score entered by name and shown on the next
// run, a damaged HISCORES.DAT, and the title sequence from its first
// picture to its last text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "game_run.h"
#include "png_picture.h"

namespace {

using game_e2e::GameRun;

std::string bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The colour most used in a region apart from black (the table's text
// colour where the player's score stands).
testpng::Rgb main_colour(const testpng::Picture& p, int x1, int y1, int x2, int y2) {
    std::map<testpng::Rgb, int> n;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (p.at(x, y) != testpng::Rgb{0, 0, 0}) ++n[p.at(x, y)];
    testpng::Rgb best{0, 0, 0};
    int most = 0;
    for (const auto& [c, k] : n)
        if (k > most) {
            most = k;
            best = c;
        }
    return best;
}

// The table screen: entry i (1..10) on row 32 + 9 * (i + 3); the name part
// of a centred line lies left of the dots, about x 90 to 130. Pixels there
// in the text colour (the falling stars have colours of their own).
int name_pixels(const testpng::Picture& table, int entry) {
    const testpng::Rgb text = main_colour(table, 100, 167, 220, 175);  // "YOUR SCORE: ..."
    const int y = 32 + 9 * (entry + 3);
    return table.count(text, 90, y, 130, y + 8);
}

TEST(Blixor97Scores, NameEnteredAfterOneGameIsInTheTableOfTheNext) {
    GameRun run;
    ASSERT_EQ(run.play(game_e2e::SHOOT_TWICE_AND_QUIT).exit_code, 0);
    const std::string first = bytes_of(run.dir() / "HISCORES.DAT");
    ASSERT_EQ(first.size(), 130u);
    EXPECT_EQ(first.substr(0, 4), "\x03" "ACE");
    const int32_t score = int32_t(uint8_t(first[9]) | uint8_t(first[10]) << 8);
    EXPECT_GT(score, 0);  // the first shot hit

    const e2e::Outcome o = run.play(game_e2e::QUIT_AT_ONCE_AS_BO);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::string second = bytes_of(run.dir() / "HISCORES.DAT");
    ASSERT_EQ(second.size(), 130u);
    EXPECT_EQ(second.substr(0, 13), first.substr(0, 13));  // ACE stays first
    EXPECT_EQ(second.substr(13, 3), std::string("\x02") + "BO") << second.substr(13, 13);  // 0 ranks above the empty
    testpng::Picture table;
    ASSERT_TRUE(testpng::read_png((run.dir() / "table.png").string(), table));
    EXPECT_GT(name_pixels(table, 1), 20);  // ACE
    EXPECT_GT(name_pixels(table, 2), 10);  // BO
    EXPECT_EQ(name_pixels(table, 3), 0);   // an empty entry
}

TEST(Blixor97Scores, ShortTableIsKeptAsideTheGameGoesOnAndTheTableSaysSo) {
    GameRun run;
    const std::string damaged = "\x03" "OLD" "partly written";
    std::ofstream(run.dir() / "HISCORES.DAT", std::ios::binary) << damaged;
    const e2e::Outcome o = run.play(game_e2e::SHOOT_TWICE_AND_QUIT);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(bytes_of(run.dir() / "HISCORES.BAD"), damaged);
    const std::string table_file = bytes_of(run.dir() / "HISCORES.DAT");
    ASSERT_EQ(table_file.size(), 130u);
    EXPECT_EQ(table_file.substr(0, 4), "\x03" "ACE");
    testpng::Picture table;
    ASSERT_TRUE(testpng::read_png((run.dir() / "table.png").string(), table));
    // The notice on row 32 + 17 * 9 = 185.
    EXPECT_GT(table.count_not({0, 0, 0}, 0, 185, 320, 193), 100);
}

TEST(Blixor97Title, FirstPictureScrollsAwaySecondFadesInAndTheFourTextsTakeTurns) {
    GameRun run;
    const e2e::Outcome o = run.play(R"(wait 50
shot first.png
wait 150
shot scrolled.png
wait 300
shot second.png
wait 500
shot credit1.png
wait 500
shot credit2.png
wait 500
shot enter.png
wait 500
shot esc.png
wait 500
shot empty.png
key Esc
)");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    auto load = [&](const char* name) {
        testpng::Picture p;
        EXPECT_TRUE(testpng::read_png((run.dir() / name).string(), p)) << name;
        return p;
    };
    const testpng::Picture first = load("first.png"), scrolled = load("scrolled.png"), second = load("second.png");
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 200);
    // Some 100 rows into the scroll: row y shows the first picture's row
    // y + k, and the k rows below are empty.
    int best_k = 0, best_same = 0;
    for (int k = 60; k < 140; ++k) {
        int same = 0;
        for (int y = 0; y < 200 - k; ++y)
            for (int x = 0; x < 320; x += 4) same += scrolled.at(x, y) == first.at(x, y + k);
        if (same > best_same) {
            best_same = same;
            best_k = k;
        }
    }
    EXPECT_GE(best_same, (200 - best_k) * 80 * 95 / 100) << best_k;
    EXPECT_EQ(scrolled.count_not({0, 0, 0}, 0, 200 - best_k, 320, 200), 0) << best_k;
    // The second picture is a different one.
    EXPECT_GT(second.count_not({0, 0, 0}, 0, 0, 320, 60), 3000);
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) differ += second.at(x, y) != first.at(x, y);
    EXPECT_GT(differ, 20000);
    // The text row: empty before the first credit and after the last prompt,
    // text in colour 229 while each of the four is up, each different.
    const testpng::Rgb text{121, 243, 255};  // DAC 30, 60, 63
    EXPECT_EQ(second.count(text, 0, 190, 320, 198), 0);
    std::vector<std::vector<bool>> masks;
    for (const char* name : {"credit1.png", "credit2.png", "enter.png", "esc.png"}) {
        const testpng::Picture p = load(name);
        EXPECT_GT(p.count(text, 0, 190, 320, 198), 50) << name;
        std::vector<bool> m;
        for (int x = 0; x < 320; ++x) m.push_back(p.at(x, 193) == text);
        masks.push_back(m);
    }
    for (size_t i = 1; i < masks.size(); ++i) EXPECT_NE(masks[i], masks[i - 1]) << i;
    EXPECT_EQ(load("empty.png").count(text, 0, 190, 320, 198), 0);
}

}  // namespace
