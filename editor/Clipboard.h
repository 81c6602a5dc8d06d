// Clipboard: the editor's in-memory list of named bitmaps, kept as PBMs for
// the whole run. The Get tool adds to it, the clipboard screen shows, loads,
// saves and removes entries and hands one back to Put, and the palette
// editor's "mAtch all" remaps every entry.
//
// Invariants:
//  - entries are kept in list order; after ClipRenumber they are numbered
//    1, 2, 3, ... (ClipRemove leaves the renumbering to its caller);
//  - each entry owns its name and its PBM block, and the bytes it took from
//    the heap budget, which it gives back when removed;
//  - an addition that is refused changes nothing.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ColourMatch.h"
#include "X_Const.h"

struct ClipEntry {
    Word number = 0;
    std::string short_name;    // at most 8 characters
    std::string full_name;     // the name the bitmap was added under
    std::vector<uint8_t> data;  // the bitmap as a PBM
    Byte width = 0;            // true width in pixels
    int32_t heap_bytes = 0;    // taken from the heap budget
};

inline std::vector<ClipEntry> ClipList;
inline Word ClipCurrent = 0;
inline Word ClipListY = 0;
inline std::string ClipLastName;

// Longest short name.
constexpr size_t CLIP_SHORT_NAME = 8;
// Heap bytes an entry needs beyond its block and its name.
constexpr int32_t CLIP_ENTRY_OVERHEAD = 30;
// Width reported for a number without an entry.
constexpr Byte CLIP_NO_WIDTH = 2;

// Empties the list (giving its memory back); ClipCurrent 0, no last name.
void ClipInit();
// The file name without drive, folders and extension, at most 8 characters.
std::string ClipShortNameOf(const std::string& name);
bool ClipExists(Word n);
// Fields of entry n: an empty block, empty names and width 2 when it does
// not exist.
std::span<const uint8_t> ClipData(Word n);
std::string ClipFullName(Word n);
std::string ClipShortName(Word n);
Byte ClipWidth(Word n);
// Number of the last entry, 0 when the list is empty.
Word ClipLast();
void ClipRenumber();
// Adds a BM (converted to a PBM) with its true width; false when the heap
// is too small or the BM cannot be converted.
bool ClipAddBM(const std::string& name, std::span<const uint8_t> bm, Byte width);
// Adds a copy of a PBM, its width 4 * W4; false when the heap is too small
// or the block is shorter than its header says.
bool ClipAddPBM(const std::string& name, std::span<const uint8_t> pbm);
// Deletes entry n; false when there is none.
bool ClipRemove(Word n);
// Maps every pixel of every entry (colour 0 too) from the colours of oldPal
// to the nearest ones of newPal.
void ClipRemap(const Palette768& oldPal, const Palette768& newPal);
