// The speaker's sound as written to the WAV output: tones from channel 2,
// pulse trains on the data bit, silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/host/audio_out.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/devices/speaker.h"
#include "platform/devices/timer.h"
#include "platform/host/wav_writer.h"
#include "wav_analysis.h"

using namespace pc;

namespace {
constexpr int64_t SECOND_NS = 1000000000;
constexpr int64_t MS_NS = 1000000;
using wav_analysis::FULL_SCALE;

class SpeakerWav : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        inspect::reset_machine();
        path = ::testing::TempDir() + "speaker_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        ASSERT_TRUE(audio_record_to(path));
    }
    void TearDown() override { std::remove(path.c_str()); }
    WavData finish() {
        audio_stop_recording();
        WavData w;
        EXPECT_TRUE(read_wav(path, w));
        return w;
    }
    static void tone(uint16_t reload) {
        outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
        outb(PIT_CHANNEL2, uint8_t(reload));
        outb(PIT_CHANNEL2, uint8_t(reload >> 8));
        outb(SYSTEM_PORT_B, uint8_t(inb(SYSTEM_PORT_B) | PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA));
    }
    static void off() { outb(SYSTEM_PORT_B, uint8_t(inb(SYSTEM_PORT_B) & ~(PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA))); }
};

using wav_analysis::measured_hz;

// Amplitude (as a cone level, 0..1) of the component at hz: one DFT bin.
double amplitude_at(const std::vector<int16_t>& s, size_t from, size_t to, double hz) {
    return wav_analysis::amplitude_at(s, from, to, hz) / SPEAKER_GAIN;
}

// Mean level as a cone level.
double mean_level(const std::vector<int16_t>& s, size_t from, size_t to) {
    return wav_analysis::mean_level(s, from, to) / SPEAKER_GAIN;
}

// Speech as the game plays it, of a sine: per 8-bit sample s = 128 + swing
// sin, the data line low for a time proportional to s and high for the rest
// of the period, gate off; the data line is low at the end.
void play_pulse_width_sine(double sample_hz, double sine_hz, double swing, int samples) {
    const double step_ns = 1e9 / sample_hz / 255.0;
    double t = double(now_ns());
    for (int i = 0; i < samples; ++i) {
        const int s = int(std::lround(128 + swing * std::sin(2 * M_PI * sine_hz * i / sample_hz)));
        outb(SYSTEM_PORT_B, 0);
        t += s * step_ns;
        wait_until(int64_t(t));
        outb(SYSTEM_PORT_B, PORT_B_SPEAKER_DATA);
        t += (255 - s) * step_ns;
        wait_until(int64_t(t));
    }
    outb(SYSTEM_PORT_B, 0);
}
}  // namespace

TEST_F(SpeakerWav, Tone440HzForOneSecondMeasures440Hz) {
    const uint16_t reload = uint16_t(std::lround(double(PIT_CLOCK_HZ) / 440.0));
    tone(reload);
    wait_until(now_ns() + SECOND_NS);
    off();
    wait_until(now_ns() + SECOND_NS / 10);
    const WavData w = finish();
    EXPECT_EQ(w.rate_hz, AUDIO_RATE_HZ);
    EXPECT_EQ(w.channels, 1);
    ASSERT_GE(w.samples.size(), size_t(AUDIO_RATE_HZ));
    // The tone fills the first second: measure it inside, away from the edges.
    EXPECT_NEAR(measured_hz(w.samples, 100, AUDIO_RATE_HZ - 100), 440.0, 1.0);
    EXPECT_NEAR(mean_level(w.samples, 100, AUDIO_RATE_HZ - 100), 0.5, 0.01);
    // After switching off, the cone comes back to rest.
    for (size_t i = AUDIO_RATE_HZ + 100; i < w.samples.size(); ++i) ASSERT_EQ(w.samples[i], 0) << i;
}

TEST_F(SpeakerWav, WavSizesMatchTheMachineTimeThatPassed) {
    const int64_t start = now_ns();
    wait_until(start + SECOND_NS / 2);
    const WavData w = finish();
    EXPECT_NEAR(double(w.samples.size()), AUDIO_RATE_HZ / 2.0, 2.0);
}

TEST_F(SpeakerWav, ToneAboveTheSampleRateRendersAsItsMeanLevel) {
    tone(2);  // 596591 Hz
    wait_until(now_ns() + SECOND_NS / 10);
    const WavData w = finish();
    ASSERT_GT(w.samples.size(), 4000u);
    for (size_t i = 200; i < 4000; ++i) ASSERT_NEAR(w.samples[i] / (FULL_SCALE * SPEAKER_GAIN), 0.5, 0.01) << i;
}

TEST_F(SpeakerWav, GateOnWithDataBitClearIsSilent) {
    outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
    outb(PIT_CHANNEL2, uint8_t(2712 & 0xFF));
    outb(PIT_CHANNEL2, uint8_t(2712 >> 8));
    outb(SYSTEM_PORT_B, PORT_B_TIMER2_GATE);
    wait_until(now_ns() + SECOND_NS / 10);
    const WavData w = finish();
    ASSERT_GT(w.samples.size(), 4000u);
    for (int16_t v : w.samples) ASSERT_EQ(v, 0);
}

// Pulse-width modulation on the data bit with the gate off, as speech is
// played: an 8 kHz pulse train with a given duty cycle renders as that mean
// level.
TEST_F(SpeakerWav, PulseTrainOnDataBitRendersItsDutyCycleAsMeanLevel) {
    constexpr int64_t PERIOD_NS = 125000;  // 8 kHz
    constexpr int PULSES = 4000;           // 0.5 s
    const double duties[] = {0.25, 0.5, 0.75};
    std::vector<int64_t> starts;
    int64_t t = now_ns();
    for (double duty : duties) {
        starts.push_back(t);
        for (int i = 0; i < PULSES; ++i) {
            outb(SYSTEM_PORT_B, PORT_B_SPEAKER_DATA);
            t += int64_t(PERIOD_NS * duty);
            wait_until(t);
            outb(SYSTEM_PORT_B, 0);
            t += PERIOD_NS - int64_t(PERIOD_NS * duty);
            wait_until(t);
        }
    }
    const WavData w = finish();
    const int64_t first = audio_sample_at(starts[0]);
    const size_t half = AUDIO_RATE_HZ / 2;
    ASSERT_GE(w.samples.size(), 3 * half);
    for (size_t k = 0; k < 3; ++k) {
        const size_t from = size_t(audio_sample_at(starts[k]) - first) + 100;
        const size_t to = from + half - 200;
        EXPECT_NEAR(mean_level(w.samples, from, to), duties[k], 0.01) << "duty " << duties[k];
        // The level follows the modulation everywhere, not just on average:
        // every millisecond (eight pulses) has the duty cycle's level.
        constexpr size_t MS_SAMPLES = AUDIO_RATE_HZ / 1000;
        double worst = 0;
        for (size_t i = from; i + MS_SAMPLES <= to; i += MS_SAMPLES)
            worst = std::max(worst, std::fabs(mean_level(w.samples, i, i + MS_SAMPLES) - duties[k]));
        EXPECT_LT(worst, 0.03) << "duty " << duties[k];
    }
}

// A loop that times its pulses by port accesses alone (no poll point in
// between) still gets each edge at its own machine time: every access costs
// one bus cycle.
TEST_F(SpeakerWav, PulsesTimedByPortAccessesAloneKeepTheirWidths) {
    constexpr uint16_t UNUSED_PORT = 0x80;  // nothing answers, but the cycle is spent
    constexpr int PERIOD_CYCLES = 125;      // 8 kHz at one microsecond a cycle
    constexpr int HIGH_CYCLES = 31;         // 25 % duty, counting the two speaker writes
    const int64_t start = now_ns();
    for (int i = 0; i < 4000; ++i) {
        outb(SYSTEM_PORT_B, PORT_B_SPEAKER_DATA);
        for (int k = 1; k < HIGH_CYCLES; ++k) outb(UNUSED_PORT, 0);
        outb(SYSTEM_PORT_B, 0);
        for (int k = HIGH_CYCLES + 1; k < PERIOD_CYCLES; ++k) outb(UNUSED_PORT, 0);
    }
    EXPECT_EQ(now_ns() - start, 4000 * PERIOD_CYCLES * IO_CYCLE_NS);
    const WavData w = finish();
    const size_t from = 100;  // the file began with the loop
    ASSERT_GE(w.samples.size(), from + AUDIO_RATE_HZ / 2 - 200);
    EXPECT_NEAR(mean_level(w.samples, from, from + AUDIO_RATE_HZ / 2 - 200), double(HIGH_CYCLES) / PERIOD_CYCLES,
                0.01);
}

// PLANOR_AUDIO_OUT names the WAV file; a program that simply exits leaves it
// complete. Runs in a fresh child process, where the variable is read.
TEST(SpeakerWavEnv, AudioOutVariableRecordsAndTheFileIsCompleteAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = ::testing::TempDir() + "planor_audio_out_env.wav";
    std::remove(path.c_str());
    setenv("PLANOR_AUDIO_OUT", path.c_str(), 1);
    EXPECT_EXIT(
        {
            inspect::reset_machine();
            outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
            outb(PIT_CHANNEL2, uint8_t(2712 & 0xFF));  // 440 Hz
            outb(PIT_CHANNEL2, uint8_t(2712 >> 8));
            outb(SYSTEM_PORT_B, PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA);
            wait_until(now_ns() + SECOND_NS / 2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("PLANOR_AUDIO_OUT");
    WavData w;
    ASSERT_TRUE(read_wav(path, w));  // sizes in the header match the file
    EXPECT_NEAR(double(w.samples.size()), AUDIO_RATE_HZ / 2.0, AUDIO_RATE_HZ * 0.03);
    EXPECT_NEAR(measured_hz(w.samples, 100, w.samples.size() - 100), 440.0, 1.0);
    std::remove(path.c_str());
}

// Speech as the game plays it: per 8-bit sample s, the data line low for a
// time proportional to s and high for the rest of the period, gate off. A
// 500 Hz sine sampled at 16 kHz must come out as a 500 Hz tone whose swing
// is the sine's (the level is high for (255 - s) / 255 of each period), and
// the 16 kHz pulse carrier must be damped well below it.
TEST_F(SpeakerWav, PulseWidthSpeechOfASineComesOutAsThatSine) {
    constexpr double SAMPLE_HZ = 16000, TONE_HZ = 500, SWING = 100;  // s = 128 + 100 sin
    constexpr int SAMPLES = 16000;                                   // one second
    play_pulse_width_sine(SAMPLE_HZ, TONE_HZ, SWING, SAMPLES);
    const WavData w = finish();
    const size_t from = 500, to = AUDIO_RATE_HZ - 500;
    ASSERT_GT(w.samples.size(), to);
    const double expected = SWING / 255.0;  // the level's swing
    EXPECT_NEAR(amplitude_at(w.samples, from, to, TONE_HZ), expected, 0.05 * expected);
    EXPECT_NEAR(mean_level(w.samples, from, to), 127.0 / 255.0, 0.01);
    // Nothing else of note: no neighbouring tone, the pulse carrier damped.
    for (double hz : {250.0, 400.0, 600.0, 1000.0, 3000.0})
        EXPECT_LT(amplitude_at(w.samples, from, to, hz), 0.05 * expected) << hz;
    EXPECT_LT(amplitude_at(w.samples, from, to, SAMPLE_HZ), 0.2 * expected);
}

// In silence the mixer looks in rarely; a tone that starts is mixed at the
// usual pace at once, so it reaches the sound device without delay.
TEST_F(SpeakerWav, SoundStartingInSilenceIsMixedWithinOneMixPeriod) {
    wait_until(now_ns() + 3 * AUDIO_QUIET_MIX_PERIOD_NS / 2);  // settle into the quiet pace
    const int64_t start = now_ns();
    tone(2712);
    wait_until(start + AUDIO_MIX_PERIOD_NS + AUDIO_MIX_PERIOD_NS / 4);
    EXPECT_GE(audio_mixed_until(), audio_sample_at(start + AUDIO_MIX_PERIOD_NS));
    // Silence again: the mixer goes back to its slow pace.
    off();
    wait_until(now_ns() + AUDIO_QUIET_MIX_PERIOD_NS);  // the cone has come to rest
    const int64_t before = audio_mixed_until();
    while (audio_mixed_until() == before) wait_until(now_ns() + MS_NS);  // a mix just happened
    const int64_t after_mix = audio_mixed_until();
    wait_until(now_ns() + 3 * AUDIO_MIX_PERIOD_NS);
    EXPECT_EQ(audio_mixed_until(), after_mix);
}

// A real speaker plays nothing but what was driven: a pulse carrier above
// the output's band and the upper harmonics of a tone must not fold down
// into it. A program plays a 1 kHz sine by pulse width on a 26 kHz carrier,
// then a 440 Hz tone from channel 2, recorded through PLANOR_AUDIO_OUT; in
// the sine's recording nothing between 12 and 22 kHz comes within 40 dB of
// the sine, and in the tone's nothing away from its harmonics comes within
// 40 dB of its fundamental.
TEST(SpeakerWavEnv, PulseCarrierAndToneHarmonicsLeaveNoAliasWithin40dB) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr double CARRIER_HZ = 26000, SINE_HZ = 1000, SWING = 100;
    constexpr uint16_t TONE_RELOAD = 2712;
    constexpr int64_t GAP_NS = SECOND_NS / 10;
    const std::string path = ::testing::TempDir() + "planor_speaker_alias.wav";
    std::remove(path.c_str());
    setenv("PLANOR_AUDIO_OUT", path.c_str(), 1);
    EXPECT_EXIT(
        {
            inspect::reset_machine();
            play_pulse_width_sine(CARRIER_HZ, SINE_HZ, SWING, int(CARRIER_HZ));  // one second
            wait_until(now_ns() + GAP_NS);
            outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
            outb(PIT_CHANNEL2, uint8_t(TONE_RELOAD & 0xFF));
            outb(PIT_CHANNEL2, uint8_t(TONE_RELOAD >> 8));
            outb(SYSTEM_PORT_B, PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA);
            wait_until(now_ns() + SECOND_NS);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("PLANOR_AUDIO_OUT");
    WavData w;
    ASSERT_TRUE(read_wav(path, w));
    std::remove(path.c_str());
    constexpr size_t N = 32768, MARGIN = AUDIO_RATE_HZ / 20;  // 0.74 s inside each sound
    const size_t tone_from = size_t(AUDIO_RATE_HZ + AUDIO_RATE_HZ * GAP_NS / SECOND_NS) + MARGIN;
    ASSERT_GE(w.samples.size(), tone_from + N);
    using wav_analysis::bin_hz;
    const auto strongest = [](const std::vector<double>& power, auto counts) {
        double best = 0, at = 0;
        for (size_t k = 0; k < power.size(); ++k)
            if (counts(bin_hz(k, N)) && power[k] > best) best = power[k], at = bin_hz(k, N);
        return std::pair{best, at};
    };
    constexpr double BELOW_40DB = 0.01;

    const std::vector<double> sine = wav_analysis::spectrum(w.samples, MARGIN, N);
    const auto [line, line_hz] = strongest(sine, [](double hz) { return hz > 500; });
    EXPECT_NEAR(line_hz, SINE_HZ, 2.0);
    const auto [alias, alias_hz] = strongest(sine, [](double hz) { return hz >= 12000 && hz <= 22000; });
    EXPECT_LT(alias, BELOW_40DB * line) << "at " << alias_hz << " Hz: " << 20 * std::log10(alias / line) << " dB";

    const double f0 = double(PIT_CLOCK_HZ) / TONE_RELOAD;
    const std::vector<double> tone = wav_analysis::spectrum(w.samples, tone_from, N);
    const auto [fundamental, fundamental_hz] = strongest(tone, [](double hz) { return hz > 100; });
    EXPECT_NEAR(fundamental_hz, f0, 2.0);
    const auto away = [f0](double hz) {
        const double from_harmonic = std::fabs(hz - f0 * std::round(hz / f0));
        return hz > f0 / 2 && hz <= 22000 && from_harmonic > 10;
    };
    const auto [stray, stray_hz] = strongest(tone, away);
    EXPECT_LT(stray, BELOW_40DB * fundamental)
        << "at " << stray_hz << " Hz: " << 20 * std::log10(stray / fundamental) << " dB";
    std::printf("pulse carrier: strongest 12-22 kHz %.1f dB at %.0f Hz; tone: strongest away from harmonics "
                "%.1f dB at %.0f Hz\n",
                20 * std::log10(alias / line), alias_hz, 20 * std::log10(stray / fundamental), stray_hz);
}
