// GameRes: the master file, the screen loader and the sprite reader.
#include "GameRes.h"

#include "X_FileIO.h"
#include "platform/dos/runtime.h"

namespace {

constexpr size_t PBM_HEADER_BYTES = 2;
bool g_master_open = false;

}  // namespace

bool OpenGameMaster() {
    if (GameMasterOpen()) return true;
    try {
        g_master_open = OpenMasterFile(MASTER_FILE);
    } catch (const pc::IoError&) {
        // A directory that does not fit the file: the same as no master.
        g_master_open = false;
    }
    return g_master_open;
}

bool GameMasterOpen() { return g_master_open; }

void CloseGameMaster() {
    CloseMasterFile();
    g_master_open = false;
}

std::vector<uint8_t> LoadScreen(const std::string& name, bool* found) {
    std::vector<uint8_t> pal(PALETTE_BYTES, 0);
    const bool ok = LoadSCR(name, pal);
    if (found) *found = ok;
    return pal;
}

Sprite LoadSprite(const std::string& name) {
    File f;
    if (!OpenRead(f, name)) return {};
    const int32_t size = GetFileSize(name);
    // A size of zero or less gives an empty sprite, so a negative one never turns into a huge
    // size_t.
    Sprite s(size_t(size > 0 ? size : 0));
    for (uint8_t& b : s) b = ReadByte(f);
    CloseFile(f);
    return s;
}

void SpriteDim(const Sprite& s, Integer& width, Integer& height) {
    width = height = 0;
    // A block without its two header bytes keeps the 0, 0 set above.
    if (s.size() < PBM_HEADER_BYTES) return;
    uint16_t w = 0, h = 0;
    PBMDim(s, w, h);
    width = Integer(w);
    height = Integer(h);
}
