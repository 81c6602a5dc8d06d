// X_FileIO: master files and file input (see X_FileIO.h for the format and
// the invariants).
#include "X_FileIO.h"

#include <limits>
#include <memory>
#include <vector>

using pc::DosError;
using pc::IoError;

namespace {

constexpr size_t DIR_SLOTS = MasterMaxEntries + 1;  // slot 0 is the header slot
constexpr uint16_t COUNT_LIMIT = 1024;              // counts from here on are cut
constexpr size_t COPY_BUFFER_BYTES = 1024;
constexpr size_t STRING_CAPACITY = 255;
constexpr int64_t LONG_MAX_VALUE = std::numeric_limits<int32_t>::max();
constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr int64_t COUNT_BYTES = 2;        // the entry count in front
constexpr int64_t ENTRY_FIXED_BYTES = 9;  // length byte, offset and size
constexpr int BITS_PER_BYTE = 8;
const char* const PATH_SEPARATORS = "\\/:";  // folders and the drive end here

std::unique_ptr<std::vector<MasterEntry>> g_dir;  // nil: no directory
uint16_t g_count = 0;
File g_master;
int64_t g_master_bytes = 0;  // the length of the master open for reading

bool building() { return g_dir && (*g_dir)[0].Size == MasterBuilding; }
bool reading() { return g_dir && !building(); }

uint32_t read_le(File& f, int bytes) {
    uint8_t b[4] = {};
    pc::block_read(f, b, size_t(bytes));
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << BITS_PER_BYTE) | b[i];
    return v;
}

void write_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (BITS_PER_BYTE * i)));
}

// Reads the directory of an open master; throws on a truncated or lying one.
std::unique_ptr<std::vector<MasterEntry>> read_directory(File& m) {
    const int64_t length = pc::file_size(m);
    auto need = [&](int64_t bytes, const std::string& what) {
        if (pc::file_pos(m) + bytes > length)
            throw IoError(m.name, "master directory truncated (" + what + ")");
    };
    need(COUNT_BYTES, "no entry count");
    uint16_t count = uint16_t(read_le(m, 2));
    if (count >= COUNT_LIMIT) count = MasterMaxEntries;
    auto dir = std::make_unique<std::vector<MasterEntry>>(size_t(count) + 1);
    (*dir)[0].Size = count;
    for (uint16_t i = 1; i <= count; ++i) {
        const std::string which = "entry " + std::to_string(i) + " of " + std::to_string(count);
        need(1, which);
        const uint8_t len = ReadByte(m);
        need(int64_t(len) + ENTRY_FIXED_BYTES - 1, which);
        std::string name(len, '\0');
        pc::block_read(m, name.data(), len);
        MasterEntry& e = (*dir)[i];
        e.Name = UpStr(name);
        e.Offset = ReadLong(m);
        e.Size = ReadLong(m);
        // An entry that reaches past the end spoils only itself (see
        // entry_for_reading); a negative one spoils the directory.
        if (e.Offset < 0 || e.Size < 0)
            throw IoError(m.name, "master directory entry \"" + e.Name +
                                      "\" has a negative offset or size (" + which + ")");
    }
    return dir;
}

// Entry i of the master open for reading, for reading its bytes: an entry
// that reaches past the end of the master holds bytes that are not there.
const MasterEntry& entry_for_reading(uint16_t i) {
    const MasterEntry& e = (*g_dir)[i];
    if (int64_t(e.Offset) + e.Size > g_master_bytes)
        throw IoError(e.Name + " (in " + g_master.name + ")",
                      "the entry reaches past the end of the master file");
    return e;
}

void close_quietly(File& f) {
    if (f.is_open()) pc::dos_close(f.handle);
    f.handle = 0;
}

// The directory bytes of the master being built, with running offsets.
std::vector<uint8_t> directory_bytes(const std::string& master) {
    int64_t offset = COUNT_BYTES;
    for (uint16_t i = 1; i <= g_count; ++i)
        offset += int64_t((*g_dir)[i].Name.size()) + ENTRY_FIXED_BYTES;
    std::vector<uint8_t> out;
    write_le(out, g_count, 2);
    for (uint16_t i = 1; i <= g_count; ++i) {
        MasterEntry& e = (*g_dir)[i];
        if (offset + e.Size > LONG_MAX_VALUE)
            throw IoError(master, "master file would pass 2 GB at \"" + e.Name + "\"");
        e.Offset = int32_t(offset);
        out.push_back(uint8_t(e.Name.size()));
        out.insert(out.end(), e.Name.begin(), e.Name.end());
        write_le(out, uint32_t(e.Offset), 4);
        write_le(out, uint32_t(e.Size), 4);
        offset += e.Size;
    }
    return out;
}

// Copies the bytes of one entry; the file must still hold exactly what was
// counted when it was added.
void copy_entry(File& out, const MasterEntry& e, const std::string& master) {
    const std::string& path = e.Path.empty() ? e.Name : e.Path;
    File in;
    if (!OpenRead(in, path))
        throw IoError(path, "can no longer be opened; master " + master + " not written");
    const int64_t now = pc::file_size(in);
    if (now != e.Size) {
        close_quietly(in);
        throw IoError(path, "was " + std::to_string(e.Size) + " bytes when added, now " +
                                  std::to_string(now) + "; master " + master + " not written");
    }
    uint8_t buf[COPY_BUFFER_BYTES];
    int64_t left = e.Size;
    try {
        while (left > 0) {
            const size_t n = left > int64_t(COPY_BUFFER_BYTES) ? COPY_BUFFER_BYTES : size_t(left);
            pc::block_read(in, buf, n);
            pc::block_write(out, buf, n);
            left -= int64_t(n);
        }
    } catch (...) {
        close_quietly(in);
        throw;
    }
    CloseFile(in);
}

}  // namespace

bool OpenMasterFile(const std::string& name) {
    if (g_dir) return false;
    File m;
    if (pc::file_open_read(m, name) != DosError::ok) return false;
    try {
        g_dir = read_directory(m);
    } catch (...) {
        close_quietly(m);
        throw;
    }
    g_count = uint16_t((*g_dir)[0].Size);
    g_master = m;
    g_master_bytes = pc::file_size(m);
    return true;
}

void CloseMasterFile() {
    // Also for a master without entries: otherwise it would stay open and
    // block every later OpenMasterFile.
    if (reading()) pc::file_close(g_master);
    g_dir.reset();
    g_count = 0;
}

uint16_t InMasterFile(const std::string& name) {
    if (!reading()) return 0;
    const std::string want = UpStr(name);
    for (uint16_t i = 1; i <= g_count; ++i)
        if ((*g_dir)[i].Name == want) return i;
    return 0;
}

int32_t GetFileSize(const std::string& name) {
    if (const uint16_t i = InMasterFile(name)) return entry_for_reading(i).Size;
    File f;
    if (pc::file_open_read(f, name) != DosError::ok) return 0;
    const int64_t size = pc::file_size(f);
    pc::file_close(f);
    if (size > LONG_MAX_VALUE) throw IoError(name, "file larger than 2 GB");
    return int32_t(size);
}

bool OpenRead(File& f, const std::string& name) {
    if (const uint16_t i = InMasterFile(name)) {
        const MasterEntry& e = entry_for_reading(i);
        f = File{g_master.handle, name + " (in " + g_master.name + ")"};
        pc::file_seek(f, e.Offset);
        return true;
    }
    return pc::file_open_read(f, name) == DosError::ok;
}

void OpenWrite(File& f, const std::string& name) { pc::file_create_or_fail(f, name); }

void CloseFile(File& f) {
    if (reading() && f.handle == g_master.handle) return;
    pc::file_close(f);
}

uint8_t ReadByte(File& f) { return uint8_t(read_le(f, 1)); }

uint16_t ReadWord(File& f) { return uint16_t(read_le(f, 2)); }

int32_t ReadLong(File& f) { return int32_t(read_le(f, 4)); }

std::string ReadString(File& f) {
    const uint8_t len = ReadByte(f);
    std::string s(len, '\0');
    pc::block_read(f, s.data(), len);
    return s;
}

std::string ReadLine(File& f) {
    std::string s;
    uint8_t last = 0;
    while (!pc::file_eof(f) && last != LF) {
        last = ReadByte(f);
        if (last != CR && last != LF && s.size() < STRING_CAPACITY) s += char(last);
    }
    return s;
}

std::string UpStr(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string ForceExt(const std::string& name, const std::string& ext) {
    const std::string s = UpStr(name);
    const std::string tail = "." + ext;
    // Only the last component has an extension: "A.B\\PIC" is PIC in A.B.
    const size_t last = s.find_last_of(PATH_SEPARATORS);
    const size_t start = last == std::string::npos ? 0 : last + 1;
    const size_t dot = s.find('.', start);
    constexpr size_t KEPT_EXT_LEN = 3;
    const bool has_tail = s.size() >= tail.size() && s.ends_with(tail);
    if (dot != std::string::npos && s.size() - dot - 1 == KEPT_EXT_LEN && has_tail) return s;
    return (s.substr(0, dot) + tail).substr(0, STRING_CAPACITY);
}

void InitMaster() {
    if (reading()) CloseMasterFile();
    g_dir = std::make_unique<std::vector<MasterEntry>>(DIR_SLOTS);
    (*g_dir)[0].Size = MasterBuilding;
    g_count = 0;
}

bool AddMasterFile(const std::string& name) { return AddMasterFile(name, name); }

bool AddMasterFile(const std::string& path, const std::string& name) {
    if (!building() || g_count >= MasterMaxEntries) return false;
    const int32_t size = GetFileSize(path);
    if (size == 0) return false;
    if (name.size() > STRING_CAPACITY) return false;  // its length byte could not hold it
    ++g_count;
    (*g_dir)[g_count] = MasterEntry{name, 0, size, path == name ? std::string() : path};
    return true;
}

uint16_t MasterCount() { return g_count; }

void WriteMasterFile(const std::string& name) {
    if (!building()) throw IoError(name, "no master directory is being built");
    File out;
    OpenWrite(out, name);  // replaces the old master only when closed whole
    try {
        const std::vector<uint8_t> dir = directory_bytes(name);
        pc::block_write(out, dir.data(), dir.size());
        for (uint16_t i = 1; i <= g_count; ++i) copy_entry(out, (*g_dir)[i], name);
    } catch (...) {
        pc::dos_discard(out.handle);
        throw;
    }
    pc::file_close(out);
}

void DoneMaster() {
    if (reading()) CloseMasterFile();
    g_dir.reset();
    g_count = 0;
}

const MasterEntry* MasterDirEntry(uint16_t index) {
    if (!g_dir || index == 0 || index > g_count) return nullptr;
    return &(*g_dir)[index];
}
