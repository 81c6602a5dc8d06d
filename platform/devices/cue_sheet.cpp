// The child process reports to the parent through a pipe, in the parent's
// own byte order: a status byte (1 parsed, 0 not), the track count, then per
// track the name's length and bytes, start, silence and the audio flag.
#include "platform/devices/cue_sheet.h"

#include <fcntl.h>
#include <libcue.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/read_to_end.h"

namespace pc {

namespace {

// Largest sheet read (real ones are a few kilobytes).
constexpr size_t MAX_CUE_BYTES = 1 << 20;
// Largest report a child may send: the names of 99 tracks fit in the sheet.
constexpr size_t MAX_REPORT_BYTES = 2 * MAX_CUE_BYTES;

bool write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

template <typename T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
bool take(const std::string& in, size_t& at, T& v) {
    if (in.size() - at < sizeof v) return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

// What the library parsed, in the report's form; status 0 when it did not.
std::string parse_report(const std::string& text) {
    std::string out;
    Cd* cd = cue_parse_string(text.c_str());
    put<uint8_t>(out, cd ? 1 : 0);
    if (!cd) return out;
    const int n = cd_get_ntrack(cd);
    put<int32_t>(out, n);
    for (int i = 1; i <= n; ++i) {
        const Track* t = cd_get_track(cd, i);
        const char* name = track_get_filename(t);
        const std::string file = name ? name : "";
        put<uint32_t>(out, uint32_t(file.size()));
        out += file;
        put<int64_t>(out, track_get_start(t));
        // A pregap with an INDEX 00 lies in the file; one without is silence.
        put<int64_t>(out, track_get_index(t, 0) < 0 ? std::max(0L, track_get_zero_pre(t)) : 0);
        put<uint8_t>(out, track_get_mode(t) == MODE_AUDIO ? 1 : 0);
    }
    cd_delete(cd);
    return out;
}

bool decode_report(const std::string& in, bool& parsed, std::vector<CueTrack>& tracks) {
    size_t at = 0;
    uint8_t status = 0;
    int32_t n = 0;
    if (!take(in, at, status)) return false;
    parsed = status == 1;
    if (!parsed) return at == in.size();
    if (!take(in, at, n) || n < 0 || n > CD_MAX_TRACKS) return false;
    for (int32_t i = 0; i < n; ++i) {
        CueTrack t;
        uint32_t len = 0;
        int64_t start = 0, silence = 0;
        uint8_t audio = 0;
        if (!take(in, at, len) || in.size() - at < len) return false;
        t.file = in.substr(at, len);
        at += len;
        if (!take(in, at, start) || !take(in, at, silence) || !take(in, at, audio)) return false;
        t.start = long(start);
        t.silence = long(silence);
        t.audio = audio == 1;
        tracks.push_back(t);
    }
    return at == in.size();
}

// Parses the sheet in a child process; false with error when that could not
// be done at all, else parsed tells whether the library read the sheet.
bool parse_in_child(const std::string& text, bool& parsed, std::vector<CueTrack>& tracks, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return error = std::string("cannot parse the sheet: ") + std::strerror(errno), false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot parse the sheet: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The library reports syntax errors on stderr, a character at a time.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        ::_exit(write_all(fds[1], parse_report(text)) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    const bool got = read_to_end(fds[0], report, MAX_REPORT_BYTES) == ReadEnd::whole;
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decode_report(report, parsed, tracks))
        return error = "the CUE parser stopped on the sheet", false;
    return true;
}

// For each TRACK of the sheet, the FILE line before it (-1 when none). A
// command is the first word of a line; a quoted name may run across lines,
// and words later in a line (an unquoted TITLE My Track) are no commands.
std::vector<int> file_lines_of_tracks(const std::string& text) {
    std::vector<int> marks;
    int file_line = -1;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && text[i] != '\n' && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        std::string word = text.substr(i, end - i);
        for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (word == "FILE") ++file_line;
        if (word == "TRACK") marks.push_back(file_line);
        // On to the next line, past quoted names.
        bool quoted = false;
        for (i = end; i < text.size() && (quoted || text[i] != '\n'); ++i)
            if (text[i] == '"') quoted = !quoted;
        ++i;
    }
    return marks;
}

// Why a sheet that is no regular file is refused, or empty when it is one.
std::string not_a_sheet(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder, not a CUE sheet";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return {};
}

// Reads the sheet's text; a named pipe or a device is refused without
// waiting for a writer (the open does not block).
bool read_sheet_text(const std::string& path, std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error = "cannot open the CUE sheet " + cue_shown(path), false;
    struct stat st {};
    std::string why = ::fstat(fd, &st) != 0 ? std::strerror(errno) : not_a_sheet(st);
    if (why.empty() && (read_to_end(fd, text, MAX_CUE_BYTES) != ReadEnd::whole || text.find('\0') != std::string::npos))
        why = "not a CUE sheet";
    ::close(fd);
    if (!why.empty()) return error = cue_shown(path) + ": " + why, false;
    return true;
}

}  // namespace

std::string cue_shown(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (std::iscntrl(static_cast<unsigned char>(c))) c = '?';
    return "\"" + s + "\"";
}

bool read_cue_sheet(const std::string& path, std::vector<CueTrack>& tracks, std::string& error) {
    tracks.clear();
    std::string text;
    if (!read_sheet_text(path, text, error)) return false;
    const std::vector<int> file_lines = file_lines_of_tracks(text);
    if (file_lines.size() > size_t(CD_MAX_TRACKS)) {
        error = cue_shown(path) + " names " + std::to_string(file_lines.size()) +
                " tracks; a disc holds at most " + std::to_string(CD_MAX_TRACKS);
        return false;
    }
    bool parsed = false;
    if (!parse_in_child(text, parsed, tracks, error)) return false;
    // A scan that counts other tracks than the parser read a sheet the two
    // understand differently: refused rather than laid out on a guess.
    if (!parsed || tracks.size() != file_lines.size()) {
        tracks.clear();
        error = cue_shown(path) + " is not a valid CUE sheet";
        return false;
    }
    for (size_t i = 0; i < tracks.size(); ++i) tracks[i].file_line = file_lines[i];
    return true;
}

}  // namespace pc
