// Sound latency and the paused game's idle cost in the window: measurements
// that need a display and wall time, run by hand:
//   SDL_AUDIODRIVER=dummy xvfb-run -a build/tests/test_manual --gtest_filter='SoundLatency*'
// The latency is the wall time from the port write that starts a tone to the
// moment the host hands the first sample of it to the sound device (the
// device's own buffer of AUDIO_DEVICE_SAMPLES comes on top of it). A held
// tone checks that the machine mixes often enough for the sound to go on
// without a gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/devices/timer.h"
#include "platform/dos/runtime.h"
#include "platform/host/host.h"
#include "platform/host/host_sdl.h"
#include "platform/host/host_sdl_audio.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "window_machine.h"

using namespace pc;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t TONE_RELOAD = 1193;  // 1 kHz
std::vector<double> g_queued_ms;  // port write to the mixer's queue, per start
std::vector<size_t> g_depth;       // samples already queued at the port write

void wait_wall(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) poll(IO_CYCLE_NS);
}

// Port write to the sound device, in milliseconds, for a tone started from
// silence after `gap_s` of it; with click_s it stops again after that long.
double tone_latency_ms(double gap_s, double click_s = 0) {
    outb(SYSTEM_PORT_B, 0);
    wait_wall(gap_s);
    const uint64_t before = sdl_audio_sound_pulled();
    g_depth.push_back(sdl_audio_queue_samples());
    const auto t0 = Clock::now();
    outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
    outb(PIT_CHANNEL2, uint8_t(TONE_RELOAD));
    outb(PIT_CHANNEL2, uint8_t(TONE_RELOAD >> 8));
    outb(SYSTEM_PORT_B, PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA);
    if (click_s > 0) {
        wait_wall(click_s);
        outb(SYSTEM_PORT_B, 0);
    }
    const uint64_t queued_before = sdl_audio_sound_queued();
    double queued_ms = -1;
    while (sdl_audio_sound_pulled() == before && Clock::now() - t0 < std::chrono::seconds(1)) {
        poll(IO_CYCLE_NS);
        if (queued_ms < 0 && sdl_audio_sound_queued() != queued_before)
            queued_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    g_queued_ms.push_back(queued_ms);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    wait_wall(0.2);
    outb(SYSTEM_PORT_B, 0);
    return ms;
}

// A machine in a real window, its sound device opened by a first tone;
// false without a display.
bool open_window_with_sound() {
    if (!windowtest::start_in_window()) return false;
    tone_latency_ms(0.5);  // the first sound opens the device
    return true;
}

}  // namespace

TEST(SoundLatency, ToneReachesTheDeviceWithin20msOfItsPortWriteOnAverage) {
    if (!open_window_with_sound()) GTEST_SKIP() << "no display";
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) ms.push_back(tone_latency_ms(0.3 + 0.013 * i));
    std::sort(ms.begin(), ms.end());
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= double(ms.size());
    for (size_t v : g_depth) std::printf("%zu ", v);
    std::printf("<- samples queued at the port write\n");
    for (double v : g_queued_ms) std::printf("%.0f ", v);
    std::printf("<- ms to the mixer's queue; ms to the device ->\n");
    for (double v : ms) std::printf("%.0f ", v);
    std::printf("\ntone latency over %zu starts: min %.1f ms, mean %.1f ms, max %.1f ms\n", ms.size(), ms.front(),
                mean, ms.back());
    EXPECT_LE(mean, 20.0);
    EXPECT_LT(ms.back(), 50.0);
    windowtest::back_to_headless();
}

// A tone held for seconds while the machine polls as a waiting program does
// reaches the device whole. A device that takes its blocks at the true
// sample rate finds the queue short only if the machine goes longer than
// the prime level less one block between two mixes, so that is what is
// measured; the host's own count of gaps is shown too, but only a device
// with a true clock makes it mean anything (SDL's dummy device sleeps whole
// milliseconds between blocks and so asks for samples faster than they
// come).
TEST(SoundLatency, AToneHeldForThreeSecondsReachesTheQueueWithoutAGap) {
    if (!open_window_with_sound()) GTEST_SKIP() << "no display";
    constexpr double HELD_S = 3.0;
    const double slack_ms = 1e3 * double(AUDIO_PRIME_SAMPLES - AUDIO_DEVICE_SAMPLES) / AUDIO_RATE_HZ;
    const uint64_t dropouts = sdl_audio_dropouts();
    outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
    outb(PIT_CHANNEL2, uint8_t(TONE_RELOAD));
    outb(PIT_CHANNEL2, uint8_t(TONE_RELOAD >> 8));
    outb(SYSTEM_PORT_B, PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA);
    const auto start = Clock::now();
    uint64_t queued = sdl_audio_sound_queued();
    const uint64_t first_queued = queued;
    auto last_growth = start;
    double longest_ms = 0;
    while (Clock::now() - start < std::chrono::duration<double>(HELD_S)) {
        poll(IO_CYCLE_NS);
        if (sdl_audio_sound_queued() == queued) continue;
        const auto now = Clock::now();
        if (queued != first_queued)  // from the first mix of the tone on
            longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(now - last_growth).count());
        queued = sdl_audio_sound_queued();
        last_growth = now;
    }
    outb(SYSTEM_PORT_B, 0);
    wait_wall(0.2);
    const double mixed_s = double(queued - first_queued) / AUDIO_RATE_HZ;
    std::printf("held tone: %.2f s mixed, longest time between mixes %.1f ms (slack %.1f ms), %llu gaps counted "
                "by the host\n",
                mixed_s, longest_ms, slack_ms, static_cast<unsigned long long>(sdl_audio_dropouts() - dropouts));
    EXPECT_LT(longest_ms, slack_ms);
    EXPECT_NEAR(mixed_s, HELD_S, 0.05);
    windowtest::back_to_headless();
}

// A click shorter than the buffer's prime level after silence: it must not
// wait for more sound (or the quiet mixer's next look) to be played.
TEST(SoundLatency, AClickReachesTheDeviceWithin50msOfItsPortWrite) {
    if (!open_window_with_sound()) GTEST_SKIP() << "no display";
    constexpr double CLICK_S = 0.005;
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) ms.push_back(tone_latency_ms(0.3 + 0.013 * i, CLICK_S));
    std::sort(ms.begin(), ms.end());
    std::printf("click latency over %zu clicks: min %.1f ms, max %.1f ms\n", ms.size(), ms.front(),
                ms.back());
    EXPECT_LT(ms.back(), 50.0);
    windowtest::back_to_headless();
}
