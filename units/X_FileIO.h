// X_FileIO: the file layer every loader reads through, and master files.
//
// A master file packs many small files behind a directory at its front
// (little-endian):
//   count N (16 bits), then N entries of
//     name length L (8 bits), L name bytes, offset (32 bits signed, from the
//     start of the master), size (32 bits signed),
//   then the contents of the N files one after another, no padding.
// After OpenMasterFile, OpenRead and GetFileSize look a name up in the
// master's directory first (whole names, upper case) and fall back to the
// disk. Files read out of the master share its one open file and position:
// read one, close it, then open the next.
//
// Invariants:
//  - at most one master is open; while one is open for reading, slot 0 of the
//    directory holds the entry count (at most MasterMaxEntries), while one is
//    being built it holds MasterBuilding and every lookup answers 0;
//  - no entry of a master open for reading has a negative offset or size;
//    an entry that reaches past the end of the master file does not stop
//    the master from opening, but GetFileSize and OpenRead of its name throw
//    pc::IoError (its bytes are not there), and the other entries read as
//    usual;
//  - WriteMasterFile never leaves a master whose directory describes bytes
//    it does not hold: like every file written through OpenWrite, the new
//    master replaces the old one only when it was written in full
//    (platform/dos/dos_files.h), and it is given up when an entry fails.
// Every failure other than a tested open throws pc::IoError.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos/dos_files.h"

// A file of the run-time layer, binary, record size one byte.
using File = pc::File;

struct MasterEntry {
    std::string Name;
    int32_t Offset = 0;
    int32_t Size = 0;
    std::string Path;  // while building: where the bytes are read (empty: Name)
};

constexpr uint16_t MasterMaxEntries = 1023;
constexpr int32_t MasterBuilding = 1024;  // slot 0's Size while building

// Opens a master file and reads its directory; false if it cannot be opened
// or a master is already open. A truncated directory or a negative entry
// throws pc::IoError.
bool OpenMasterFile(const std::string& name);
// Frees the directory and closes the master file (an empty one too).
void CloseMasterFile();
// Index of name in the open master's directory; 0 if absent or none open.
uint16_t InMasterFile(const std::string& name);
// Size of the named file, from the master or the disk; 0 if not found.
int32_t GetFileSize(const std::string& name);
// Opens the named file for reading, from the master or the disk.
bool OpenRead(File& f, const std::string& name);
// Creates a disk file for writing; it replaces an existing one of that name
// when closed after every write succeeded (platform/dos/dos_files.h).
void OpenWrite(File& f, const std::string& name);
// Closes f unless it shares the open master's handle.
void CloseFile(File& f);

uint8_t ReadByte(File& f);
uint16_t ReadWord(File& f);  // little-endian
int32_t ReadLong(File& f);   // little-endian
// A length byte, then that many characters.
std::string ReadString(File& f);
// Up to a line feed or the end of the file; CR and LF are dropped,
// characters beyond 255 too.
std::string ReadLine(File& f);

// Upper-case copy (letters a to z only).
std::string UpStr(const std::string& s);
// The name in upper case with the extension ext. Only the last component of
// a path is looked at ("ART.V2\\PIC" becomes "ART.V2\\PIC.EXT"): a name
// already ending in "." + ext with a three-letter extension is kept, any
// other extension is replaced.
std::string ForceExt(const std::string& name, const std::string& ext);

// Starts an empty directory for building.
void InitMaster();
// Adds a disk file to the directory being built; false for an empty or
// unreadable file, a name longer than 255 characters or a 1024th file.
bool AddMasterFile(const std::string& name);
// The same for the disk file at path, entered in the directory as name (a
// file found in another folder is stored by its bare name).
bool AddMasterFile(const std::string& path, const std::string& name);
// Number of entries in the directory.
uint16_t MasterCount();
// Writes the directory being built and its files' contents as one master.
void WriteMasterFile(const std::string& name);
// Frees the directory being built.
void DoneMaster();

// Entry index (1 to MasterCount) of the current directory; nullptr outside.
const MasterEntry* MasterDirEntry(uint16_t index);
