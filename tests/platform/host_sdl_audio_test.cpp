// The window host's sound buffer: priming, falling behind, running dry (and
// whether that left a gap in a sound), and what happens to silence.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/host/host_sdl_audio.h"

using namespace pc;

namespace {
constexpr size_t DEVICE_BLOCK = AUDIO_DEVICE_SAMPLES;
constexpr size_t MIX_BLOCK = 882;  // 20 ms of machine time

std::vector<int16_t> ramp(size_t n, int16_t first) {
    std::vector<int16_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}
std::vector<int16_t> pull(AudioRing& r, size_t n = DEVICE_BLOCK) {
    std::vector<int16_t> out(n, -1);
    r.pull(out.data(), n);
    return out;
}
}  // namespace

TEST(AudioRing, PlaysNothingUntilThePrimeLevelIsQueued) {
    AudioRing r;
    const auto a = ramp(AUDIO_PRIME_SAMPLES - 100, 1);
    r.push(a.data(), a.size());
    for (int16_t v : pull(r)) ASSERT_EQ(v, 0);
    EXPECT_EQ(r.queued(), a.size());  // nothing was taken
    const auto b = ramp(100, int16_t(a.size() + 1));
    r.push(b.data(), b.size());
    const auto out = pull(r);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], int16_t(i + 1));
}

TEST(AudioRing, FallingBehindDropsTheOldestBackToThePrimeLevel) {
    AudioRing r;
    int16_t next = 1;
    for (int i = 0; i < 12; ++i) {  // 12 blocks, nobody pulling
        const auto b = ramp(MIX_BLOCK, next);
        next = int16_t(next + MIX_BLOCK);
        r.push(b.data(), b.size());
        ASSERT_LE(r.queued(), AUDIO_MAX_SAMPLES);
    }
    // What is left is the newest sound, ending with the last sample pushed.
    const size_t left = r.queued();
    const auto out = pull(r, left);
    EXPECT_EQ(out.back(), int16_t(next - 1));
    for (size_t i = 1; i < out.size(); ++i) ASSERT_EQ(out[i], int16_t(out[i - 1] + 1));
}

TEST(AudioRing, RunningDryPrimesAgainBeforePlaying) {
    AudioRing r;
    const auto a = ramp(AUDIO_PRIME_SAMPLES, 1);
    r.push(a.data(), a.size());
    pull(r, AUDIO_PRIME_SAMPLES);  // all played
    const auto b = ramp(DEVICE_BLOCK, 100);
    r.push(b.data(), b.size());
    for (int16_t v : pull(r)) ASSERT_EQ(v, 0);  // too little to start again
}

TEST(AudioRing, SilenceIsDroppedWhenEmptyButPadsAShortSoundSoItPlays) {
    AudioRing r;
    const std::vector<int16_t> quiet(MIX_BLOCK, 0);
    r.push(quiet.data(), quiet.size());
    EXPECT_EQ(r.queued(), 0u);
    const auto blip = ramp(300, 1);  // a sound shorter than the prime level
    r.push(blip.data(), blip.size());
    r.push(quiet.data(), quiet.size());
    r.push(quiet.data(), quiet.size());
    const auto out = pull(r, blip.size());
    for (size_t i = 0; i < blip.size(); ++i) ASSERT_EQ(out[i], blip[i]);
}

// A sound shorter than the prime level plays as soon as a block of silence
// follows it (the mixer goes quiet then and may not mix again for a second),
// but a sound still going on waits for the prime level.
TEST(AudioRing, AShortSoundPlaysOnceSilenceFollowsIt) {
    AudioRing r;
    constexpr size_t BLIP = AUDIO_PRIME_SAMPLES / 4, MORE = AUDIO_PRIME_SAMPLES / 4;
    const auto blip = ramp(BLIP, 1);
    r.push(blip.data(), blip.size());
    for (int16_t v : pull(r)) ASSERT_EQ(v, 0);  // it may go on yet
    const auto more = ramp(MORE, int16_t(BLIP + 1));
    std::vector<int16_t> end_of_it(more);
    end_of_it.resize(more.size() + 20, 0);  // ends inside the block: not yet all silence
    r.push(end_of_it.data(), end_of_it.size());
    for (int16_t v : pull(r)) ASSERT_EQ(v, 0);
    const std::vector<int16_t> quiet(176, 0);  // 4 ms of nothing
    r.push(quiet.data(), quiet.size());
    const auto out = pull(r, BLIP + MORE + 40);
    for (size_t i = 0; i < BLIP + MORE; ++i) ASSERT_EQ(out[i], int16_t(i + 1));
    for (size_t i = BLIP + MORE; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
    EXPECT_EQ(r.dropouts(), 0u);
}

// A sound that starts inside a block after a long silence (the mixer hands
// out all the silence of a quiet spell with the block the sound starts in)
// is queued from its first sample, and silence after the last sound was
// handed out is not queued behind it.
TEST(AudioRing, SoundAfterSilenceIsQueuedFromItsFirstSampleAndTrailingSilenceIsNot) {
    AudioRing r;
    std::vector<int16_t> block(4 * MIX_BLOCK, 0);
    const auto tone = ramp(AUDIO_PRIME_SAMPLES, 1);
    std::copy(tone.begin(), tone.end(), block.end() - long(tone.size()));
    r.push(block.data(), block.size());
    EXPECT_EQ(r.queued(), AUDIO_PRIME_SAMPLES);
    EXPECT_EQ(pull(r)[0], 1);  // the first sample handed out is the sound's
    pull(r, AUDIO_PRIME_SAMPLES - DEVICE_BLOCK);
    EXPECT_EQ(r.sound_pulled(), AUDIO_PRIME_SAMPLES);
    const std::vector<int16_t> quiet(MIX_BLOCK, 0);
    r.push(quiet.data(), quiet.size());
    EXPECT_EQ(r.queued(), 0u);
}

// Running dry in the middle of a sound (the machine's mixing came late) is
// a gap; a sound that ended, with its silence behind it, is none.
TEST(AudioRing, RunningDryInsideASoundCountsAsADropoutAndASoundsEndDoesNot) {
    AudioRing r;
    const auto tone = ramp(AUDIO_PRIME_SAMPLES, 1);
    r.push(tone.data(), tone.size());
    pull(r, AUDIO_PRIME_SAMPLES + DEVICE_BLOCK);  // more than there was: the sound had to stop
    EXPECT_EQ(r.dropouts(), 1u);
    std::vector<int16_t> ending(tone);
    ending.resize(tone.size() + 100, 0);  // the sound and its silence after it
    r.push(ending.data(), ending.size());
    pull(r, ending.size() + DEVICE_BLOCK);
    EXPECT_EQ(r.dropouts(), 1u);
}
