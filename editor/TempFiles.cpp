// TempFiles: temporary names and their end-of-run deletion.
#include "TempFiles.h"

#include <algorithm>
#include <cstdio>

#include "TaviState.h"
#include "X_FileIO.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/stale_files.h"

namespace {

constexpr Word MAX_TEMP_NUMBER = 0xFFFF;
const std::string TEMP_MASK = "TEMP???.PBM";

// Full names in upper case, each once, in order of first save.
std::vector<std::string> g_made;

// The name without drive and folders.
std::string bare_name(const std::string& name) {
    // A colon counts as a separator too, so "C:TEMP001.PBM" gives "TEMP001.PBM".
    const size_t cut = name.find_last_of(":\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

std::string TempName(Word n) {
    // Room for the five digits of 65535 and the closing zero.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", unsigned(n));
    return std::string("Temp") + digits + ".pbm";
}

std::string NextTempName() {
    while (TempCount < MAX_TEMP_NUMBER && TempFileExists(TempName(TempCount))) ++TempCount;
    // With Temp000.pbm and Temp001.pbm on disk and TempCount 0, this gives Temp002.pbm and leaves
    // TempCount at 3.
    const std::string name = TempName(TempCount);
    if (TempCount < MAX_TEMP_NUMBER) ++TempCount;
    return name;
}

bool TempFileExists(const std::string& name) {
    std::string host;
    return pc::dos_host_path(name, true, host) == pc::DosError::ok;
}

bool IsTempName(const std::string& name) {
    return pc::dos_wildcard_match(TEMP_MASK, UpStr(bare_name(name)));
}

void RememberTempFile(const std::string& name, bool existed_before) {
    if (!IsTempName(name)) return;
    const std::string upper = UpStr(name);
    const bool ours = std::find(g_made.begin(), g_made.end(), upper) != g_made.end();
    if (existed_before && !ours) return;
    if (!ours) g_made.push_back(upper);
    // Saved again: the record takes the file as it is now.
    std::string host;
    if (pc::dos_host_path(name, true, host) == pc::DosError::ok) pc::record_made_file(host);
}

const std::vector<std::string>& TempFilesMade() { return g_made; }

void DeleteTempFiles() {
    for (const std::string& name : g_made)
        if (TempFileExists(name)) pc::dos_delete(name);
    g_made.clear();
    pc::forget_made_files();
}

void TidyTempFiles() { pc::tidy_stale_files(""); }
