// The speech player: calibration against the timer tick, loading RAW files,
// and what the speaker plays (port writes and the recorded sound).
#include "SpkVoice.h"

#include "GameState.h"
#include "GameVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/devices/speaker.h"
#include "platform/devices/timer.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/host/audio_out.h"
#include "platform/host/wav_writer.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "wav_analysis.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t PARITY_BITS = 0x0C;  // bits a program keeps as it found them

class SpkVoiceTest : public ::testing::Test {
protected:
    std::ostringstream out;
    std::istringstream in;
    fs::path dir;

    void SetUp() override {
        pc::inspect::reset_machine();
        pc::console_set_streams(&in, &out);
        dir = fs::path(::testing::TempDir()) /
              ("spkvoice_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        pc::console_set_streams(nullptr, nullptr);
        pc::inspect::log_ports(false);
        fs::remove_all(dir);
    }
    std::string write_raw(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
        return p.string();
    }
    static std::vector<uint8_t> port_b_writes() {
        std::vector<uint8_t> v;
        for (const auto& w : pc::inspect::port_log())
            if (w.port == pc::SYSTEM_PORT_B) v.push_back(w.value & pc::PORT_B_WRITABLE);
        return v;
    }
};

// Machine time of one calibration iteration: two port writes and 255 loop turns.
constexpr int64_t REFERENCE_NS = 255 * pc::LOOP_ITERATION_NS + 2 * pc::IO_CYCLE_NS;

TEST_F(SpkVoiceTest, InitCountsReferenceIterationsOfOneTickAndRestoresPortAndVector) {
    pc::outb(pc::SYSTEM_PORT_B, PARITY_BITS);
    const pc::FarPtr tick_before = pc::get_vector(pc::INT_USER_TICK);
    pc::inspect::log_ports(true);
    pc::inspect::clear_port_log();
    SpkVoice_Init();

    EXPECT_NEAR(SoundDelay, double(pc::BIOS_TICK_NS) / REFERENCE_NS, 2.0);
    EXPECT_EQ(out.str(), "SpkVoice_Init: Testing speed\n  SoundDelay = " + std::to_string(SoundDelay) + "\n");
    EXPECT_EQ(pc::get_vector(pc::INT_USER_TICK), tick_before);
    // Every calibration write keeps the gate off and the parity bits; the
    // data line alternates; the last write puts back what was there.
    const std::vector<uint8_t> w = port_b_writes();
    ASSERT_EQ(w.size(), size_t(2 * SoundDelay + 1));
    for (size_t i = 0; i + 1 < w.size(); ++i)
        ASSERT_EQ(w[i], i % 2 ? PARITY_BITS | pc::PORT_B_SPEAKER_DATA : PARITY_BITS) << i;
    EXPECT_EQ(w.back(), PARITY_BITS);
}

TEST_F(SpkVoiceTest, LoadKeepsAtMost65001BytesOfTheFile) {
    struct Case {
        size_t size;
        uint16_t length;
    };
    for (const Case c : {Case{0, 0}, Case{100, 100}, Case{65001, 65001}, Case{65002, 65001}, Case{70000, 65001}}) {
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
        Sample s;
        SpkVoice_Load(write_raw("S.RAW", bytes), s);
        ASSERT_EQ(s.Length, c.length) << c.size;
        ASSERT_EQ(s.Data.size(), c.length);
        EXPECT_TRUE(std::equal(s.Data.begin(), s.Data.end(), bytes.begin())) << c.size;
        SpkVoice_Free(s);
        EXPECT_EQ(s.Length, 0);
        EXPECT_TRUE(s.Data.empty());
    }
}

TEST_F(SpkVoiceTest, LoadOfAMissingFileIsAnIoErrorNamingIt) {
    Sample s;
    try {
        SpkVoice_Load((dir / "NOSUCH.RAW").string(), s);
        FAIL() << "no error";
    } catch (const pc::IoError& e) {
        EXPECT_NE(e.file.find("NOSUCH.RAW"), std::string::npos);
    }
}

TEST_F(SpkVoiceTest, A70000ByteRawPlaysItsFirst65001SamplesAtTheCalibratedLength) {
    pc::outb(pc::SYSTEM_PORT_B, PARITY_BITS);
    SpkVoice_Init();
    std::vector<uint8_t> bytes(70000, 100);
    Sample s;
    SpkVoice_Load(write_raw("LONG.RAW", bytes), s);
    pc::inspect::log_ports(true);
    pc::inspect::clear_port_log();
    const int64_t start = pc::now_ns();
    SpkVoice_Play(s);
    const int64_t took = pc::now_ns() - start;

    const std::vector<uint8_t> w = port_b_writes();
    ASSERT_EQ(w.size(), size_t(2 * 65001 + 1));
    EXPECT_EQ(w.back(), PARITY_BITS);  // the value the calibration found
    // Each sample lasts 255 * SoundDelay / 1400 loop turns and two port writes.
    const double sample_ns = 255.0 * SoundDelay / SoundDelayDivisor * pc::LOOP_ITERATION_NS + 2 * pc::IO_CYCLE_NS;
    EXPECT_NEAR(double(took), 65001 * sample_ns, 65001 * sample_ns * 0.01);
}

TEST_F(SpkVoiceTest, EmptySamplePlaysNothing) {
    SpkVoice_Init();
    Sample s;
    SpkVoice_Load(write_raw("EMPTY.RAW", {}), s);
    const int64_t start = pc::now_ns();
    pc::inspect::log_ports(true);
    pc::inspect::clear_port_log();
    SpkVoice_Play(s);
    EXPECT_LE(port_b_writes().size(), 1u);
    EXPECT_LT(pc::now_ns() - start, 10 * pc::IO_CYCLE_NS);
}

class SpkVoiceSound : public SpkVoiceTest {
protected:
    wav_analysis::Recording rec;
    void SetUp() override {
        SpkVoiceTest::SetUp();
        SpkVoice_Init();
        ASSERT_TRUE(rec.start((dir / "out.wav").string()));
    }
    static void play(const std::vector<uint8_t>& bytes) {
        Sample s;
        s.Data = bytes;
        s.Length = uint16_t(bytes.size());
        SpkVoice_Play(s);
    }
};

// Value 0 has no low part (the cone stays in), 255 no high part (it stays
// out); values between give their share of the period. (The port write that
// ends each half takes a microsecond, about 3 % of a period.)
TEST_F(SpkVoiceSound, SampleValueSetsTheShareOfThePeriodTheDataLineIsHigh) {
    constexpr size_t N = 8000;  // about 0.3 s each
    const uint8_t values[] = {0, 255, 64, 191};
    std::vector<int64_t> starts;
    for (uint8_t v : values) {
        starts.push_back(pc::now_ns());
        play(std::vector<uint8_t>(N, v));
    }
    starts.push_back(pc::now_ns());
    const std::vector<int16_t> s = rec.finish();
    for (size_t i = 0; i < 4; ++i) {
        // Leave the first 20 ms to the speaker's low-pass settling.
        const size_t from = rec.at(starts[i]) + 900;
        const size_t to = rec.at(starts[i + 1]);
        ASSERT_LT(from, to);
        const double high_share = (255.0 - values[i]) / 255.0;
        EXPECT_NEAR(wav_analysis::mean_level(s, from, to) / pc::SPEAKER_GAIN, high_share, 0.035)
            << int(values[i]);
    }
}

// A 1 kHz sine written at the playing rate comes out as 1 kHz: the rate the
// phrases are made for holds on this machine.
TEST_F(SpkVoiceSound, SineMadeAtThePlayingRateSoundsAtItsFrequency) {
    const double sample_ns = 255.0 * SoundDelay / SoundDelayDivisor * pc::LOOP_ITERATION_NS + 2 * pc::IO_CYCLE_NS;
    const double rate_hz = 1e9 / sample_ns;
    EXPECT_NEAR(rate_hz, 26000.0, 300.0);
    std::vector<uint8_t> sine(size_t(rate_hz / 2));
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = uint8_t(std::lround(127.5 + 100 * std::sin(2 * M_PI * 1000.0 * double(i) / rate_hz)));
    const int64_t start = pc::now_ns();
    play(sine);
    const int64_t end = pc::now_ns();
    const std::vector<int16_t> s = rec.finish();
    const size_t from = rec.at(start) + 900;
    const size_t to = rec.at(end) - 100;
    // The carrier's ripple makes crossings unreliable; take the spectrum's peak.
    EXPECT_NEAR(wav_analysis::dominant_hz(s, from, to, 500, 2000, 2), 1000.0, 6.0);
}

}  // namespace

namespace {

// PlayVoice opens nothing with voice off; with voice on a missing phrase is
// the input/output error report.
TEST_F(SpkVoiceTest, PlayVoiceWithVoiceOffTouchesNoFileAndNoPort) {
    SpkVoice_Init();
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    VoiceOn = false;
    pc::inspect::log_ports(true);
    pc::inspect::clear_port_log();
    EXPECT_NO_THROW(PlayVoice("LETSGO.RAW"));
    EXPECT_TRUE(port_b_writes().empty());
    VoiceOn = true;
    EXPECT_THROW(PlayVoice("LETSGO.RAW"), pc::IoError);
    write_raw("LETSGO.RAW", std::vector<uint8_t>(100, 128));
    PlayVoice("LETSGO.RAW");
    EXPECT_EQ(port_b_writes().size(), 2u * 100 + 1);
    fs::current_path(old);
}

}  // namespace
