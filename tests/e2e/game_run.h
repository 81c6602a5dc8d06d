// blixor97 run end to end in a scratch folder that holds the game's files as
// they ship beside it in bin/ (master file, palette, title pictures,
// phrases), with the scripts the game tests share.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace game_e2e {

namespace fs = std::filesystem;

// From the title into a game, two shots (the first one hits), Esc, the name
// ACE, the table, and Esc at the next title.
constexpr const char* SHOOT_TWICE_AND_QUIT = R"(wait 420
key Enter
wait 250
press left
wait 4
release left
wait 60
press left
wait 4
release left
wait 60
key Esc
wait 200
shot entry.png
type "ACE"
key Enter
wait 30
shot table.png
key Space
wait 600
key Esc
)";

// Into a game at once, Esc, the name BO, the table.
constexpr const char* QUIT_AT_ONCE_AS_BO = R"(wait 420
key Enter
wait 300
key Esc
wait 200
type "BO"
key Enter
wait 30
shot table.png
key Space
wait 600
key Esc
)";

// CD keys in a game: '.' (plays CDTrack, 2), '.' (3), ',' (2), C (stop),
// 200 retraces apart; then Esc, Esc at the name, the table, Esc at the title.
constexpr const char* CD_KEYS = R"(wait 420
key Enter
wait 300
key .
wait 200
key .
wait 200
key ,
wait 200
key C
wait 200
key Esc
wait 200
key Esc
wait 30
key Space
wait 600
key Esc
)";

class GameRun {
public:
    GameRun() {
        for (const char* f : {"BLIXOR97.DAT", "PALETTE.SCR", "TITLE1.SCR", "TITLE2.SCR", "LETSGO.RAW", "XLIFE.RAW",
                              "PAUSE.RAW", "CHEAT.RAW", "IAAAHOOO.RAW"})
            fs::copy_file(fs::path(PLANOR_BIN_DIR) / f, dir() / f);
    }
    const fs::path& dir() const { return scratch_.path(); }
    e2e::Outcome play(const std::string& script, std::vector<std::string> env = {}) {
        std::ofstream(dir() / "script.txt") << script;
        env.push_back("PLANOR_SCRIPT=script.txt");
        env.push_back("PLANOR_SHOTS=" + dir().string());
        return e2e::run("blixor97", dir(), {}, env);
    }

private:
    e2e::ScratchDir scratch_;
};

// Loudness of each 10 ms block (the spread of the samples around the block's mean).
inline std::vector<double> envelope(const std::vector<double>& s, double rate_hz) {
    const size_t block = size_t(rate_hz / 100);
    std::vector<double> out;
    for (size_t from = 0; from + block <= s.size(); from += block) {
        double mean = 0, sq = 0;
        for (size_t i = from; i < from + block; ++i) mean += s[i];
        mean /= double(block);
        for (size_t i = from; i < from + block; ++i) sq += (s[i] - mean) * (s[i] - mean);
        out.push_back(std::sqrt(sq / double(block)));
    }
    return out;
}

// The best correlation between the phrase's loudness over time (8-bit
// samples at phrase_rate_hz) and the recording's at any offset.
inline double best_envelope_match(const std::vector<int16_t>& rec, const std::vector<uint8_t>& phrase,
                                  double phrase_rate_hz) {
    const std::vector<double> a = envelope(std::vector<double>(rec.begin(), rec.end()), 44100);
    const std::vector<double> b = envelope(std::vector<double>(phrase.begin(), phrase.end()), phrase_rate_hz);
    double best = -1;
    for (size_t off = 0; off + b.size() <= a.size(); ++off) {
        double ma = 0, mb = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            ma += a[off + i];
            mb += b[i];
        }
        ma /= double(b.size());
        mb /= double(b.size());
        double sab = 0, saa = 0, sbb = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            sab += (a[off + i] - ma) * (b[i] - mb);
            saa += (a[off + i] - ma) * (a[off + i] - ma);
            sbb += (b[i] - mb) * (b[i] - mb);
        }
        if (saa > 0 && sbb > 0) best = std::max(best, sab / std::sqrt(saa * sbb));
    }
    return best;
}

}  // namespace game_e2e
