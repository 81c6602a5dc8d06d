// Sheet layout: each FILE's audio follows the previous file's last sector
// (files shorter than a whole sector are padded with silence); a PREGAP
// (a pregap with no INDEX 00 in the file) is silence inserted in front of
// its track's INDEX 01, shifting the rest of the file on the disc.
#include "platform/devices/cd_image.h"

#include <fcntl.h>
#include <libcue.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace pc {

namespace fs = std::filesystem;

namespace {
constexpr int CD_CHANNELS = 2;
// Largest sheet read (real ones are a few kilobytes).
constexpr std::streamsize MAX_CUE_BYTES = 1 << 20;

// The parser reports its syntax errors on stderr, character by character;
// we report one line of our own instead.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
};

// A name as it may stand in a one-line message: control characters (a
// sheet may quote a name across lines) become '?'.
std::string shown(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (std::iscntrl(static_cast<unsigned char>(c))) c = '?';
    return "\"" + s + "\"";
}

// Why a track file could not be opened, as a phrase for the middle of a
// line: the sound library's own messages begin with a capital ("System
// error : ..." for a file that is not there) and end with a full stop.
std::string open_failure(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return "no such file";
    if (fs::is_directory(st)) return "a folder, not a sound file";
    std::string why = sf_strerror(nullptr);
    constexpr std::string_view SYSTEM = "System error : ";
    if (why.starts_with(SYSTEM)) why.erase(0, SYSTEM.size());
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
    return why;
}

bool is_raw_name(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".bin" || ext == ".raw" || ext == ".img" || ext == ".cdda";
}
}  // namespace

struct CdImage::AudioFile {
    SNDFILE* sf = nullptr;
    int channels = CD_CHANNELS;
    int64_t frames = 0;
    int64_t position = 0;  // where the next sf_readf_short reads
    std::vector<int16_t> buf;
    ~AudioFile() {
        if (sf) sf_close(sf);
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
    f->sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!f->sf) {
        error = shown(path) + ": " + open_failure(path);
        return false;
    }
    if (info.samplerate != CD_RATE_HZ || info.channels < 1 || info.channels > CD_CHANNELS) {
        error = shown(path) + " is " + std::to_string(info.samplerate) + " Hz with " +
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
    std::ifstream in(cue_path, std::ios::binary);
    if (!in) {
        error = "cannot open the CUE sheet " + shown(cue_path);
        return false;
    }
    std::string text;
    text.resize(size_t(MAX_CUE_BYTES) + 1);
    in.read(text.data(), MAX_CUE_BYTES + 1);
    text.resize(size_t(in.gcount()));
    if (std::streamsize(text.size()) > MAX_CUE_BYTES || text.find('\0') != std::string::npos) {
        error = shown(cue_path) + " is not a CUE sheet";
        return false;
    }
    Cd* cd = nullptr;
    {
        QuietStderr quiet;
        cd = cue_parse_string(text.c_str());
    }
    if (!cd) {
        error = shown(cue_path) + " is not a valid CUE sheet";
        return false;
    }
    std::vector<SheetTrack> sheet;
    for (int i = 1; i <= cd_get_ntrack(cd); ++i) {
        const Track* t = cd_get_track(cd, i);
        SheetTrack st;
        st.file = track_get_filename(t) ? track_get_filename(t) : "";
        st.start = track_get_start(t);
        // A pregap with an INDEX 00 lies in the file; one without is silence.
        st.silence = track_get_index(t, 0) < 0 ? std::max(0L, track_get_zero_pre(t)) : 0;
        st.audio = track_get_mode(t) == MODE_AUDIO;
        sheet.push_back(st);
    }
    cd_delete(cd);
    const bool ok = lay_out(sheet, fs::path(cue_path).parent_path(), error);
    if (!ok) clear();
    return ok;
}

bool CdImage::lay_out(const std::vector<SheetTrack>& sheet, const fs::path& folder, std::string& error) {
    if (sheet.empty()) {
        error = "the CUE sheet names no tracks";
        return false;
    }
    if (sheet.size() > size_t(CD_MAX_TRACKS)) {
        error = "the CUE sheet names more than 99 tracks";
        return false;
    }
    int32_t cursor = 0;  // next free sector on the disc
    for (size_t i = 0; i < sheet.size();) {
        // The tracks i .. j - 1 share one file.
        size_t j = i;
        while (j < sheet.size() && sheet[j].file == sheet[i].file) ++j;
        if (sheet[i].file.empty()) {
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
            const SheetTrack& t = sheet[k];
            if (t.start < file_pos || t.start >= file_sectors) {
                error = "track " + std::to_string(k + 1) + " starts outside its file " + shown(t.file);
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
