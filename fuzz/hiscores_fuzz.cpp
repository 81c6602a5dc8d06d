// Fuzzes the high-score table: the input is the HISCORES.DAT file. Properties
// checked beyond "no crash": whatever the bytes, every name read is at most
// 8 characters, the table written back reads as the same table, and
// entering a score keeps ten entries in which it stands at its rank.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "HiScoreTable.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<uint8_t, HISCORE_FILE_BYTES> bytes{};
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    const HiScoreTable t = DecodeHiScores(bytes);
    for (const HiScoreEntry& e : t) {
        check(e.Name.size() <= HISCORE_NAME_MAX);
        const std::string line = FormatEntry(e.Name, e.Score);
        check(line.find("...") != std::string::npos);
    }
    check(DecodeHiScores(EncodeHiScores(t)) == t);
    int32_t score = 0;
    if (size >= HISCORE_FILE_BYTES + 4) std::memcpy(&score, data + HISCORE_FILE_BYTES, 4);
    HiScoreTable u = t;
    const int rank = HiScoreRank(u, score);
    check(rank >= 1 && rank <= HISCORE_ENTRIES + 1);
    HiScoreInsert(u, rank, "FUZZ", score);
    if (rank <= HISCORE_ENTRIES) check(u[size_t(rank - 1)] == (HiScoreEntry{"FUZZ", score}));
    return 0;
}
