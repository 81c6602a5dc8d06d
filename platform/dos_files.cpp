// DOS file handles over host file descriptors, and the run-time language's
// binary file on top of them.
//
// Invariants: a handle number in the table always owns exactly one open host
// descriptor; numbers 0 to 4 are the standard devices and never given out;
// the lowest free number is given out first, as DOS does. Only regular files
// are opened: a directory or a device gives DosError::access_denied (this
// also keeps a named pipe from blocking an open).
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

namespace pc {

namespace {

// Maps DOS handle numbers to host descriptors in one table without a lock, and builds a named
// binary file on top. Opening goes from dos_host_path() through open_host() to add_handle(); later
// calls find the descriptor again through host_fd(). The handle-level functions return a DosError.
// For a File, the two open functions and file_create() also return it, while the other operations
// throw an IoError that carries the file's name.
constexpr DosHandle FIRST_FILE_HANDLE = 5;  // after the five standard devices
constexpr DosHandle HANDLE_LIMIT = 255;     // the largest DOS handle table
constexpr mode_t NEW_FILE_MODE = 0666;      // less the process's umask

std::map<DosHandle, int>& handles() {
    static std::map<DosHandle, int> table;
    return table;
}

// Unlisted causes, such as missing permission or a full disk, all become access_denied. Callers
// pass errno straight after the failing call, before another call can change it.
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

// Gives -1 for a number not in the table, which includes the standard devices 0 to 4.
int host_fd(DosHandle h) {
    const auto it = handles().find(h);
    return it == handles().end() ? -1 : it->second;
}

// Takes ownership of fd: when no number is free it closes the descriptor, so the caller must not
// close it again.
DosError add_handle(int fd, DosHandle& handle) {
    // The limit is exclusive, so numbers 5 to 254 are usable, 250 files at once.
    for (DosHandle h = FIRST_FILE_HANDLE; h < HANDLE_LIMIT; ++h) {
        if (!handles().count(h)) {
            handles()[h] = fd;
            handle = h;
            return DosError::ok;
        }
    }
    ::close(fd);
    return DosError::too_many_open_files;
}

// Opens host_path with flags; refuses anything but a regular file.
DosError open_host(const std::string& host_path, int flags, DosHandle& handle) {
    struct stat st {};
    // Checked before open() because opening a named pipe can block. A failing stat() is no error
    // here, as a file to be created does not exist yet.
    if (stat(host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return DosError::access_denied;
    // O_CLOEXEC keeps the descriptor from leaking into a program started with exec.
    const int fd = ::open(host_path.c_str(), flags | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) return from_errno(errno);
    // Checks the opened object itself, since the path may have come to name something else after
    // the stat().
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
    // Reached only by a value outside the three enumerators.
    return O_RDONLY;
}

[[noreturn]] void fail(const File& f, const std::string& why) { throw IoError(f.name, why); }

[[noreturn]] void fail(const File& f, DosError e) { fail(f, dos_error_text(e)); }

void check(const File& f, DosError e) {
    if (e != DosError::ok) fail(f, e);
}

void check_open(const File& f) {
    if (!f.is_open()) fail(f, "file not open");
}

}  // namespace

DosError dos_open(const std::string& name, DosAccess access, DosHandle& handle) {
    std::string host;
    if (DosError e = dos_host_path(name, true, host); e != DosError::ok) return e;
    return open_host(host, access_flags(access), handle);
}

DosError dos_create(const std::string& name, DosHandle& handle) {
    std::string host;
    if (DosError e = dos_host_path(name, false, host); e != DosError::ok) return e;
    // An existing file is emptied, also when found under a different letter case. Read access is
    // included so the program can read back what it wrote.
    return open_host(host, O_RDWR | O_CREAT | O_TRUNC, handle);
}

DosError dos_close(DosHandle handle) {
    const int fd = host_fd(handle);
    if (fd < 0) return DosError::invalid_handle;
    // The number is freed before close(), so it can be given out again even if close() reports an
    // error.
    handles().erase(handle);
    return ::close(fd) == 0 ? DosError::ok : DosError::write_fault;
}

DosError dos_read(DosHandle handle, void* buf, size_t count, size_t& got) {
    got = 0;
    const int fd = host_fd(handle);
    if (fd < 0) return DosError::invalid_handle;
    auto* p = static_cast<uint8_t*>(buf);
    // read() may deliver less than asked, so the loop goes on until the count is met or the file
    // ends. Asking for 100 bytes with 30 left returns ok with got = 30; callers must look at got.
    while (got < count) {
        const ssize_t n = ::read(fd, p + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return DosError::read_fault;
        if (n == 0) break;
        got += size_t(n);
    }
    return DosError::ok;
}

DosError dos_write(DosHandle handle, const void* buf, size_t count) {
    const int fd = host_fd(handle);
    if (fd < 0) return DosError::invalid_handle;
    const auto* p = static_cast<const uint8_t*>(buf);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure, as retrying could loop forever. Bytes written before
        // the failure stay in the file.
        if (n <= 0) return DosError::write_fault;
        done += size_t(n);
    }
    return DosError::ok;
}

DosError dos_seek(DosHandle handle, int64_t pos) {
    const int fd = host_fd(handle);
    if (fd < 0) return DosError::invalid_handle;
    if (pos < 0) return DosError::read_fault;
    // A position past the end is accepted; a later write there leaves a gap that reads as zeros.
    return ::lseek(fd, off_t(pos), SEEK_SET) < 0 ? DosError::read_fault : DosError::ok;
}

DosError dos_tell(DosHandle handle, int64_t& pos) {
    const int fd = host_fd(handle);
    if (fd < 0) return DosError::invalid_handle;
    // Moving by 0 from the current position reports it without changing it.
    const off_t p = ::lseek(fd, 0, SEEK_CUR);
    if (p < 0) return DosError::read_fault;
    pos = p;
    return DosError::ok;
}

DosError dos_size(DosHandle handle, int64_t& size) {
    const int fd = host_fd(handle);
    if (fd < 0) return DosError::invalid_handle;
    struct stat st {};
    // Asking fstat() leaves the file position alone, which seeking to the end would not.
    if (fstat(fd, &st) != 0) return DosError::read_fault;
    size = st.st_size;
    return DosError::ok;
}

DosError dos_truncate(DosHandle handle) {
    int64_t pos = 0;
    // Also validates the handle, so host_fd() below finds a descriptor. At position 10 of a
    // 25-byte file, the first 10 bytes remain.
    if (DosError e = dos_tell(handle, pos); e != DosError::ok) return e;
    return ::ftruncate(host_fd(handle), off_t(pos)) == 0 ? DosError::ok : DosError::write_fault;
}

DosError dos_delete(const std::string& name) {
    std::string host;
    if (DosError e = dos_host_path(name, true, host); e != DosError::ok) return e;
    struct stat st {};
    // Directories are refused here because the result of unlink() on one depends on the host.
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosError::access_denied;
    return ::unlink(host.c_str()) == 0 ? DosError::ok : from_errno(errno);
}

DosError dos_rename(const std::string& from, const std::string& to) {
    std::string host_from, host_to;
    if (DosError e = dos_host_path(from, true, host_from); e != DosError::ok) return e;
    if (DosError e = dos_host_path(to, false, host_to); e != DosError::ok) return e;
    // On a POSIX host an existing target file is replaced.
    return std::rename(host_from.c_str(), host_to.c_str()) == 0 ? DosError::ok
                                                                 : from_errno(errno);
}

bool dos_same_file(const std::string& a, const std::string& b) {
    std::string ha, hb;
    if (dos_host_path(a, true, ha) != DosError::ok || dos_host_path(b, true, hb) != DosError::ok)
        return false;
    struct stat sa {}, sb {};
    if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return false;
    // Inode numbers are unique only within one device, so both must agree. Different spellings and
    // hard links of one file compare equal.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

DosError file_open_read(File& f, const std::string& name) {
    // The name is stored before opening so that later errors can quote it. The old handle number
    // is overwritten without being closed, so f must not still hold an open file.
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

// f is passed by reference, so its name is already set when check() reports a failure.
void file_create_or_fail(File& f, const std::string& name) { check(f, file_create(f, name)); }

void block_read(File& f, void* buf, size_t count) {
    check_open(f);
    size_t got = 0;
    check(f, dos_read(f.handle, buf, count, got));
    // dos_read() treats a short read as success; here it is fatal. The bytes that were read are
    // already in buf and the position has moved.
    if (got != count) fail(f, "read past the end of the file");
}

void block_write(File& f, const void* buf, size_t count) {
    check_open(f);
    check(f, dos_write(f.handle, buf, count));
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

// Uses >= because a seek may have gone past the end. An empty file is at its end at once.
bool file_eof(File& f) { return file_pos(f) >= file_size(f); }

void file_truncate(File& f) {
    check_open(f);
    check(f, dos_truncate(f.handle));
}

void file_close(File& f) {
    check_open(f);
    const DosError e = dos_close(f.handle);
    // Cleared before check() can throw, because dos_close() has already dropped the number and it
    // may soon belong to another file.
    f.handle = 0;
    check(f, e);
}

}  // namespace pc
