// Fuzzes the game's high-score table (HISCORES.DAT): any 130 bytes as the
// file, then an entry inserted at the rank its score earns. Properties
// beyond "no crash":
//  - every name read is at most 8 characters;
//  - the table written back reads as the same table;
//  - the rank of a score is 1 to 11, and entering a score at its rank keeps
//    ten entries, best first, with the new name cut to 8 characters.
#include <array>
#include <cstring>
#include <string>

#include "HiScoreTable.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<uint8_t, HISCORE_FILE_BYTES> bytes{};
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    const HiScoreTable t = DecodeHiScores(bytes);
    for (const HiScoreEntry& e : t) fuzz::check(e.Name.size() <= HISCORE_NAME_MAX);
    fuzz::check(DecodeHiScores(EncodeHiScores(t)) == t);

    // What is left after the table: a score and a name to enter.
    int32_t score = 0;
    std::string name;
    if (size > bytes.size() + sizeof score) {
        std::memcpy(&score, data + bytes.size(), sizeof score);
        name.assign(reinterpret_cast<const char*>(data + bytes.size() + sizeof score),
                    size - bytes.size() - sizeof score);
    }
    const int rank = HiScoreRank(t, score);
    fuzz::check(rank >= 1 && rank <= HISCORE_ENTRIES + 1);
    if (rank > HISCORE_ENTRIES) return 0;
    HiScoreTable after = t;
    HiScoreInsert(after, rank, name, score);
    fuzz::check(after[size_t(rank - 1)].Score == score);
    fuzz::check(after[size_t(rank - 1)].Name == name.substr(0, HISCORE_NAME_MAX));
    for (int i = 0; i + 1 < rank; ++i) fuzz::check(after[size_t(i)] == t[size_t(i)]);
    for (int i = rank; i < HISCORE_ENTRIES; ++i) fuzz::check(after[size_t(i)] == t[size_t(i - 1)]);
    return 0;
}
