// DOS file handles over host file descriptors, and the run-time language's
// binary file on top of them.
//
// Invariants: a handle number in the table always owns exactly one open host
// descriptor; numbers 0 to 4 are the standard devices and never given out;
// the lowest free number is given out first, as DOS does. Only regular files
// are opened: a directory or a device gives DosError::access_denied (this
// also keeps a named pipe from blocking an open).
//
// Reads go through a read-ahead buffer that belongs to the handle, so copies
// of one handle still share one position: the logical position is the host
// descriptor's offset less the bytes read ahead and not yet taken. Every
// operation other than a read first drops what was read ahead (seeking the
// descriptor back), so writes, sizes and truncation see the logical position.
// Two different handles on one file do not see each other's read-ahead: a
// program that writes a file through one handle while reading it through
// another may read old bytes.
//
// A created file is a replacement: its descriptor is a temporary in the
// target's folder (absolute path, recorded in platform/dos/pending_files.h);
// the target is touched only by the rename in dos_close, after every write,
// the data sync and the close succeeded.
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "platform/dos/pending_files.h"
#include "platform/dos/stale_files.h"

namespace pc {

namespace {

constexpr DosHandle FIRST_FILE_HANDLE = 5;  // after the five standard devices
constexpr DosHandle HANDLE_LIMIT = 255;     // the largest DOS handle table
constexpr mode_t NEW_FILE_MODE = 0666;      // less the process's umask

constexpr size_t READ_AHEAD_BYTES = 4096;
constexpr mode_t PERMISSION_BITS = 07777;
const char* const TEMP_PREFIX = "/.planor-";  // hidden; never a valid 8.3 name
constexpr int TEMP_NAME_TRIES = 100;

// A file being written under a temporary name, to be renamed over final_path.
struct Replacement {
    std::string final_path;
    std::string temp_path;
    int pending_slot = -1;
    bool failed = false;  // a write or truncation failed: never renamed
};

struct OpenFile {
    int fd = -1;
    std::optional<Replacement> replaces;
    std::vector<uint8_t> ahead;  // read from fd; [taken, size) not yet delivered
    size_t taken = 0;
    size_t left() const { return ahead.size() - taken; }
};

std::map<DosHandle, OpenFile>& handles() {
    static std::map<DosHandle, OpenFile> table;
    return table;
}

// The host's reason for the last failed write or replacement, for reports.
int g_write_errno = 0;
// The host's reason for the last failed create (0: none to tell).
int g_create_errno = 0;

DosError from_errno(int err) {
    switch (err) {
    case ENOENT: return DosError::file_not_found;
    case ENOTDIR: return DosError::path_not_found;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    case ENAMETOOLONG:
    case EILSEQ: return DosError::invalid_name;
    default: return DosError::access_denied;
    }
}

OpenFile* find_file(DosHandle h) {
    const auto it = handles().find(h);
    return it == handles().end() ? nullptr : &it->second;
}

// Gives back what was read ahead: the descriptor's offset becomes the logical
// position again.
bool drop_read_ahead(OpenFile& f) {
    const size_t unread = f.left();
    f.ahead.clear();
    f.taken = 0;
    return unread == 0 || ::lseek(f.fd, -off_t(unread), SEEK_CUR) >= 0;
}

// Reads from the descriptor until count bytes or the end; -1 on an error.
ssize_t read_fd(int fd, uint8_t* p, size_t count) {
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, p + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

DosError add_handle(int fd, DosHandle& handle, std::optional<Replacement> replaces = {}) {
    for (DosHandle h = FIRST_FILE_HANDLE; h < HANDLE_LIMIT; ++h) {
        if (!handles().count(h)) {
            OpenFile& f = handles()[h];
            f.fd = fd;
            f.replaces = std::move(replaces);
            handle = h;
            return DosError::ok;
        }
    }
    ::close(fd);
    return DosError::too_many_open_files;
}

// Removes a replacement's temporary; the target stays as it was.
void drop_temp(Replacement& r) {
    ::unlink(r.temp_path.c_str());
    pending_forget(r.pending_slot);
}

// The absolute path a create replaces (through a symbolic link to its
// target), and the permissions the new file takes over from the old one.
// An existing target must be a writable regular file.
DosError replacement_target(const std::string& host, std::string& final_path,
                            std::optional<mode_t>& old_mode) {
    std::string target = host;
    struct stat st {};
    if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(host.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return DosError::access_denied;
        if (access(target.c_str(), W_OK) != 0) return g_create_errno = errno, DosError::access_denied;
        old_mode = st.st_mode & PERMISSION_BITS;
    } else if (errno != ENOENT) {
        return g_create_errno = errno, from_errno(errno);
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char* real_dir = realpath(dir.empty() ? "/" : dir.c_str(), nullptr);
    if (!real_dir) return g_create_errno = errno, errno == ENOENT ? DosError::path_not_found : from_errno(errno);
    final_path = std::string(real_dir) + (std::strcmp(real_dir, "/") == 0 ? "" : "/") + base;
    std::free(real_dir);
    return DosError::ok;
}

// Creates a new, unique temporary beside final_path and records it in the
// pending table (before it exists, so that no signal can come between the
// two); -1 with errno on failure.
int create_temp(const std::string& final_path, Replacement& r) {
    static unsigned sequence = 0;
    const std::string dir = final_path.substr(0, final_path.rfind('/'));
    tidy_stale_files(dir.empty() ? "/" : dir);
    for (int i = 0; i < TEMP_NAME_TRIES; ++i) {
        r.temp_path = dir + TEMP_PREFIX + std::to_string(getpid()) + "-" +
                      std::to_string(++sequence) + ".tmp";
        r.pending_slot = pending_add(r.temp_path);
        if (r.pending_slot < 0) {
            errno = EMFILE;
            return -1;
        }
        const int fd = ::open(r.temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                              NEW_FILE_MODE);
        if (fd >= 0) return fd;
        const int err = errno;
        pending_forget(r.pending_slot);
        if (err != EEXIST) {
            errno = err;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Makes a replacement's data durable and renames it over its target.
DosError finish_replacement(int fd, Replacement& r) {
    bool ok = !r.failed;
    if (ok && ::fdatasync(fd) != 0) {
        g_write_errno = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        g_write_errno = errno;
        ok = false;
    }
    if (ok && std::rename(r.temp_path.c_str(), r.final_path.c_str()) != 0) {
        g_write_errno = errno;
        ok = false;
    }
    if (!ok) {
        drop_temp(r);
        return DosError::write_fault;
    }
    pending_forget(r.pending_slot);
    return DosError::ok;
}

// Opens host_path with flags; refuses anything but a regular file.
DosError open_host(const std::string& host_path, int flags, DosHandle& handle) {
    struct stat st {};
    if (stat(host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return DosError::access_denied;
    const int fd = ::open(host_path.c_str(), flags | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) return from_errno(errno);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DosError::access_denied;
    }
    return add_handle(fd, handle);
}

int access_flags(DosAccess access) {
    switch (access) {
    case DosAccess::read: return O_RDONLY;
    case DosAccess::write: return O_WRONLY;
    case DosAccess::read_write: return O_RDWR;
    }
    return O_RDONLY;
}

[[noreturn]] void fail(const File& f, const std::string& why) { throw IoError(f.name, why); }

[[noreturn]] void fail(const File& f, DosError e) { fail(f, dos_error_text(e)); }

void check(const File& f, DosError e) {
    if (e != DosError::ok) fail(f, e);
}

// A failed write or replacement, with the host's reason when it has one
// ("write fault (No space left on device)").
void check_write(const File& f, DosError e) {
    if (e == DosError::ok) return;
    std::string why = dos_error_text(e);
    if (e == DosError::write_fault && g_write_errno != 0)
        why += std::string(" (") + std::strerror(g_write_errno) + ")";
    fail(f, why);
}

void check_open(const File& f) {
    if (!f.is_open()) fail(f, "file not open");
}

}  // namespace

DosError dos_open(const std::string& name, DosAccess access, DosHandle& handle) {
    std::string host;
    DosError e = dos_host_path(name, true, host);
    // Read-only data missing here may lie in the program's data folder.
    if ((e == DosError::file_not_found || e == DosError::path_not_found) && access == DosAccess::read) {
        std::string in_data;
        if (dos_data_name(name, in_data) && dos_host_path(in_data, true, host) == DosError::ok) e = DosError::ok;
    }
    if (e != DosError::ok) return e;
    return open_host(host, access_flags(access), handle);
}

DosError dos_create(const std::string& name, DosHandle& handle) {
    g_create_errno = 0;
    std::string host;
    if (DosError e = dos_host_path(name, false, host); e != DosError::ok) return e;
    Replacement r;
    std::optional<mode_t> old_mode;
    if (DosError e = replacement_target(host, r.final_path, old_mode); e != DosError::ok) return e;
    const int fd = create_temp(r.final_path, r);
    if (fd < 0) {
        // No room for even an empty file (a full disk or quota) is a write
        // fault with its reason, not the access refusal DOS would give.
        g_write_errno = g_create_errno = errno;
        return errno == ENOSPC || errno == EDQUOT ? DosError::write_fault : from_errno(errno);
    }
    // The new file keeps the old one's permissions, as writing over it would.
    if (old_mode) (void)::fchmod(fd, *old_mode);
    const std::string temp = r.temp_path;
    const int slot = r.pending_slot;
    const DosError e = add_handle(fd, handle, std::move(r));
    if (e != DosError::ok) {
        ::unlink(temp.c_str());
        pending_forget(slot);
    }
    return e;
}

DosError dos_close(DosHandle handle) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    const int fd = f->fd;
    std::optional<Replacement> r = std::move(f->replaces);
    handles().erase(handle);
    if (r) return finish_replacement(fd, *r);
    return ::close(fd) == 0 ? DosError::ok : DosError::write_fault;
}

DosError dos_discard(DosHandle handle) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    ::close(f->fd);
    if (f->replaces) drop_temp(*f->replaces);
    handles().erase(handle);
    return DosError::ok;
}

void discard_unfinished_files() {
    std::vector<DosHandle> unfinished;
    for (const auto& [h, f] : handles())
        if (f.replaces) unfinished.push_back(h);
    for (DosHandle h : unfinished) dos_discard(h);
}

DosError dos_read(DosHandle handle, void* buf, size_t count, size_t& got) {
    got = 0;
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    auto* p = static_cast<uint8_t*>(buf);
    while (got < count) {
        if (f->left() == 0) {
            if (count - got >= READ_AHEAD_BYTES) {  // large reads bypass the buffer
                const ssize_t n = read_fd(f->fd, p + got, count - got);
                if (n < 0) return DosError::read_fault;
                got += size_t(n);
                break;
            }
            f->ahead.resize(READ_AHEAD_BYTES);
            f->taken = 0;
            const ssize_t n = read_fd(f->fd, f->ahead.data(), READ_AHEAD_BYTES);
            f->ahead.resize(n < 0 ? 0 : size_t(n));
            if (n < 0) return DosError::read_fault;
            if (n == 0) break;
        }
        const size_t n = std::min(f->left(), count - got);
        std::memcpy(p + got, f->ahead.data() + f->taken, n);
        f->taken += n;
        got += n;
    }
    return DosError::ok;
}

DosError dos_write(DosHandle handle, const void* buf, size_t count) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    if (!drop_read_ahead(*f)) return DosError::write_fault;
    const auto* p = static_cast<const uint8_t*>(buf);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(f->fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            g_write_errno = n < 0 ? errno : ENOSPC;
            if (f->replaces) f->replaces->failed = true;
            return DosError::write_fault;
        }
        done += size_t(n);
    }
    return DosError::ok;
}

DosError dos_seek(DosHandle handle, int64_t pos) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    if (pos < 0) return DosError::read_fault;
    f->ahead.clear();
    f->taken = 0;
    return ::lseek(f->fd, off_t(pos), SEEK_SET) < 0 ? DosError::read_fault : DosError::ok;
}

DosError dos_tell(DosHandle handle, int64_t& pos) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    const off_t p = ::lseek(f->fd, 0, SEEK_CUR);
    if (p < 0) return DosError::read_fault;
    pos = int64_t(p) - int64_t(f->left());
    return DosError::ok;
}

DosError dos_size(DosHandle handle, int64_t& size) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return DosError::read_fault;
    size = st.st_size;
    return DosError::ok;
}

DosError dos_at_end(DosHandle handle, bool& at_end) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    if (f->left() > 0) {
        at_end = false;
        return DosError::ok;
    }
    int64_t pos = 0, size = 0;
    if (DosError e = dos_tell(handle, pos); e != DosError::ok) return e;
    if (DosError e = dos_size(handle, size); e != DosError::ok) return e;
    at_end = pos >= size;
    return DosError::ok;
}

DosError dos_truncate(DosHandle handle) {
    OpenFile* f = find_file(handle);
    if (!f) return DosError::invalid_handle;
    const off_t pos = drop_read_ahead(*f) ? ::lseek(f->fd, 0, SEEK_CUR) : -1;
    if (pos >= 0 && ::ftruncate(f->fd, pos) == 0) return DosError::ok;
    g_write_errno = errno;
    if (f->replaces) f->replaces->failed = true;
    return DosError::write_fault;
}

DosError dos_delete(const std::string& name) {
    std::string host;
    if (DosError e = dos_host_path(name, true, host); e != DosError::ok) return e;
    struct stat st {};
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosError::access_denied;
    return ::unlink(host.c_str()) == 0 ? DosError::ok : from_errno(errno);
}

DosError dos_rename(const std::string& from, const std::string& to) {
    std::string host_from, host_to;
    if (DosError e = dos_host_path(from, true, host_from); e != DosError::ok) return e;
    if (DosError e = dos_host_path(to, false, host_to); e != DosError::ok) return e;
    return std::rename(host_from.c_str(), host_to.c_str()) == 0 ? DosError::ok
                                                                 : from_errno(errno);
}

bool dos_same_file(const std::string& a, const std::string& b) {
    std::string ha, hb;
    if (dos_host_path(a, true, ha) != DosError::ok || dos_host_path(b, true, hb) != DosError::ok)
        return false;
    struct stat sa {}, sb {};
    if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

DosError file_open_read(File& f, const std::string& name) {
    f = File{0, name};
    return dos_open(name, DosAccess::read, f.handle);
}

DosError file_open_read_write(File& f, const std::string& name) {
    f = File{0, name};
    return dos_open(name, DosAccess::read_write, f.handle);
}

DosError file_create(File& f, const std::string& name) {
    f = File{0, name};
    return dos_create(name, f.handle);
}

void file_create_or_fail(File& f, const std::string& name) {
    g_write_errno = 0;
    const DosError e = file_create(f, name);
    if (e == DosError::ok || e == DosError::write_fault) return check_write(f, e);
    // The host's reason tells a read-only disk from a folder one may not write.
    std::string why = dos_error_text(e);
    if (g_create_errno != 0) why += std::string(" (") + std::strerror(g_create_errno) + ")";
    fail(f, why);
}

void block_read(File& f, void* buf, size_t count) {
    check_open(f);
    size_t got = 0;
    check(f, dos_read(f.handle, buf, count, got));
    if (got != count) fail(f, "read past the end of the file");
}

void block_write(File& f, const void* buf, size_t count) {
    check_open(f);
    g_write_errno = 0;
    check_write(f, dos_write(f.handle, buf, count));
}

void file_seek(File& f, int64_t pos) {
    check_open(f);
    check(f, dos_seek(f.handle, pos));
}

int64_t file_pos(File& f) {
    check_open(f);
    int64_t pos = 0;
    check(f, dos_tell(f.handle, pos));
    return pos;
}

int64_t file_size(File& f) {
    check_open(f);
    int64_t size = 0;
    check(f, dos_size(f.handle, size));
    return size;
}

bool file_eof(File& f) {
    check_open(f);
    bool at_end = false;
    check(f, dos_at_end(f.handle, at_end));
    return at_end;
}

void file_truncate(File& f) {
    check_open(f);
    g_write_errno = 0;
    check_write(f, dos_truncate(f.handle));
}

void file_close(File& f) {
    check_open(f);
    g_write_errno = 0;
    const DosError e = dos_close(f.handle);
    f.handle = 0;
    check_write(f, e);
}

}  // namespace pc
