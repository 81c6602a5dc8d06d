// DOS names on the host file system: the CP437 conversion, resolving a DOS
// path case-insensitively, DOS wildcards and the directory search.
//
// DOS names on the host (rules of this machine's one drive):
//  - names are CP437 bytes; on the host each component is stored in UTF-8;
//  - `\` and `/` both separate components; a leading separator starts at the
//    host's root; an empty component ("A\\B", a trailing `\`) is refused;
//  - trailing dots of a component are dropped ("PIC." is PIC), as DOS does;
//  - the drive prefix "C:" (either case) names the one drive and is dropped;
//    any other drive letter is refused with DosError::invalid_drive;
//  - each existing component is found in its directory case-insensitively
//    (letters a-z only, as DOS folds them): an entry spelled exactly as asked
//    wins, otherwise the first match in byte order of the host names;
//  - a file that is created and does not exist yet gets the name exactly as
//    the program spelled it ("NEW.PBM" makes `NEW.PBM`);
//  - control characters (NUL among them) and `"*?<>|` are refused with
//    DosError::invalid_name, as is a component the host cannot hold (too long);
//  - host names are not shortened to 8.3 when opened by their full name.
//
// Directory search (DOS wildcards, matched on the 8.3 form):
//  - the mask's last component is split into a name part and an extension
//    part at its first `.`; each part is cut to 8 and 3 characters;
//  - `*` matches the rest of its part, whatever follows it in that part is
//    ignored ("A*B.TXT" is "A*.TXT");
//  - `?` matches any one character, and also a missing one: parts are padded
//    with blanks to 8 and 3, and `?` matches a blank. So "TEMP???.PBM" finds
//    TEMP1.PBM, TEMP001.PBM and TEMP.PBM but not TEMP0001.PBM;
//  - a mask without a `.` has an empty extension part: "*" finds only names
//    without an extension, "*.*" finds everything;
//  - other characters compare case-insensitively (a-z);
//  - only host names that are valid 8.3 DOS names (after the CP437
//    conversion) are listed, in upper case; longer or unconvertible host
//    names are left out. "." and ".." are listed as directories;
//  - results come in byte order of the host names, so a search is repeatable;
//    a relative mask then lists the matches in the program's data folder
//    (dos_data_name) whose names the current folder does not have;
//  - hidden, system and directory entries are listed only when the search
//    attribute asks for them; read-only and archive never filter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// dos_name_to_host(), host_name_to_dos()
#include "platform/dos/name_encoding.h"

namespace pc {

// Results of the handle-level services, numbered as DOS numbers them.
enum class DosError : uint16_t {
    ok = 0,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    invalid_drive = 15,
    no_more_files = 18,
    write_fault = 29,
    read_fault = 30,
    invalid_name = 123,
};

// One line of text for a DosError ("file not found").
const char* dos_error_text(DosError e);

// Directory entry attributes.
constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_HIDDEN = 0x02;
constexpr uint8_t ATTR_SYSTEM = 0x04;
constexpr uint8_t ATTR_VOLUME = 0x08;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;
constexpr uint8_t ATTR_ANY = 0x3F;

// The host path a DOS name leads to. must_exist: every component must exist;
// otherwise the last may be missing and is then taken as spelled.
DosError dos_host_path(const std::string& name, bool must_exist, std::string& host_path);

// The same relative name (or mask) in the program's data folder
// (platform/dos/install_tree.h); false for a rooted name or without a data
// folder. dos_open (for reading) and dos_find_first look there after the
// current folder.
bool dos_data_name(const std::string& name, std::string& in_data);

// Whether a bare name matches a DOS wildcard mask (rules above); a name that
// is not a valid 8.3 name never matches.
bool dos_wildcard_match(const std::string& mask, const std::string& name);

struct DosFindEntry {
    std::string name;  // bare 8.3 name in upper case, CP437
    uint32_t size = 0;
    uint8_t attr = 0;
};

// A directory search in progress (what DOS keeps in its transfer area).
struct DosSearch {
    std::vector<DosFindEntry> found;
    size_t next = 0;
};

// Starts a search for mask (may name a directory) with the given attributes;
// DosError::no_more_files when nothing matches.
DosError dos_find_first(const std::string& mask, uint8_t attr, DosSearch& search,
                        DosFindEntry& entry);
DosError dos_find_next(DosSearch& search, DosFindEntry& entry);

}  // namespace pc
