// TaviFiles: whole-file reads and guarded saves (see TaviFiles.h).
#include "TaviFiles.h"

#include "X_FileIO.h"
#include "platform/dos/runtime.h"

std::string SaveMessage(const std::function<std::string()>& save) {
    try {
        return save();
    } catch (const pc::IoError& e) {
        pc::discard_unfinished_files();  // the half-written file, if still open
        return "Not saved: " + e.reason;
    }
}

std::vector<uint8_t> ReadWholeFile(const std::string& name) {
    const int32_t size = GetFileSize(name);
    File f;
    if (size <= 0 || !OpenRead(f, name)) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    pc::block_read(f, bytes.data(), bytes.size());
    CloseFile(f);
    return bytes;
}
