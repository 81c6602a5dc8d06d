// blixor97 end to end with its sound written to PLANOR_AUDIO_OUT: the shot's
// falling tone, the explosion sequence and the speech from the speaker; help
// and pause screens that wait in silence; CD
// tracks from disc images made here, played, stepped and stopped with the
// game's keys; a window on a machine without a sound device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "cd_disc_fixture.h"
#include "game_run.h"
#include "platform/host/wav_writer.h"
#include "wav_analysis.h"
#include "x_server.h"

namespace {

using game_e2e::GameRun;
constexpr size_t WINDOW = 441;  // 10 ms

// The frequency of each 10 ms window of a clean square tone (0 where silent
// or not one tone).
std::vector<double> window_hz(const std::vector<int16_t>& s) {
    std::vector<double> out;
    for (size_t from = 0; from + WINDOW <= s.size(); from += WINDOW) {
        int16_t lo = INT16_MAX, hi = INT16_MIN;
        for (size_t i = from; i < from + WINDOW; ++i) {
            lo = std::min(lo, s[i]);
            hi = std::max(hi, s[i]);
        }
        out.push_back(hi - lo < 2000 ? 0 : wav_analysis::measured_hz(s, from, from + WINDOW));
    }
    return out;
}

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// Windows in a row from i whose frequency is within tol of hz.
size_t run_at(const std::vector<double>& hz, size_t i, double f, double tol) {
    size_t n = 0;
    while (i + n < hz.size() && near(hz[i + n], f, tol)) ++n;
    return n;
}

TEST(Blixor97Sound, ShotToneExplosionSequenceAndSpeechAreInTheRecording) {
    GameRun run;
    const e2e::Outcome o = run.play(game_e2e::SHOOT_TWICE_AND_QUIT, {"PLANOR_AUDIO_OUT=game.wav"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    pc::WavData w;
    ASSERT_TRUE(pc::read_wav((run.dir() / "game.wav").string(), w));
    const std::vector<double> hz = window_hz(w.samples);

    // The explosion: 700 Hz for a frame, 750 for a frame, 800 for two, then
    // silence (a frame lasts two retraces, about 28.5 ms: three windows).
    size_t explosion = 0;
    for (size_t i = 1; i < hz.size() && explosion == 0; ++i) {
        if (near(hz[i - 1], 700, 12) || !near(hz[i], 700, 12)) continue;
        const size_t a = run_at(hz, i, 700, 12);
        const size_t b = run_at(hz, i + a + 1, 750, 12);  // one window may straddle two tones
        const size_t c = run_at(hz, i + a + 1 + b + 1, 800, 12);
        if (a >= 1 && a <= 3 && b >= 1 && b <= 3 && c >= 4 && c <= 6) explosion = i;
    }
    ASSERT_NE(explosion, 0u) << "no 700 / 750 / 800 Hz sequence";

    // The shot that caused it: its row + 60 Hz, one tone a frame, falling by
    // the shot's 9 rows a frame. (Windows shorter than two periods of these
    // low tones measure nothing and are skipped.)
    // Walking back from the explosion, each frame's tone is 9 Hz above the
    // next one's. (Windows shorter than two periods of these low tones, or
    // straddling two tones, measure something else and are passed over.)
    // The chain is followed from each window just before the explosion; the
    // longest one counts.
    std::vector<double> tones;
    for (size_t start = explosion; start-- > 0 && explosion - start < 15;) {
        if (hz[start] < 105 || hz[start] > 240) continue;
        std::vector<double> chain = {hz[start]};
        for (size_t i = start, since_last = 0; i-- > 0 && since_last < 8; ++since_last) {
            if (near(hz[i] - chain.back(), 9.0, 2.0)) {
                chain.push_back(hz[i]);
                since_last = 0;
            }
        }
        if (chain.size() > tones.size()) tones = chain;
    }
    EXPECT_GE(tones.size(), 6u);
    EXPECT_GT(tones.back(), 190.0);  // the shot left from below row 130

    // The speech: LETSGO.RAW as the speaker plays it. Its loudness over time
    // (20 ms steps) matches the file's somewhere in the recording.
    std::ifstream raw(std::string(PLANOR_BIN_DIR) + "/LETSGO.RAW", std::ios::binary);
    const std::vector<uint8_t> phrase{std::istreambuf_iterator<char>(raw), {}};
    ASSERT_GT(phrase.size(), 10000u);
    EXPECT_GT(game_e2e::best_envelope_match(w.samples, phrase, 26100.0), 0.85);
}

// Voice off (so the pause says nothing), then a shot fired and at once the
// help screen, 350 retraces; again a shot and at once the pause, 350 retraces.
// Both screens wait for a key with the shot's tone switched off.
constexpr int TO_GAME = 420 + 300, VOICE_OFF = 60, FIRE = 3, SCREEN = 350, BETWEEN = 60;
const std::string FIRE_THEN_WAIT = "press left\nwait " + std::to_string(FIRE) + "\nrelease left\n";

TEST(Blixor97Sound, HelpAndPauseWaitInSilenceThoughAShotWasFlying) {
    GameRun run;
    const std::string script = "wait 420\nkey Enter\nwait 300\nkey v\nwait " + std::to_string(VOICE_OFF) + "\n" +
                               FIRE_THEN_WAIT + "key F1\nwait " + std::to_string(SCREEN) + "\nkey Space\nwait " +
                               std::to_string(BETWEEN) + "\n" + FIRE_THEN_WAIT + "key p\nwait " +
                               std::to_string(SCREEN) + "\nkey p\nwait 60\nkey Esc\n" +
                               "wait 200\nkey Enter\nwait 30\nkey Space\nwait 600\nkey Esc\n";
    const e2e::Outcome o = run.play(script, {"PLANOR_AUDIO_OUT=game.wav"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    pc::WavData w;
    ASSERT_TRUE(pc::read_wav((run.dir() / "game.wav").string(), w));
    // Script time in retraces (70 a second); each key adds a 50 ms hold, so
    // the middle 3 s of each 5 s screen is judged.
    const double retrace_s = 1.0 / 70.0;
    const double help_s = (TO_GAME + VOICE_OFF + FIRE) * retrace_s;
    const double pause_s = help_s + (SCREEN + BETWEEN + FIRE) * retrace_s;
    for (const auto& [what, from_s] : {std::pair{"help", help_s}, std::pair{"pause", pause_s}}) {
        const size_t from = size_t((from_s + 1.0) * w.rate_hz), to = size_t((from_s + 4.0) * w.rate_hz);
        ASSERT_LT(to, w.samples.size()) << what;
        const auto [lo, hi] = std::minmax_element(w.samples.begin() + long(from), w.samples.begin() + long(to));
        EXPECT_LT(*hi - *lo, 2000) << what << " screen from " << from_s + 1.0 << " s";
    }
    // The first shot did sound: its tone is in the recording just before the help.
    const std::vector<double> hz = window_hz(w.samples);
    const size_t help_window = size_t(help_s * w.rate_hz) / WINDOW;
    double heard = 0;
    for (size_t i = help_window - 20; i < help_window + 20 && i < hz.size(); ++i) heard = std::max(heard, hz[i]);
    EXPECT_GT(heard, 150.0) << "the shot's tone before the help screen";
}

// A disc of three tones; '.' plays CDTrack (2) first, then steps up, ','
// steps down, C stops.
class Blixor97Cd : public ::testing::TestWithParam<cd_fixture::Layout> {};

TEST_P(Blixor97Cd, KeysPlayStepAndStopTheTracksOfTheDisc) {
    GameRun run;
    const std::string cue = cd_fixture::make_disc(run.dir() / "disc", {440, 660, 880}, {75 * 20, 75 * 20, 75 * 20},
                                                  GetParam());
    const e2e::Outcome o =
        run.play(game_e2e::CD_KEYS, {"PLANOR_AUDIO_OUT=cd.wav", "PLANOR_CDROM=" + cue});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err.find("PLANOR_CDROM"), std::string::npos) << o.err;
    pc::WavData w;
    ASSERT_TRUE(pc::read_wav((run.dir() / "cd.wav").string(), w));

    // Which track sounds in each 50 ms step: the tone clearly above the others.
    constexpr size_t STEP = 2205;
    std::string heard;
    for (size_t from = 0; from + STEP <= w.samples.size(); from += STEP) {
        const double a[3] = {wav_analysis::amplitude_at(w.samples, from, from + STEP, 440),
                             wav_analysis::amplitude_at(w.samples, from, from + STEP, 660),
                             wav_analysis::amplitude_at(w.samples, from, from + STEP, 880)};
        const int best = int(std::max_element(a, a + 3) - a);
        heard += a[best] > 0.1 ? char('1' + best) : '-';
    }
    // Collapse into the order of tracks heard, with their lengths in steps.
    std::vector<std::pair<char, size_t>> runs;
    for (char c : heard) {
        if (!runs.empty() && runs.back().first == c)
            ++runs.back().second;
        else
            runs.push_back({c, 1});
    }
    std::string order;
    for (const auto& [c, n] : runs)
        if (c != '-' && n >= 10) order += c;
    EXPECT_EQ(order, "232") << heard;
    // Each played for the 200 retraces (2.85 s) between its key and the next.
    for (const auto& [c, n] : runs) {
        if (c != '-' && n >= 10) {
            EXPECT_NEAR(double(n) * 0.05, 200 / 70.086, 0.25) << c;
        }
    }
    // After C nothing of the disc is heard again.
    const size_t last = heard.find_last_of("123");
    EXPECT_LT(last, heard.size() - 40) << "the disc still sounds at the end";
}

INSTANTIATE_TEST_SUITE_P(Images, Blixor97Cd, ::testing::Values(cd_fixture::Layout::one_bin,
                                                               cd_fixture::Layout::wav_per_track));

TEST(Blixor97CdImage, BadImageGivesOneLineAndTheGameRunsWithoutADrive) {
    GameRun run;
    std::ofstream(run.dir() / "BROKEN.CUE") << "FILE \"NOPE.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const e2e::Outcome o = run.play(game_e2e::CD_KEYS, {"PLANOR_CDROM=BROKEN.CUE"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const std::vector<std::string> err = e2e::lines(o.err);
    ASSERT_EQ(err.size(), 1u) << o.err;
    EXPECT_NE(err[0].find("PLANOR_CDROM"), std::string::npos);
    EXPECT_NE(err[0].find("NOPE.BIN"), std::string::npos);
}

}  // namespace

// On a machine without a sound device the game in a window says so in one
// line and plays on silent; the sound system's own complaints stay off the
// terminal and PLANOR_AUDIO_OUT still records. The sound system is given a
// configuration without any device, so this holds on any machine.
TEST(Blixor97Sound, InAWindowWithoutASoundDeviceOneLineSaysItRunsSilentAndTheRecordingGoesOn) {
    using namespace std::chrono_literals;
    e2e::XServer x(1280, 1024);
    if (!x.installed()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    ASSERT_TRUE(x.ok());
    GameRun run;
    const std::filesystem::path err = run.dir() / "err.txt", wav = run.dir() / "game.wav";
    std::ofstream(run.dir() / "no_devices.conf") << "# no sound devices\n";
    e2e::Child game("cd " + e2e::quote(run.dir().string()) + " && env PLANOR_HOST=sdl DISPLAY=" + x.display() +
                    " SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=no_devices.conf PLANOR_AUDIO_OUT=game.wav " +
                    e2e::quote(std::string(PLANOR_BIN_DIR) + "/blixor97") + " >/dev/null 2>err.txt");
    const std::string line = "planor: no sound device: the program runs silent\n";
    for (int i = 0; i < 3000 && e2e::read_file(err).find(line) == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(1500ms);  // the game goes on making sound
    ASSERT_TRUE(game.running()) << e2e::read_file(err);
    game.kill_now();
    EXPECT_EQ(e2e::read_file(err), line);
    // The speed test's pulses at the start (a timer tick, some 2400
    // samples) went into the recording all the same.
    const std::string data = e2e::read_file(wav);
    ASSERT_GT(data.size(), 44u + 2 * 44100);
    size_t sound = 0;
    for (size_t i = 44; i + 1 < data.size(); i += 2) sound += data[i] != 0 || data[i + 1] != 0;
    EXPECT_GT(sound, 2000u);
}
