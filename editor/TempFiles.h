// TempFiles: the Get tool's temporary file names and the files of this run
// that the editor deletes when it ends.
//
// Invariants:
//  - only files this run saved under a temporary name, and that did not
//    exist before that save, are deleted at the end: a user's own
//    TEMP001.PBM is never touched;
//  - each such file is recorded beside it as soon as it is saved, so that a
//    later run tidies it when this one ended without doing so (killed,
//    crashed); the record keeps what the file was, and a file written over
//    since stays (platform/dos/stale_files.h);
//  - a proposed name never belongs to a file that already exists, so
//    accepting the proposal never writes over someone's file.
#pragma once
#include <string>
#include <vector>

#include "X_Const.h"

// "Temp" + n with at least three digits + ".pbm" (Temp000.pbm for 0).
std::string TempName(Word n);
// The name the next Get proposes: TempName(TempCount), TempCount counting
// on past names of existing files; TempCount then stands after it.
std::string NextTempName();
// Whether a DOS name leads to an existing file.
bool TempFileExists(const std::string& name);
// Whether a name (folders allowed) has the form temp???.pbm.
bool IsTempName(const std::string& name);
// Records a file just saved: kept for deletion when it has a temporary
// name and did not exist before the save (or was made by this run).
void RememberTempFile(const std::string& name, bool existed_before);
// The recorded files, in the order they were saved.
const std::vector<std::string>& TempFilesMade();
// Deletes the recorded files that still exist and forgets them all.
void DeleteTempFiles();
// Deletes, in the current folder, the temporary files of earlier runs that
// ended without deleting them (the editor's start calls it).
void TidyTempFiles();
