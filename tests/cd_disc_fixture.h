// Disc images made by tests: tracks of sine tones as one raw BIN, as one
// WAV per track, or as FLAC, with the CUE sheet naming them.
#pragma once
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cd_fixture {

constexpr int RATE_HZ = 44100;
constexpr int FRAMES_PER_SECTOR = 588;

enum class Layout { one_bin, wav_per_track, flac_per_track };

// Stereo 16-bit frames of a sine of hz for `sectors` sectors.
inline std::vector<int16_t> tone(double hz, int sectors, double level = 0.5) {
    const size_t frames = size_t(sectors) * FRAMES_PER_SECTOR;
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(level * 32767 * std::sin(2 * M_PI * hz * double(i) / RATE_HZ)));
        s[2 * i] = v;
        s[2 * i + 1] = v;
    }
    return s;
}

inline bool write_sound(const std::string& path, const std::vector<int16_t>& frames, int format) {
    SF_INFO info{};
    info.samplerate = RATE_HZ;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const sf_count_t n = sf_writef_short(f, frames.data(), sf_count_t(frames.size() / 2));
    sf_close(f);
    return n == sf_count_t(frames.size() / 2);
}

// Writes the disc to dir (tracks of hz[i] for sectors[i] each) and answers
// the CUE sheet's path.
inline std::string make_disc(const std::filesystem::path& dir, const std::vector<double>& hz,
                             const std::vector<int>& sectors, Layout layout) {
    std::filesystem::create_directories(dir);
    std::string cue;
    if (layout == Layout::one_bin) {
        std::ofstream bin(dir / "DISC.BIN", std::ios::binary);
        cue += "FILE \"DISC.BIN\" BINARY\n";
        int at = 0;
        for (size_t t = 0; t < hz.size(); ++t) {
            const std::vector<int16_t> s = tone(hz[t], sectors[t]);
            bin.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size() * 2));
            char line[80];
            std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02d:%02d:%02d\n", t + 1, at / 4500,
                          at / 75 % 60, at % 75);
            cue += line;
            at += sectors[t];
        }
    } else {
        const bool flac = layout == Layout::flac_per_track;
        for (size_t t = 0; t < hz.size(); ++t) {
            const std::string name = "TRACK" + std::to_string(t + 1) + (flac ? ".FLAC" : ".WAV");
            write_sound((dir / name).string(), tone(hz[t], sectors[t]),
                        flac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            char line[120];
            std::snprintf(line, sizeof line, "FILE \"%s\" WAVE\n  TRACK %02zu AUDIO\n    INDEX 01 00:00:00\n",
                          name.c_str(), t + 1);
            cue += line;
        }
    }
    const std::filesystem::path cue_path = dir / "DISC.CUE";
    std::ofstream(cue_path) << cue;
    return cue_path.string();
}

}  // namespace cd_fixture
