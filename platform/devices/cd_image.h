// A disc image for the CD-ROM drive: a CUE sheet and the audio files it
// names (raw 44.1 kHz 16-bit stereo little-endian BIN, or any file the sound
// file library reads at 44.1 kHz: WAV, FLAC, ...).
//
// Addresses are logical sectors (LBA) of 2352 bytes = 588 stereo frames,
// LBA 0 being Red Book 00:02:00. The files follow each other on the disc in
// the order the sheet names them, each FILE line a file of its own (two
// lines naming one file place it twice); a PREGAP inserts silence that is in
// no file. Only regular files are opened, as sheet and as tracks.
//
// Invariants after a successful load: tracks are numbered first_track up
// without gaps, their starts strictly increase and lie before lead_out;
// every extent maps a range of sectors to an open file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/cue_sheet.h"

namespace pc {

constexpr int CD_FRAMES_PER_SECTOR = 588;
constexpr int CD_RATE_HZ = 44100;
constexpr int32_t CD_LEAD_IN_SECTORS = 150;  // Red Book 00:02:00 is LBA 0

struct CdTrack {
    int number = 0;
    int32_t start_lba = 0;
    bool audio = true;
};

class CdImage {
public:
    CdImage();
    ~CdImage();
    CdImage(const CdImage&) = delete;
    CdImage& operator=(const CdImage&) = delete;

    // Reads the sheet and opens its files; on failure returns false and a
    // one-line reason in `error`, and the image is empty.
    bool load(const std::string& cue_path, std::string& error);

    const std::vector<CdTrack>& tracks() const { return tracks_; }
    int32_t lead_out_lba() const { return lead_out_; }

    // Reads n stereo frames (interleaved left, right) from frame position
    // pos (pos = lba * 588 + frame within the sector); silence outside the
    // files.
    void read(int64_t pos, int16_t* out, size_t n);

private:
    struct Extent;
    struct AudioFile;
    std::vector<CdTrack> tracks_;
    std::vector<Extent> extents_;
    std::vector<std::unique_ptr<AudioFile>> files_;
    int32_t lead_out_ = 0;
    void clear();
    bool add_file(const std::string& path, std::string& error);
    bool lay_out(const std::vector<CueTrack>& sheet, const std::filesystem::path& folder, std::string& error);
    void read_file(size_t index, int64_t frame, int16_t* out, size_t n);
};

}  // namespace pc
