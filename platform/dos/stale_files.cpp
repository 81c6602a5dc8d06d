// Leftovers of ended processes: finding them by name, checking that they
// are ours and their process is gone, and carrying out made-file records.
#include "platform/dos/stale_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/read_to_end.h"

namespace pc {

namespace {

const std::string PREFIX = ".planor-";
const std::string TEMP_END = ".tmp";
const std::string RECORD_END = ".made";
const std::string RECORD_TEMP_END = "-made.tmp";
// Largest record read (a line is some 60 bytes).
constexpr size_t MAX_RECORD_BYTES = 1 << 20;

enum class Leftover { none, temporary, record, record_temporary };

// A made file as recorded: its name in the folder and what it was.
struct Made {
    std::string name;
    unsigned long long dev = 0, ino = 0, size = 0;
    long long mtime_s = 0, mtime_ns = 0;
};

// This process's records: folder -> the files made in it.
std::map<std::string, std::vector<Made>>& records() {
    static std::map<std::string, std::vector<Made>> r;
    return r;
}

bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

// What a name is, with the PID it carries.
Leftover kind_of(const std::string& name, long& pid) {
    if (name.compare(0, PREFIX.size(), PREFIX) != 0) return Leftover::none;
    const std::string rest = name.substr(PREFIX.size());
    const size_t cut = rest.find_first_not_of("0123456789");
    if (cut == 0 || cut == std::string::npos || !all_digits(rest.substr(0, cut))) return Leftover::none;
    pid = std::strtol(rest.substr(0, cut).c_str(), nullptr, 10);
    if (pid <= 0 || pid > INT_MAX) return Leftover::none;
    const std::string tail = rest.substr(cut);
    if (tail == RECORD_END) return Leftover::record;
    if (tail == RECORD_TEMP_END) return Leftover::record_temporary;
    // "-N.tmp"
    if (tail.size() > 1 + TEMP_END.size() && tail[0] == '-' &&
        tail.compare(tail.size() - TEMP_END.size(), TEMP_END.size(), TEMP_END) == 0 &&
        all_digits(tail.substr(1, tail.size() - 1 - TEMP_END.size())))
        return Leftover::temporary;
    return Leftover::none;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

Made made_of(const std::string& name, const struct stat& st) {
    return Made{name, (unsigned long long)st.st_dev, (unsigned long long)st.st_ino, (unsigned long long)st.st_size,
                (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec};
}

bool same_file(const Made& m, const struct stat& st) {
    const Made now = made_of(m.name, st);
    return now.dev == m.dev && now.ino == m.ino && now.size == m.size && now.mtime_s == m.mtime_s &&
           now.mtime_ns == m.mtime_ns;
}

std::string record_text(const std::vector<Made>& made) {
    std::string text;
    for (const Made& m : made)
        text += std::to_string(m.dev) + " " + std::to_string(m.ino) + " " + std::to_string(m.size) + " " +
                std::to_string(m.mtime_s) + " " + std::to_string(m.mtime_ns) + " " + m.name + "\n";
    return text;
}

// Deletes the files a dead process's record names that are still the files
// it made.
void carry_out(const std::string& folder, const std::string& record) {
    const int fd = ::open(in_folder(folder, record).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    std::string text;
    read_to_end(fd, text, MAX_RECORD_BYTES);  // a record cut short still names whole lines before the cut
    ::close(fd);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        Made m;
        if (!(in >> m.dev >> m.ino >> m.size >> m.mtime_s >> m.mtime_ns) || in.get() != ' ') continue;
        std::getline(in, m.name);
        if (m.name.empty() || m.name.find('/') != std::string::npos || m.name == "." || m.name == "..") continue;
        const std::string path = in_folder(folder, m.name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && same_file(m, st)) ::unlink(path.c_str());
    }
}

// Writes this process's record of folder whole, or removes it when empty.
bool write_record(const std::string& folder, const std::vector<Made>& made) {
    const std::string pid = std::to_string(::getpid());
    const std::string record = in_folder(folder, PREFIX + pid + RECORD_END);
    if (made.empty()) return ::unlink(record.c_str()) == 0 || errno == ENOENT;
    const std::string temp = in_folder(folder, PREFIX + pid + RECORD_TEMP_END);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const std::string text = record_text(made);
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), record.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

bool process_gone(long pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

void tidy_stale_files(const std::string& folder) {
    static std::set<std::string> tidied;
    char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (!real) return;
    const std::string key = real;
    std::free(real);
    if (!tidied.insert(key).second) return;
    DIR* d = ::opendir(key.c_str());
    if (!d) return;
    std::vector<std::pair<std::string, Leftover>> found;
    while (const dirent* e = ::readdir(d)) {
        long pid = 0;
        const Leftover k = kind_of(e->d_name, pid);
        if (k == Leftover::none || pid == long(::getpid()) || !process_gone(pid)) continue;
        struct stat st {};
        if (::lstat(in_folder(key, e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        found.emplace_back(e->d_name, k);
    }
    ::closedir(d);
    for (const auto& [name, k] : found) {
        if (k == Leftover::record) carry_out(key, name);
        ::unlink(in_folder(key, name).c_str());
    }
}

bool record_made_file(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return false;
    const std::string folder = real;
    std::free(real);
    struct stat st {};
    if (name.find('\n') != std::string::npos || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::vector<Made>& made = records()[folder];
    std::erase_if(made, [&](const Made& m) { return m.name == name; });
    made.push_back(made_of(name, st));
    return write_record(folder, made);
}

void forget_made_files() {
    for (const auto& [folder, made] : records()) write_record(folder, {});
    records().clear();
}

}  // namespace pc
