// Tidying up after processes that could not (SIGKILL, a crash, a power
// cut): what they left in a folder is removed by a later process that works
// in the same folder.
//
// Two kinds of leftovers, both hidden and never valid 8.3 names:
//  - the temporaries of files being replaced (dos_files.h),
//    ".planor-PID-N.tmp";
//  - records of files a process made to be deleted at its end,
//    ".planor-PID.made": one line per file, its name in the folder and what
//    it was when made (device, inode, size, modification time). A record is
//    rewritten whole through ".planor-PID-made.tmp".
//
// Invariants: only names of exactly these forms are touched, only when the
// file belongs to this user and the process PID no longer exists; a recorded
// file is deleted only while it is still the very file recorded (same inode,
// size and time): one that was written over since stays.
#pragma once
#include <string>

namespace pc {

// Removes the leftovers of ended processes in folder (a host path; "" is
// the current folder) and carries out their records. Each folder is tidied
// once per process; later calls for it do nothing.
void tidy_stale_files(const std::string& folder);

// Records that this process made the existing host file at path and will
// delete it when it ends; a later process deletes it if this one could not.
// False when the record could not be written.
bool record_made_file(const std::string& path);
// Removes this process's records (its made files are gone or kept on purpose).
void forget_made_files();

// Whether process pid is gone (kill() finds no such process).
bool process_gone(long pid);

}  // namespace pc
