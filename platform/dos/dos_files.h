// The file part of the run-time layer: DOS files on the host file system.
//
// Two levels:
//  - handles, as the DOS file services give them: open, create, read, write,
//    seek, size, truncate, close, delete and rename (the directory search is
//    in platform/dos_names.h).
//    They report a DosError and never throw;
//  - the language run-time's binary file with a record size of one byte
//    (`File`): opens are tested by the caller, every other failure (a short
//    read, a failed write, a seek on a closed file) throws IoError, which the
//    program's main turns into the run-time error report.
//
// Names are resolved as platform/dos_names.h describes.
//
// Files written over are replaced whole or not at all. dos_create (and so
// file_create, OpenWrite) never touches an existing file: it writes a new,
// hidden temporary in the same folder ("." + "planor-PID-N.tmp", never a valid
// 8.3 name, so no directory search lists it), and dos_close renames it over
// the old file only when every write, the data sync and the close succeeded.
// The temporary is removed, and the old file (or no file) stays, when
//  - a write or truncation failed (dos_close then reports the write fault),
//  - the file is given up with dos_discard, or is still open when the program
//    ends in any way (run_program's exit path, a run-time error report,
//    exit()), through discard_unfinished_files() and an exit handler,
//  - SIGTERM, SIGHUP, SIGQUIT or a deadly SIGINT ends the process.
// Only SIGKILL or a crash can leave a temporary behind; the next create in
// that folder, by any program, removes it once its process is gone
// (platform/dos/stale_files.h). The new file keeps an old file's
// permissions; a symbolic link is followed and its target replaced. Until
// the close, other opens of the name see the old file.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/run_error.h"

namespace pc {

// Fatal input/output errors are thrown as IoError (run_error.h).

using DosHandle = uint16_t;

// How an existing file is opened.
enum class DosAccess { read, write, read_write };

// Opens an existing file.
DosError dos_open(const std::string& name, DosAccess access, DosHandle& handle);
// Creates a file, replacing an existing one when closed; read-write, empty.
// An existing name that is not a writable regular file gives access_denied;
// no room for a new file (full disk, quota) gives write_fault.
DosError dos_create(const std::string& name, DosHandle& handle);
// Closes a handle; a created file replaces the old one now (write_fault, and
// the old file kept, if anything failed).
DosError dos_close(DosHandle handle);
// Closes a handle without finishing it: a created file is dropped and the
// old file stays. Other handles are just closed.
DosError dos_discard(DosHandle handle);
// Discards every created file that is still open (the exit path calls it).
void discard_unfinished_files();
// Reads up to count bytes; got tells how many (fewer at the end of the file).
DosError dos_read(DosHandle handle, void* buf, size_t count, size_t& got);
DosError dos_write(DosHandle handle, const void* buf, size_t count);
// Moves the position to pos bytes from the start.
DosError dos_seek(DosHandle handle, int64_t pos);
DosError dos_tell(DosHandle handle, int64_t& pos);
DosError dos_size(DosHandle handle, int64_t& size);
// Whether the position is at (or past) the end of the file.
DosError dos_at_end(DosHandle handle, bool& at_end);
// Cuts the file at its current position.
DosError dos_truncate(DosHandle handle);
DosError dos_delete(const std::string& name);
// Renames from to to, replacing to if it exists (at once, never half done).
DosError dos_rename(const std::string& from, const std::string& to);
// Whether two names lead to the same existing file.
bool dos_same_file(const std::string& a, const std::string& b);

// The run-time language's binary file with a record size of one byte. Copies
// share the handle, hence the open file and its position.
struct File {
    DosHandle handle = 0;  // 0: not open
    std::string name;      // as the program named it, for error reports
    bool is_open() const { return handle != 0; }
};

// Tested opens: they return the DOS result and leave f closed on failure.
DosError file_open_read(File& f, const std::string& name);
DosError file_open_read_write(File& f, const std::string& name);
DosError file_create(File& f, const std::string& name);

// Untested operations: any failure throws IoError.
// Its IoError gives the host's reason after the DOS one when there is one:
// "access denied (Read-only file system)".
void file_create_or_fail(File& f, const std::string& name);
void block_read(File& f, void* buf, size_t count);  // exactly count bytes
void block_write(File& f, const void* buf, size_t count);
void file_seek(File& f, int64_t pos);
int64_t file_pos(File& f);
int64_t file_size(File& f);
bool file_eof(File& f);
void file_truncate(File& f);
void file_close(File& f);

}  // namespace pc
