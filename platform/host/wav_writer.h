// A 16-bit PCM WAV file written as samples arrive. The header is rewritten
// with the real sizes after every write and on close(), so the file is a
// complete WAV at every moment (even if the program is killed); the
// destructor closes. When a write fails (a full disk) the file is cut back
// to the last whole sample that reached it, its header says so, and it is
// closed: the sizes in the header always match the data in the file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pc {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file; false if it cannot be created.
    bool open(const std::string& path, int rate_hz, int channels);
    bool is_open() const { return file_ != nullptr; }
    // Appends interleaved samples; false (and the file closed, see above)
    // when they could not all be written. error() says why.
    bool write(const int16_t* samples, size_t count);
    const std::string& error() const { return error_; }
    // Fixes the header sizes and closes; false if that failed (see above).
    // Safe to call twice.
    bool close();
    uint32_t samples_written() const { return data_bytes_ / BYTES_PER_SAMPLE; }

private:
    static constexpr uint32_t BYTES_PER_SAMPLE = 2;
    std::FILE* file_ = nullptr;
    std::string path_;
    int rate_hz_ = 0;
    int channels_ = 0;
    uint32_t data_bytes_ = 0;
    std::string error_;
    bool write_header();
    void fail(int err);
};

// Contents of a 16-bit PCM WAV file (tests and tools).
struct WavData {
    int rate_hz = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};
// Reads a file written by WavWriter (any plain 16-bit PCM file); false if it
// is not one or its sizes do not match the file.
bool read_wav(const std::string& path, WavData& out);

}  // namespace pc
