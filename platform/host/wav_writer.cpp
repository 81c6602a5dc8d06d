// RIFF/WAVE layout: "RIFF" size "WAVE", a 16-byte "fmt " chunk (PCM), then
// the "data" chunk. All fields little-endian.
#include "platform/host/wav_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace pc {

namespace {
constexpr uint32_t HEADER_BYTES = 44;
constexpr uint32_t FMT_CHUNK_BYTES = 16;
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t BITS_PER_SAMPLE = 16;
// Byte offsets of the header fields.
constexpr uint32_t RIFF_SIZE_OFFSET = 4;  // file size - 8
constexpr uint32_t WAVE_TAG_OFFSET = 8;   // "WAVEfmt "
constexpr uint32_t FMT_SIZE_OFFSET = 16;
constexpr uint32_t FORMAT_OFFSET = 20;
constexpr uint32_t CHANNELS_OFFSET = 22;
constexpr uint32_t RATE_OFFSET = 24;
constexpr uint32_t BYTE_RATE_OFFSET = 28;
constexpr uint32_t BLOCK_ALIGN_OFFSET = 32;
constexpr uint32_t BITS_OFFSET = 34;
constexpr uint32_t DATA_TAG_OFFSET = 36;
constexpr uint32_t DATA_SIZE_OFFSET = 40;
constexpr uint32_t RIFF_PREAMBLE_BYTES = 8;  // "RIFF" and its size field
constexpr size_t TAG_BYTES = 4;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t(get16(p + 2)) << 16); }
}  // namespace

bool WavWriter::open(const std::string& path, int rate_hz, int channels) {
    close();
    error_.clear();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error_ = std::strerror(errno);
        return false;
    }
    rate_hz_ = rate_hz;
    channels_ = channels;
    data_bytes_ = 0;
    if (!write_header()) {
        fail(errno);
        return false;
    }
    return true;
}

// Writes the header and flushes everything; false if the file did not take it.
bool WavWriter::write_header() {
    uint8_t h[HEADER_BYTES];
    const uint16_t block_align = uint16_t(channels_ * BYTES_PER_SAMPLE);
    std::memcpy(h, "RIFF", TAG_BYTES);
    put32(h + RIFF_SIZE_OFFSET, HEADER_BYTES - RIFF_PREAMBLE_BYTES + data_bytes_);
    std::memcpy(h + WAVE_TAG_OFFSET, "WAVEfmt ", 2 * TAG_BYTES);
    put32(h + FMT_SIZE_OFFSET, FMT_CHUNK_BYTES);
    put16(h + FORMAT_OFFSET, FORMAT_PCM);
    put16(h + CHANNELS_OFFSET, uint16_t(channels_));
    put32(h + RATE_OFFSET, uint32_t(rate_hz_));
    put32(h + BYTE_RATE_OFFSET, uint32_t(rate_hz_) * block_align);
    put16(h + BLOCK_ALIGN_OFFSET, block_align);
    put16(h + BITS_OFFSET, BITS_PER_SAMPLE);
    std::memcpy(h + DATA_TAG_OFFSET, "data", TAG_BYTES);
    put32(h + DATA_SIZE_OFFSET, data_bytes_);
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h &&
           std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_END) == 0;
}

// After a failed write: keeps the whole samples that reached the file, cuts
// off a partial one, and makes the header tell that length. The header's
// bytes exist already, so rewriting them needs no new room on the disk.
void WavWriter::fail(int err) {
    error_ = std::strerror(err);
    std::clearerr(file_);
    const int fd = fileno(file_);
    struct stat st {};
    uint32_t kept = 0;
    if (fstat(fd, &st) == 0 && st.st_size > off_t(HEADER_BYTES))
        kept = uint32_t(std::min<off_t>(st.st_size - off_t(HEADER_BYTES), off_t(data_bytes_)));
    const uint32_t block = uint32_t(channels_) * BYTES_PER_SAMPLE;
    data_bytes_ = block ? kept / block * block : 0;
    // What stdio still holds cannot be written: drop it, then fix the file.
    std::fclose(file_);
    file_ = nullptr;
    if (std::FILE* f = std::fopen(path_.c_str(), "r+b")) {
        file_ = f;
        if (ftruncate(fileno(f), off_t(HEADER_BYTES + data_bytes_)) == 0) write_header();
        std::fclose(f);
        file_ = nullptr;
    }
}

bool WavWriter::write(const int16_t* samples, size_t count) {
    if (!file_) return false;
    if (count == 0) return true;
    // Little-endian on disk whatever the host's order.
    std::vector<uint8_t> bytes(count * BYTES_PER_SAMPLE);
    for (size_t i = 0; i < count; ++i) put16(&bytes[i * BYTES_PER_SAMPLE], uint16_t(samples[i]));
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    data_bytes_ += uint32_t(bytes.size());
    // Keep the sizes right all along, so a run that is killed leaves a
    // playable file too.
    if (wrote && write_header()) return true;
    fail(errno);
    return false;
}

bool WavWriter::close() {
    if (!file_) return true;
    if (!write_header()) {
        fail(errno);
        return false;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

bool read_wav(const std::string& path, WavData& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> all;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.insert(all.end(), buf, buf + n);
    std::fclose(f);
    if (all.size() < HEADER_BYTES || std::memcmp(all.data(), "RIFF", TAG_BYTES) != 0 ||
        std::memcmp(all.data() + WAVE_TAG_OFFSET, "WAVEfmt ", 2 * TAG_BYTES) != 0 ||
        std::memcmp(all.data() + DATA_TAG_OFFSET, "data", TAG_BYTES) != 0)
        return false;
    if (get16(&all[FORMAT_OFFSET]) != FORMAT_PCM || get16(&all[BITS_OFFSET]) != BITS_PER_SAMPLE) return false;
    const uint32_t data_bytes = get32(&all[DATA_SIZE_OFFSET]);
    if (get32(&all[RIFF_SIZE_OFFSET]) != all.size() - RIFF_PREAMBLE_BYTES ||
        data_bytes != all.size() - HEADER_BYTES)
        return false;
    out.channels = get16(&all[CHANNELS_OFFSET]);
    out.rate_hz = int(get32(&all[RATE_OFFSET]));
    out.samples.resize(data_bytes / sizeof(int16_t));
    for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = int16_t(get16(&all[HEADER_BYTES + sizeof(int16_t) * i]));
    return true;
}

}  // namespace pc
