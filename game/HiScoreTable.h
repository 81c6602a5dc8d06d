// The high-score table: the ten best games in HISCORES.DAT, best first.
//
// HISCORES.DAT is 10 entries of 13 bytes, no header:
//   name length (0..8), 8 name bytes (beyond the length not significant),
//   score (32 bits signed, little-endian).
// A missing file is the empty table (10 empty names with score 0). A file
// shorter than 130 bytes is damaged: it is moved aside under a free name
// (HISCORES.BAD, HISCORES.B01, ...; a name in use by a file or a folder is
// skipped) and the table starts empty. A table that is there but cannot be
// read, or a damaged one that no free name takes, is an I/O error report
// and stays as it is. The table is
// written through the run-time layer, which replaces a file whole or not at
// all, so a failed write never leaves a damaged table.
//
// Invariants:
//  - a table always has HISCORE_ENTRIES entries, each name at most
//    HISCORE_NAME_MAX characters; entries keep the order of the file, and
//    HiScoreInsert at HiScoreRank keeps a table best first;
//  - a damaged HISCORES.DAT is kept under another name before a new one is
//    written, an unreadable one is left alone, and a write replaces the file
//    whole or leaves it as it was.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int HISCORE_ENTRIES = 10;
constexpr int HISCORE_ENTRY_BYTES = 13;
constexpr int HISCORE_FILE_BYTES = HISCORE_ENTRIES * HISCORE_ENTRY_BYTES;  // 130
constexpr size_t HISCORE_NAME_MAX = 8;
constexpr const char* HISCORE_FILE = "HISCORES.DAT";

struct HiScoreEntry {
    std::string Name;  // at most HISCORE_NAME_MAX characters
    int32_t Score = 0;
    bool operator==(const HiScoreEntry&) const = default;
};
using HiScoreTable = std::array<HiScoreEntry, HISCORE_ENTRIES>;  // [0] is rank 1

// The table file's bytes and back; a length byte above 8 reads as 8.
HiScoreTable DecodeHiScores(const std::array<uint8_t, HISCORE_FILE_BYTES>& bytes);
std::array<uint8_t, HISCORE_FILE_BYTES> EncodeHiScores(const HiScoreTable& t);

// The first rank 1..10 whose score is less than or equal to `score`; 11 if none.
int HiScoreRank(const HiScoreTable& t, int32_t score);
// Enters name (first 8 characters) and score at `rank` (1..10); the entries
// from there move down one and the tenth drops out.
void HiScoreInsert(HiScoreTable& t, int rank, const std::string& name, int32_t score);

// The table line: the name padded to 10 (nine spaces when empty), "...",
// then the score right-aligned in 10.
std::string FormatEntry(const std::string& name, int32_t score);

// How reading the table went.
struct HiScoreRead {
    enum class Result { read, missing, damaged } result = Result::missing;
    std::string kept_as;  // damaged: the name the file was kept under
};
// Reads HISCORES.DAT, in the folder pc::user_file() names, into t (the
// empty table unless it was read whole); throws the I/O error report for a
// table that cannot be read or kept aside.
HiScoreRead ReadHiScores(HiScoreTable& t);
// Writes t to HISCORES.DAT; a failure is an I/O error report and leaves the
// old file as it was.
void WriteHiScores(const HiScoreTable& t);
