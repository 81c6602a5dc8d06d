// The sound file: a write that fails (a full disk, a file-size limit) keeps
// the header in step with the samples that reached the file, and a sound
// file that cannot be made stops the run before it starts.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host/settings.h"
#include "platform/host/wav_writer.h"
#include "platform/observe.h"

using namespace pc;

namespace {
constexpr int RATE_HZ = 44100;
constexpr rlim_t FILE_LIMIT_BYTES = 10'001;  // odd: the last sample is cut in half
constexpr size_t BLOCK_SAMPLES = 882;
constexpr int EXIT_FAILURE_SEEN = 7;

int16_t sample_value(size_t i) { return int16_t(i * 7); }

// Writes numbered samples until a write fails, then ends the process:
// EXIT_FAILURE_SEEN when the writer said so and closed the file.
[[noreturn]] void write_until_refused(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{FILE_LIMIT_BYTES, FILE_LIMIT_BYTES};
    setrlimit(RLIMIT_FSIZE, &lim);
    WavWriter w;
    if (!w.open(path, RATE_HZ, 1)) std::exit(1);
    std::vector<int16_t> block(BLOCK_SAMPLES);
    for (size_t n = 0; n < 100; ++n) {
        for (size_t i = 0; i < BLOCK_SAMPLES; ++i) block[i] = sample_value(n * BLOCK_SAMPLES + i);
        if (!w.write(block.data(), block.size())) {
            std::fprintf(stderr, "%s\n", w.error().c_str());
            std::exit(w.is_open() ? 2 : EXIT_FAILURE_SEEN);
        }
    }
    std::exit(3);
}
}  // namespace

TEST(WavFile, AFailedWriteLeavesAFileWhoseHeaderMatchesItsWholeSamples) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = ::testing::TempDir() + "planor_wav_limit.wav";
    std::remove(path.c_str());
    // The child writes under a file-size limit that stands for a full disk.
    EXPECT_EXIT(write_until_refused(path), ::testing::ExitedWithCode(EXIT_FAILURE_SEEN), "File too large");
    WavData d;
    ASSERT_TRUE(read_wav(path, d));  // the sizes in the header match the file
    EXPECT_EQ(d.samples.size(), (FILE_LIMIT_BYTES - 44) / 2);
    for (size_t i = 0; i < d.samples.size(); ++i) ASSERT_EQ(d.samples[i], sample_value(i)) << i;
    std::remove(path.c_str());
}

TEST(WavFile, ADeviceWithNoRoomIsRefusedAtOpenWithTheReason) {
    WavWriter w;
    EXPECT_FALSE(w.open("/dev/full", RATE_HZ, 1));
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(w.error(), "No space left on device");
    EXPECT_FALSE(w.open("/nonexistent-folder/x.wav", RATE_HZ, 1));
    EXPECT_EQ(w.error(), "No such file or directory");
}

TEST(WavFile, AudioOutThatCannotBeCreatedStopsTheRunAtStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* path : {"/nonexistent-folder/out.wav", "/dev/null/out.wav"}) {
        setenv("PLANOR_AUDIO_OUT", path, 1);
        EXPECT_EXIT(inspect::reset_machine(), ::testing::ExitedWithCode(EXIT_SETTING_ERROR),
                    std::string("planor: PLANOR_AUDIO_OUT=") + path + ": cannot create the sound file");
    }
    unsetenv("PLANOR_AUDIO_OUT");
}
