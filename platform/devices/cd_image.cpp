// Sheet layout: each FILE's audio follows the previous file's last sector
// (files shorter than a whole sector are padded with silence); a PREGAP
// (a pregap with no INDEX 00 in the file) is silence inserted in front of
// its track's INDEX 01, shifting the rest of the file on the disc.
#include "platform/devices/cd_image.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "platform/devices/cue_sheet.h"

namespace pc {

namespace fs = std::filesystem;

namespace {
constexpr int CD_CHANNELS = 2;

// Why a track file could not be opened, as a phrase for the middle of a
// line: the sound library's own messages begin with a capital ("System
// error : ...") and end with a full stop.
std::string sound_failure() {
    std::string why = sf_strerror(nullptr);
    constexpr std::string_view SYSTEM = "System error : ";
    if (why.starts_with(SYSTEM)) why.erase(0, SYSTEM.size());
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
    return why;
}

// Opens a track file for reading; only a regular file, and a named pipe
// never blocks the open. -1 with the reason in why.
int open_track(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "no such file" : std::strerror(errno);
        if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder, not a sound file" : "not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool is_raw_name(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".bin" || ext == ".raw" || ext == ".img" || ext == ".cdda";
}
}  // namespace

struct CdImage::AudioFile {
    int fd = -1;
    SNDFILE* sf = nullptr;
    int channels = CD_CHANNELS;
    int64_t frames = 0;
    int64_t position = 0;  // where the next sf_readf_short reads
    std::vector<int16_t> buf;
    ~AudioFile() {
        if (sf) sf_close(sf);
        if (fd >= 0) ::close(fd);
    }
};

struct CdImage::Extent {
    int32_t lba = 0;          // first sector on the disc
    int32_t sectors = 0;
    size_t file = 0;          // index into files_
    int64_t file_frame = 0;   // the file's frame at lba
};

CdImage::CdImage() = default;
CdImage::~CdImage() = default;

void CdImage::clear() {
    tracks_.clear();
    extents_.clear();
    files_.clear();
    lead_out_ = 0;
}

bool CdImage::add_file(const std::string& path, std::string& error) {
    auto f = std::make_unique<AudioFile>();
    SF_INFO info{};
    if (is_raw_name(path)) {
        info.samplerate = CD_RATE_HZ;
        info.channels = CD_CHANNELS;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    }
    std::string why;
    f->fd = open_track(path, why);
    if (f->fd >= 0) {
        f->sf = sf_open_fd(f->fd, SFM_READ, &info, SF_FALSE);
        if (!f->sf) why = sound_failure();
    }
    if (!f->sf) {
        error = cue_shown(path) + ": " + why;
        return false;
    }
    if (info.samplerate != CD_RATE_HZ || info.channels < 1 || info.channels > CD_CHANNELS) {
        error = cue_shown(path) + " is " + std::to_string(info.samplerate) + " Hz with " +
                std::to_string(info.channels) + " channels; a CD track needs 44100 Hz, mono or stereo";
        return false;
    }
    f->channels = info.channels;
    f->frames = info.frames;
    files_.push_back(std::move(f));
    return true;
}

bool CdImage::load(const std::string& cue_path, std::string& error) {
    clear();
    std::vector<CueTrack> sheet;
    if (!read_cue_sheet(cue_path, sheet, error)) return false;
    const bool ok = lay_out(sheet, fs::path(cue_path).parent_path(), error);
    if (!ok) clear();
    return ok;
}

bool CdImage::lay_out(const std::vector<CueTrack>& sheet, const fs::path& folder, std::string& error) {
    if (sheet.empty()) {
        error = "the CUE sheet names no tracks";
        return false;
    }
    int32_t cursor = 0;  // next free sector on the disc
    for (size_t i = 0; i < sheet.size();) {
        // The tracks i .. j - 1 follow one FILE line: a file of their own,
        // even when the line before named the same file.
        size_t j = i;
        while (j < sheet.size() && sheet[j].file_line == sheet[i].file_line) ++j;
        if (sheet[i].file_line < 0 || sheet[i].file.empty()) {
            error = "track " + std::to_string(i + 1) + " has no FILE";
            return false;
        }
        fs::path path = fs::path(sheet[i].file);
        if (path.is_relative()) path = folder / path;
        if (!add_file(path.string(), error)) return false;
        const size_t file = files_.size() - 1;
        const int64_t file_sectors = (files_[file]->frames + CD_FRAMES_PER_SECTOR - 1) / CD_FRAMES_PER_SECTOR;
        int64_t file_pos = 0;  // sectors of the file placed so far
        for (size_t k = i; k < j; ++k) {
            const CueTrack& t = sheet[k];
            if (t.start < file_pos || t.start >= file_sectors) {
                error = "track " + std::to_string(k + 1) + " starts outside its file " + cue_shown(t.file);
                return false;
            }
            if (t.silence > 0) {
                extents_.push_back(Extent{cursor, int32_t(t.start - file_pos), file,
                                          file_pos * CD_FRAMES_PER_SECTOR});
                cursor += int32_t(t.start - file_pos) + int32_t(t.silence);
                file_pos = t.start;
            }
            const int32_t lba = cursor + int32_t(t.start - file_pos);
            if (!tracks_.empty() && lba <= tracks_.back().start_lba) {
                error = "track " + std::to_string(k + 1) + " does not start after the track before it";
                return false;
            }
            tracks_.push_back(CdTrack{int(k + 1), lba, t.audio});
        }
        extents_.push_back(Extent{cursor, int32_t(file_sectors - file_pos), file, file_pos * CD_FRAMES_PER_SECTOR});
        cursor += int32_t(file_sectors - file_pos);
        i = j;
    }
    lead_out_ = cursor;
    return true;
}

void CdImage::read(int64_t pos, int16_t* out, size_t n) {
    std::fill(out, out + n * CD_CHANNELS, int16_t(0));
    size_t done = 0;
    while (done < n) {
        const int64_t p = pos + int64_t(done);
        // The extent holding p; extents are in disc order.
        auto it = std::upper_bound(extents_.begin(), extents_.end(), p, [](int64_t v, const Extent& e) {
            return v < int64_t(e.lba) * CD_FRAMES_PER_SECTOR;
        });
        if (it == extents_.begin()) {  // before the first extent: silence up to it
            if (extents_.empty()) return;
            done += size_t(std::min<int64_t>(int64_t(n - done), int64_t(it->lba) * CD_FRAMES_PER_SECTOR - p));
            continue;
        }
        const Extent& e = *std::prev(it);
        const int64_t e_begin = int64_t(e.lba) * CD_FRAMES_PER_SECTOR;
        const int64_t e_end = e_begin + int64_t(e.sectors) * CD_FRAMES_PER_SECTOR;
        const int64_t next = it == extents_.end() ? INT64_MAX : int64_t(it->lba) * CD_FRAMES_PER_SECTOR;
        if (p >= e_end) {  // in a silent gap
            if (next == INT64_MAX) return;
            done += size_t(std::min<int64_t>(int64_t(n - done), next - p));
            continue;
        }
        const size_t run = size_t(std::min<int64_t>(int64_t(n - done), e_end - p));
        read_file(e.file, e.file_frame + (p - e_begin), out + done * CD_CHANNELS, run);
        done += run;
    }
}

void CdImage::read_file(size_t index, int64_t frame, int16_t* out, size_t n) {
    AudioFile& f = *files_[index];
    if (frame >= f.frames) return;  // the padding of the last sector
    n = size_t(std::min<int64_t>(int64_t(n), f.frames - frame));
    if (frame != f.position) {
        if (sf_seek(f.sf, frame, SEEK_SET) < 0) return;
        f.position = frame;
    }
    f.buf.resize(n * size_t(f.channels));
    const sf_count_t got = sf_readf_short(f.sf, f.buf.data(), sf_count_t(n));
    f.position += got;
    for (sf_count_t i = 0; i < got; ++i) {
        const int16_t l = f.buf[size_t(i) * size_t(f.channels)];
        const int16_t r = f.channels == CD_CHANNELS ? f.buf[size_t(i) * CD_CHANNELS + 1] : l;
        out[size_t(i) * CD_CHANNELS] = l;
        out[size_t(i) * CD_CHANNELS + 1] = r;
    }
}

}  // namespace pc
