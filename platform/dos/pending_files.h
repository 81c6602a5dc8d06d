// The temporaries of files being written (see platform/dos/dos_files.h):
// a table of their host paths that a signal handler and the process's exit
// can still clear up when nothing else will.
//
// Invariants: a path is in the table from the moment its temporary exists
// until it was renamed over the old file or removed; the paths are absolute,
// so a later change of the current folder does not redirect the removal.
// The table is read from signal handlers: remove_pending_files() only reads
// fixed buffers and calls unlink().
#pragma once
#include <string>

namespace pc {

// Records the absolute path of a temporary; returns its slot, or -1 when
// the table is full or the path does not fit (the caller refuses the create).
// The first call installs the handlers of SIGTERM, SIGHUP and SIGQUIT (and
// SIGINT unless someone else handles it) and an exit handler.
int pending_add(const std::string& temp_path);
// Forgets a slot once its temporary is renamed or removed.
void pending_forget(int slot);
// Removes every recorded temporary. Async-signal-safe.
void remove_pending_files();

}  // namespace pc
