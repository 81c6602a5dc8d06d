// HiScoreTable: the table's bytes, its ranks, its lines and its file.
//
// The file is read and written with the run-time layer's files in the
// folder pc::user_file() names (never through the master file): the current
// folder beside the data, or the user's data folder when the game runs from
// an installed tree. The damaged copies go beside it. The layer's create writes
// a temporary and puts it in the old file's place only when it was closed
// complete.
#include "HiScoreTable.h"

#include <algorithm>

#include "platform/dos/dos_files.h"
#include "platform/dos/runtime.h"

namespace {

constexpr const char* DAMAGED_BASE = "HISCORES";  // kept as HISCORES.BAD, HISCORES.B01, ...
constexpr int DAMAGED_COPIES = 99;

// An entry: the name length, the name, the score.
constexpr size_t NAME_AT = 1;
constexpr size_t SCORE_AT = NAME_AT + HISCORE_NAME_MAX;
constexpr size_t SCORE_BYTES = 4;
static_assert(SCORE_AT + SCORE_BYTES == HISCORE_ENTRY_BYTES);

constexpr size_t NAME_PART = 10;
constexpr size_t EMPTY_NAME_PART = 9;
constexpr size_t SCORE_PART = 10;

int32_t score_at(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Whether anything (a file or a folder) has this DOS name.
bool name_taken(const std::string& name) {
    std::string host;
    return pc::dos_host_path(name, true, host) == pc::DosError::ok;
}

// Moves the damaged table aside under the first free name that takes it
// (HISCORES.BAD, HISCORES.B01, ...) and answers that name. A name in use is
// skipped, never replaced; when none takes it the table stays where it is
// and this is an I/O error report naming it.
std::string keep_aside(const std::string& file) {
    pc::DosError last = pc::DosError::access_denied;
    for (int i = 0; i <= DAMAGED_COPIES; ++i) {
        const std::string ext = i == 0 ? "BAD" : (i < 10 ? "B0" : "B") + std::to_string(i);
        const std::string name = std::string(DAMAGED_BASE) + "." + ext;
        const std::string copy = pc::user_file(name);
        if (name_taken(copy)) continue;
        last = pc::dos_rename(file, copy);
        if (last == pc::DosError::ok) return name;
    }
    throw pc::IoError(HISCORE_FILE, std::string("damaged, and it cannot be kept aside: ") + pc::dos_error_text(last));
}

}  // namespace

HiScoreTable DecodeHiScores(const std::array<uint8_t, HISCORE_FILE_BYTES>& bytes) {
    HiScoreTable t;
    for (int i = 0; i < HISCORE_ENTRIES; ++i) {
        const uint8_t* e = bytes.data() + i * HISCORE_ENTRY_BYTES;
        const size_t length = std::min<size_t>(e[0], HISCORE_NAME_MAX);
        t[size_t(i)].Name.assign(reinterpret_cast<const char*>(e + NAME_AT), length);
        t[size_t(i)].Score = score_at(e + SCORE_AT);
    }
    return t;
}

std::array<uint8_t, HISCORE_FILE_BYTES> EncodeHiScores(const HiScoreTable& t) {
    std::array<uint8_t, HISCORE_FILE_BYTES> bytes{};  // unused name bytes are 0
    for (int i = 0; i < HISCORE_ENTRIES; ++i) {
        uint8_t* e = bytes.data() + i * HISCORE_ENTRY_BYTES;
        const std::string& name = t[size_t(i)].Name;
        const size_t length = std::min(name.size(), HISCORE_NAME_MAX);
        e[0] = uint8_t(length);
        std::copy_n(name.begin(), length, e + NAME_AT);
        const uint32_t s = uint32_t(t[size_t(i)].Score);
        for (size_t k = 0; k < SCORE_BYTES; ++k) e[SCORE_AT + k] = uint8_t(s >> (8 * k));
    }
    return bytes;
}

int HiScoreRank(const HiScoreTable& t, int32_t score) {
    for (int p = 1; p <= HISCORE_ENTRIES; ++p)
        if (t[size_t(p - 1)].Score <= score) return p;
    return HISCORE_ENTRIES + 1;
}

void HiScoreInsert(HiScoreTable& t, int rank, const std::string& name, int32_t score) {
    if (rank < 1 || rank > HISCORE_ENTRIES) return;
    std::move_backward(t.begin() + (rank - 1), t.end() - 1, t.end());
    t[size_t(rank - 1)] = HiScoreEntry{name.substr(0, HISCORE_NAME_MAX), score};
}

std::string FormatEntry(const std::string& name, int32_t score) {
    std::string line = name.empty() ? std::string(EMPTY_NAME_PART, ' ') : name;
    if (!name.empty() && line.size() < NAME_PART) line.append(NAME_PART - line.size(), ' ');
    line += "...";
    const std::string digits = std::to_string(score);
    if (digits.size() < SCORE_PART) line.append(SCORE_PART - digits.size(), ' ');
    return line + digits;
}

HiScoreRead ReadHiScores(HiScoreTable& t) {
    t = HiScoreTable{};
    HiScoreRead r;
    pc::File f;
    const std::string file = pc::user_file(HISCORE_FILE);
    const pc::DosError opened = pc::file_open_read(f, file);
    // No file, or no folder for it yet: no table.
    if (opened == pc::DosError::file_not_found || opened == pc::DosError::path_not_found) return r;
    // A table that is there but cannot be read (no read permission, not a
    // file) is not missing: writing a new one would lose it.
    if (opened != pc::DosError::ok) throw pc::IoError(HISCORE_FILE, pc::dos_error_text(opened));
    if (pc::file_size(f) < HISCORE_FILE_BYTES) {
        // Keep the file as it is under a free name, then go on without it.
        pc::file_close(f);
        r.result = HiScoreRead::Result::damaged;
        r.kept_as = keep_aside(file);
        return r;
    }
    std::array<uint8_t, HISCORE_FILE_BYTES> bytes{};
    try {
        pc::block_read(f, bytes.data(), bytes.size());
    } catch (...) {
        pc::file_close(f);
        throw;
    }
    pc::file_close(f);
    t = DecodeHiScores(bytes);
    r.result = HiScoreRead::Result::read;
    return r;
}

void WriteHiScores(const HiScoreTable& t) {
    const std::array<uint8_t, HISCORE_FILE_BYTES> bytes = EncodeHiScores(t);
    pc::File f;
    pc::file_create_or_fail(f, pc::user_file(HISCORE_FILE));  // replaces the old file only when closed complete
    pc::block_write(f, bytes.data(), bytes.size());
    pc::file_close(f);
}
