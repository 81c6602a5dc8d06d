// The window host's sound buffer between the machine and the audio device.
//
// The machine queues blocks as its clock passes; the device's thread pulls
// fixed blocks. Playing starts once AUDIO_PRIME_SAMPLES are queued (that
// much latency absorbs the jitter of the machine's polls) and again after
// the buffer ran dry; beyond AUDIO_MAX_SAMPLES the oldest are dropped back to
// the prime level (the machine fell behind). Silence is queued only behind
// sound that is still waiting to play (so a short sound gets played to its
// end), never once all sound has been handed out, where it would only delay
// the next sound: a sound that starts after silence waits only for the prime
// level and the device's next block. A block of nothing but silence behind a
// sound below the prime level starts it at once: the sound is over, so no
// late block of it can leave a gap, and the mixer, gone quiet, may not hand
// out more silence to fill the prime level for a second.
//
// Invariant: every member is touched only under the mutex.
#pragma once
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pc {

constexpr size_t AUDIO_RING_SAMPLES = 1 << 16;
constexpr size_t AUDIO_PRIME_SAMPLES = 512;   // about 12 ms
constexpr size_t AUDIO_MAX_SAMPLES = 8192;    // about 186 ms
// The block the sound device asks for at a time: about 3 ms. A sound
// waits for the prime level (filled at the third mix, audio_out.h), then
// half a block on average: some 13 ms from a port write to the device. The
// prime level less one block, about 9 ms, is the longest the machine may
// go between two mixes without a gap in the sound.
constexpr size_t AUDIO_DEVICE_SAMPLES = 128;

class AudioRing {
public:
    // Machine side: a block of samples as it was mixed.
    void push(const int16_t* s, size_t n) {
        std::lock_guard<std::mutex> lock(m_);
        // Silence after the last sound has been handed out only delays the
        // next sound: it is not queued.
        if (sound_left_ == 0) {  // the block's silence before its first sound goes too
            const int16_t* first = std::find_if(s, s + n, [](int16_t v) { return v != 0; });
            n -= size_t(first - s);
            s = first;
            if (n == 0) return;
        }
        // All silence gets here only behind queued sound: that sound is over.
        if (!primed_ && std::all_of(s, s + n, [](int16_t v) { return v == 0; })) primed_ = true;
        if (n > AUDIO_MAX_SAMPLES) {  // only the newest part can matter
            s += n - AUDIO_PRIME_SAMPLES;
            n = AUDIO_PRIME_SAMPLES;
        }
        if (size_ + n > AUDIO_MAX_SAMPLES) {  // running late: drop the oldest, keep the latency
            const size_t d = std::min(size_ + n - AUDIO_PRIME_SAMPLES, size_);
            head_ = (head_ + d) % buf_.size();
            size_ -= d;
            sound_left_ -= std::min(d, sound_left_);
        }
        for (size_t i = 0; i < n; ++i) {
            buf_[(head_ + size_ + i) % buf_.size()] = s[i];
            if (s[i] != 0) {
                ++sound_pushed_;
                sound_left_ = size_ + i + 1;
            }
        }
        size_ += n;
    }

    // Device side: fills out with n samples (silence where there are none).
    void pull(int16_t* out, size_t n) {
        std::lock_guard<std::mutex> lock(m_);
        if (!primed_ && size_ >= AUDIO_PRIME_SAMPLES) primed_ = true;
        size_t k = 0;
        if (primed_) {
            k = std::min(n, size_);
            for (size_t i = 0; i < k; ++i) out[i] = buf_[(head_ + i) % buf_.size()];
            for (size_t i = 0; i < k; ++i) sound_pulled_ += out[i] != 0;
            head_ = (head_ + k) % buf_.size();
            size_ -= k;
            sound_left_ -= std::min(k, sound_left_);
            if (size_ == 0) {  // ran dry: build the latency up again
                primed_ = false;
                // A sound that ends leaves silence behind it; one cut off
                // in its middle leaves a gap.
                if (k > 0 && out[k - 1] != 0) ++dropouts_;
            }
        }
        std::fill(out + k, out + n, int16_t(0));
    }

    size_t queued() {
        std::lock_guard<std::mutex> lock(m_);
        return size_;
    }

    // Samples other than silence taken from the machine and handed to the
    // device so far (measurements of the latency from a port write to the
    // device).
    uint64_t sound_pushed() {
        std::lock_guard<std::mutex> lock(m_);
        return sound_pushed_;
    }
    uint64_t sound_pulled() {
        std::lock_guard<std::mutex> lock(m_);
        return sound_pulled_;
    }
    // Times the queue ran dry in the middle of a sound.
    uint64_t dropouts() {
        std::lock_guard<std::mutex> lock(m_);
        return dropouts_;
    }

private:
    std::mutex m_;
    std::vector<int16_t> buf_ = std::vector<int16_t>(AUDIO_RING_SAMPLES);
    size_t head_ = 0;  // next sample to play
    size_t size_ = 0;
    bool primed_ = false;
    size_t sound_left_ = 0;  // queued samples up to the last one that is not silence
    uint64_t sound_pushed_ = 0;
    uint64_t sound_pulled_ = 0;
    uint64_t dropouts_ = 0;
};

}  // namespace pc
