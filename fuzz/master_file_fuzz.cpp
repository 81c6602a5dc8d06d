// Fuzzes the master-file reader: any bytes as a master file. Properties
// checked beyond "no crash, no sanitizer report":
//  - a master either opens or is refused with pc::IoError;
//  - an opened master has at most 1023 entries, none negative;
//  - every entry inside the file can be read in full through OpenRead; one
//    that reaches past the end throws pc::IoError from GetFileSize and
//    OpenRead, and only then;
//  - after CloseMasterFile no file is left open.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "X_FileIO.h"

namespace {

// The master's path; each run has its own folder, so parallel jobs do not
// meet. The current directory is left alone (the corpus paths are relative).
const std::string& master_path() {
    static std::string path;
    if (!path.empty()) return path;
    static char dir[] = "/tmp/planor_fuzz_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    path = std::string(dir) + "/FUZZ.DAT";
    std::atexit([] {
        std::remove(path.c_str());
        rmdir(dir);
    });
    return path;
}

void write_master(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(master_path().c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void check(bool ok) {
    if (!ok) std::abort();
}

// Expects pc::IoError from a lookup of an entry whose bytes are not there.
template <class F>
void check_refused(F lookup) {
    try {
        lookup();
    } catch (const pc::IoError&) {
        return;
    }
    std::abort();
}

void read_entries(size_t file_size) {
    check(MasterCount() <= MasterMaxEntries);
    std::vector<uint8_t> buf;
    for (uint16_t i = 1; i <= MasterCount(); ++i) {
        const MasterEntry* e = MasterDirEntry(i);
        check(e && e->Offset >= 0 && e->Size >= 0);
        const uint16_t found = InMasterFile(e->Name);
        check(found >= 1 && found <= i);
        const MasterEntry* first = MasterDirEntry(found);
        File f;
        if (uint64_t(first->Offset) + uint64_t(first->Size) > file_size) {
            check_refused([&] { GetFileSize(e->Name); });
            check_refused([&] { OpenRead(f, e->Name); });
            continue;
        }
        check(GetFileSize(e->Name) == first->Size);
        check(OpenRead(f, e->Name));
        buf.resize(size_t(first->Size));
        pc::block_read(f, buf.data(), buf.size());  // must not throw
        CloseFile(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_master(data, size);
    bool opened = false;
    try {
        opened = OpenMasterFile(master_path());
    } catch (const pc::IoError&) {
        check(MasterCount() == 0 && InMasterFile("A") == 0);
    }
    if (opened) read_entries(size);
    CloseMasterFile();
    pc::DosHandle h = 0;  // nothing left open: the lowest handle is free again
    check(pc::dos_open(master_path(), pc::DosAccess::read, h) == pc::DosError::ok && h == 5);
    pc::dos_close(h);
    return 0;
}
