// DOS names on the host: CP437 <-> UTF-8, case-insensitive resolution of a
// DOS path, DOS wildcards and the directory search.
//
// Invariants: nothing here throws or writes to the file system; every host
// path handed out is built from components that were checked to hold no NUL,
// no control character and no separator, so it is a valid host path.
#include "platform/dos/dos_names.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/dos/install_tree.h"

namespace pc {

namespace {

constexpr uint8_t FIRST_HIGH = 0x80;   // first CP437 byte outside ASCII
constexpr uint8_t FIRST_PRINT = 0x20;  // below: control characters
constexpr uint8_t DEL = 0x7F;
constexpr size_t NAME_LEN = 8;  // name part of an 8.3 name
constexpr size_t EXT_LEN = 3;   // extension part
constexpr size_t HOST_NAME_MAX_BYTES = NAME_MAX;

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string fold_all(const std::string& s) {
    std::string r = s;
    std::transform(r.begin(), r.end(), r.begin(), fold);
    return r;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_wildcard(char c) { return c == '*' || c == '?'; }

// Characters a DOS path can never hold (separators and the drive colon are
// dealt with by the parser).
bool is_forbidden(char c) {
    const auto b = uint8_t(c);
    return b < FIRST_PRINT || b == DEL || std::strchr("\"<>|:", c) != nullptr;
}

// Characters an 8.3 directory entry can hold besides letters and digits.
bool is_83_char(char c) {
    const auto b = uint8_t(c);
    if (b >= FIRST_HIGH) return true;
    if (b <= FIRST_PRINT || b == DEL) return false;
    return std::strchr("\"*+,/:;<=>?[\\]|.", c) == nullptr;
}

// A parsed DOS path: rooted or relative, and its components.
struct DosPath {
    bool rooted = false;
    std::vector<std::string> parts;
};

// Splits name into components; wildcards are allowed in the last one only
// when wild is set.
DosError parse_path(const std::string& name, bool wild, DosPath& path) {
    std::string rest = name;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (fold(rest[0]) != 'C') {
            const bool letter = fold(rest[0]) >= 'A' && fold(rest[0]) <= 'Z';
            return letter ? DosError::invalid_drive : DosError::invalid_name;
        }
        rest.erase(0, 2);
    }
    if (rest.empty()) return DosError::invalid_name;
    path.rooted = is_separator(rest[0]);
    size_t start = path.rooted ? 1 : 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        std::string part = rest.substr(start, end - start);
        if (part != "." && part != "..")  // DOS drops trailing dots: "PIC." is PIC
            while (!part.empty() && part.back() == '.') part.pop_back();
        if (part.empty()) return DosError::invalid_name;
        for (char c : part)
            if (is_forbidden(c)) return DosError::invalid_name;
        path.parts.push_back(part);
        start = end + 1;
    }
    for (size_t i = 0; i < path.parts.size(); ++i) {
        const bool wild_ok = wild && i + 1 == path.parts.size();
        for (char c : path.parts[i])
            if (is_wildcard(c) && !wild_ok) return DosError::invalid_name;
    }
    return DosError::ok;
}

std::string join(const std::string& dir, const std::string& leaf) {
    if (dir.empty()) return leaf;
    if (dir.back() == '/') return dir + leaf;
    return dir + "/" + leaf;
}

// Host names in a directory, in byte order; false if it cannot be listed.
bool list_dir(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

bool host_exists(const std::string& path, bool& is_dir) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    is_dir = S_ISDIR(st.st_mode);
    return true;
}

// The case-folded DOS names of the last directory listed, each with the first
// host name in byte order that gives it. A hit is used only while the
// directory's identity and change time are unchanged and the host entry still
// exists; a miss always lists the directory again, so a new file is never
// overlooked. This keeps opening every file of a large folder (the packer
// does) from listing the folder once per file.
struct FoldedDir {
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    std::unordered_map<std::string, std::string> host_of;
};

bool same_state(const FoldedDir& c, const struct stat& st) {
    return c.dev == st.st_dev && c.ino == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
           c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

bool fold_dir(const std::string& dir, const struct stat& st, FoldedDir& c) {
    std::vector<std::string> names;
    if (!list_dir(dir, names)) return false;
    c = FoldedDir{dir, st.st_dev, st.st_ino, st.st_mtim, {}};
    for (const auto& n : names) {
        std::string dos;
        if (host_name_to_dos(n, dos)) c.host_of.emplace(fold_all(dos), n);  // keeps the first
    }
    return true;
}

// Finds the host entry of dir that a DOS component names: exact spelling
// first, then the first case-insensitive match in byte order.
bool find_entry(const std::string& dir, const std::string& part, std::string& host) {
    const std::string exact = dos_name_to_host(part);
    bool is_dir = false;
    if (host_exists(join(dir, exact), is_dir)) {
        host = exact;
        return true;
    }
    static FoldedDir cache;
    struct stat st {};
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return false;
    const std::string want = fold_all(part);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool fresh = attempt == 1 || cache.dir != dir || !same_state(cache, st);
        if (fresh && !fold_dir(dir, st, cache)) return false;
        const auto it = cache.host_of.find(want);
        if (it != cache.host_of.end() && host_exists(join(dir, it->second), is_dir)) {
            host = it->second;
            return true;
        }
        if (fresh) return false;
    }
    return false;
}

// The 11-character field form of a name or mask: name part padded to 8,
// extension part to 3; a `*` fills the rest of its part with `?`.
std::string fcb_form(const std::string& s) {
    if (s == "." || s == "..") return s + std::string(NAME_LEN + EXT_LEN - s.size(), ' ');
    const size_t dot = s.find('.');
    const std::string name = s.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    ext = ext.substr(0, ext.find('.'));
    auto field = [](const std::string& part, size_t width) {
        std::string out;
        for (char c : part) {
            if (out.size() == width) break;
            if (c == '*') {
                out.append(width - out.size(), '?');
                break;
            }
            out += fold(c);
        }
        out.append(width - out.size(), ' ');
        return out;
    };
    return field(name, NAME_LEN) + field(ext, EXT_LEN);
}

// Whether a CP437 name is a valid 8.3 directory entry name.
bool is_83_name(const std::string& s) {
    const size_t dot = s.find('.');
    const size_t name_len = dot == std::string::npos ? s.size() : dot;
    if (name_len == 0 || name_len > NAME_LEN) return false;
    if (dot != std::string::npos) {
        const size_t ext_len = s.size() - dot - 1;
        if (ext_len == 0 || ext_len > EXT_LEN) return false;
    }
    for (size_t i = 0; i < s.size(); ++i)
        if (i != dot && !is_83_char(s[i])) return false;
    return true;
}

uint8_t host_attr(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return ATTR_DIRECTORY;
    uint8_t a = ATTR_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= ATTR_READ_ONLY;
    return a;
}

constexpr uint8_t ATTR_FILTERED = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

}  // namespace

const char* dos_error_text(DosError e) {
    switch (e) {
    case DosError::ok: return "no error";
    case DosError::file_not_found: return "file not found";
    case DosError::path_not_found: return "path not found";
    case DosError::too_many_open_files: return "too many open files";
    case DosError::access_denied: return "access denied";
    case DosError::invalid_handle: return "invalid file handle";
    case DosError::invalid_drive: return "invalid drive";
    case DosError::no_more_files: return "no more files";
    case DosError::write_fault: return "write fault";
    case DosError::read_fault: return "read fault";
    case DosError::invalid_name: return "invalid file name";
    }
    return "unknown error";
}

bool dos_wildcard_match(const std::string& mask, const std::string& name) {
    if (name != "." && name != ".." && !is_83_name(name)) return false;
    const std::string pattern = fcb_form(mask);
    const std::string entry = fcb_form(name);
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != entry[i]) return false;
    return true;
}

DosError dos_host_path(const std::string& name, bool must_exist, std::string& host_path) {
    DosPath path;
    if (DosError e = parse_path(name, false, path); e != DosError::ok) return e;
    std::string dir = path.rooted ? "/" : "";
    for (size_t i = 0; i < path.parts.size(); ++i) {
        const std::string& part = path.parts[i];
        const bool last = i + 1 == path.parts.size();
        if (dos_name_to_host(part).size() > HOST_NAME_MAX_BYTES) return DosError::invalid_name;
        std::string host;
        if (part == "." || part == "..") {
            host = part;
        } else if (!find_entry(dir, part, host)) {
            if (!last) return DosError::path_not_found;
            if (must_exist) return DosError::file_not_found;
            host = dos_name_to_host(part);
        }
        dir = join(dir, host);
        bool is_dir = false;
        if (!last && !(host_exists(dir, is_dir) && is_dir)) return DosError::path_not_found;
    }
    host_path = dir;
    return DosError::ok;
}

bool dos_data_name(const std::string& name, std::string& in_data) {
    DosPath path;
    if (parse_path(name, true, path) != DosError::ok || path.rooted) return false;
    const std::string folder = data_folder();
    if (folder.empty()) return false;
    const bool drive = name.size() >= 2 && name[1] == ':';
    in_data = folder + "/" + name.substr(drive ? 2 : 0);
    return true;
}

namespace {

// Adds the entries of mask's folder matching its last component to search,
// leaving out names already found; path_not_found when the folder is not there.
DosError search_folder(const std::string& mask, const DosPath& path, uint8_t attr, DosSearch& search) {
    std::string dir = path.rooted ? "/" : "";
    if (path.parts.size() > 1) {
        std::string dir_name = mask.substr(0, mask.find_last_of("\\/"));
        if (DosError e = dos_host_path(dir_name, true, dir); e != DosError::ok)
            return e == DosError::file_not_found ? DosError::path_not_found : e;
        bool is_dir = false;
        if (!(host_exists(dir, is_dir) && is_dir)) return DosError::path_not_found;
    }
    std::vector<std::string> names;
    if (!list_dir(dir, names)) return DosError::path_not_found;
    const size_t known = search.found.size();
    auto found_before = [&](const std::string& dos) {
        return std::any_of(search.found.begin(), search.found.begin() + long(known),
                           [&](const DosFindEntry& f) { return f.name == dos; });
    };
    const std::string& pattern = path.parts.back();
    for (const auto& n : names) {
        std::string dos;
        const bool dots = n == "." || n == "..";
        if (!host_name_to_dos(n, dos) || !(dots || is_83_name(dos))) continue;
        dos = fold_all(dos);
        if (!dos_wildcard_match(pattern, dos) || found_before(dos)) continue;
        struct stat st {};
        if (stat(join(dir.empty() ? "." : dir, n).c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        const uint8_t a = host_attr(st);
        if ((a & ATTR_FILTERED) & ~attr) continue;
        const auto size = S_ISREG(st.st_mode) ? std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX) : 0;
        search.found.push_back({dos, uint32_t(size), a});
    }
    return DosError::ok;
}

}  // namespace

DosError dos_find_first(const std::string& mask, uint8_t attr, DosSearch& search,
                        DosFindEntry& entry) {
    search = DosSearch{};
    DosPath path;
    if (DosError e = parse_path(mask, true, path); e != DosError::ok) return e;
    const DosError here = search_folder(mask, path, attr, search);
    if (here != DosError::ok && here != DosError::path_not_found) return here;
    // The program's data folder lies under the current folder for reading.
    std::string in_data;
    DosPath data_path;
    const bool in_data_folder = dos_data_name(mask, in_data) && parse_path(in_data, true, data_path) == DosError::ok &&
                                search_folder(in_data, data_path, attr, search) == DosError::ok;
    if (here == DosError::path_not_found && !in_data_folder) return here;
    return dos_find_next(search, entry);
}

DosError dos_find_next(DosSearch& search, DosFindEntry& entry) {
    if (search.next >= search.found.size()) return DosError::no_more_files;
    entry = search.found[search.next++];
    return DosError::ok;
}

}  // namespace pc
