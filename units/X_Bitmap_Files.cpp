// X_Bitmap: loading and saving bitmaps, PCX pictures and SCR screens.
//
// Every file is opened by name through X_FileIO, so it may come from the
// open master file. Loaders read exactly the bytes they are told (a short
// read is a fatal I/O error) and never more than the caller's block holds.
#include <algorithm>
#include <new>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Bitmap_Internal.h"
#include "X_Const.h"
#include "X_FileIO.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"

using namespace xbm;

namespace {

constexpr int32_t MAX_BITMAP_FILE_BYTES = 65535;
constexpr uint8_t SCR_WITH_PALETTE = 1;
constexpr int64_t SCR_HEADER_BYTES = 5;  // B, R (words) and the palette flag

void write_word(File& f, uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    pc::block_write(f, b, sizeof b);
}

// The whole named file, or nothing when it cannot be opened.
bool read_whole(const std::string& name, std::vector<uint8_t>& out) {
    const int32_t size = GetFileSize(name);
    File f;
    if (!OpenRead(f, name)) return false;
    out.resize(size_t(std::max(size, 0)));
    pc::block_read(f, out.data(), out.size());
    CloseFile(f);
    return true;
}

}  // namespace

void LoadBitmapFile(std::string& name, const std::string& ext, BitmapDest dest) {
    name = ForceExt(name, ext);
    const int32_t size = GetFileSize(name);
    File f;
    if (!OpenRead(f, name)) {
        std::fill_n(dest.begin(), std::min(dest.size(), HEADER_BYTES), uint8_t(0));
        return;
    }
    if (size > MAX_BITMAP_FILE_BYTES) {
        CloseFile(f);
        throw pc::IoError(name, "range check error: a bitmap file holds at most 65535 bytes");
    }
    pc::block_read(f, dest.data(), std::min(size_t(std::max(size, 0)), dest.size()));
    CloseFile(f);
}

void LoadPBM(std::string& name, BitmapDest dest) { LoadBitmapFile(name, "PBM", dest); }
void LoadBM(std::string& name, BitmapDest dest) { LoadBitmapFile(name, "BM", dest); }

void SavePBM(std::string& name, BitmapBlock pbm) {
    name = ForceExt(name, "PBM");
    File f;
    OpenWrite(f, name);
    pc::block_write(f, pbm.data(), std::min<size_t>(PBMSize(pbm), pbm.size()));
    CloseFile(f);
}

uint16_t PCXtoBMSize(const std::string& name) {
    std::vector<uint8_t> file;
    // The size test comes first, so a huge file is never read.
    const int32_t size = GetFileSize(name);
    if (size < int32_t(PCX_HEADER_AND_PALETTE) || size - int32_t(PCX_HEADER_AND_PALETTE) > MAX_BITMAP_FILE_BYTES)
        return 0;
    if (!read_whole(name, file)) return 0;
    return PCXImageToBMSize(file);
}

bool LoadPCXtoBM(const std::string& name, BitmapDest bm) {
    if (PCXtoBMSize(name) == 0) return false;
    std::vector<uint8_t> file;
    if (!read_whole(name, file)) return false;
    return PCXImageToBM(file, bm);
}

void SaveSCR(const std::string& name, std::span<const uint8_t> pal, uint16_t rows) {
    File f;
    OpenWrite(f, ForceExt(name, "SCR"));
    const uint16_t b = BytesPerLine;
    write_word(f, b);
    write_word(f, rows);
    const uint8_t flag = SCR_WITH_PALETTE;
    pc::block_write(f, &flag, 1);
    std::vector<uint8_t> buf(PALETTE_BYTES, 0);
    std::copy_n(pal.begin(), std::min(pal.size(), PALETTE_BYTES), buf.begin());
    pc::block_write(f, buf.data(), buf.size());
    buf.resize(size_t(b) * rows);
    for (int p = 0; p < PLANES; ++p) {
        pc::outw(pc::GC_INDEX, uint16_t(pc::GC_READ_MAP | (p << 8)));
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = pc::vga_read(uint16_t(i));
        pc::block_write(f, buf.data(), buf.size());
    }
    CloseFile(f);
}

bool LoadSCR(const std::string& name, std::span<uint8_t> pal) {
    if (pal.size() < PALETTE_BYTES) return false;
    const std::string scr = ForceExt(name, "SCR");
    const int64_t size = GetFileSize(scr);
    File f;
    if (!OpenRead(f, scr)) return false;
    // A file too short for its header cannot match it.
    if (size < SCR_HEADER_BYTES) {
        CloseFile(f);
        return false;
    }
    const uint16_t b = ReadWord(f);
    const uint16_t r = ReadWord(f);
    const bool has_palette = ReadByte(f) != 0;
    const size_t plane = size_t(b) * r;
    if (size != SCR_HEADER_BYTES + (has_palette ? int64_t(PALETTE_BYTES) : 0) + int64_t(PLANES) * int64_t(plane)) {
        CloseFile(f);
        return false;
    }
    std::vector<uint8_t> palette(PALETTE_BYTES, 0);
    if (has_palette) pc::block_read(f, palette.data(), palette.size());
    std::vector<uint8_t> buf;
    try {
        buf.resize(plane);
    } catch (const std::bad_alloc&) {
        CloseFile(f);
        return false;
    }
    for (int p = 0; p < PLANES; ++p) {
        pc::block_read(f, buf.data(), buf.size());
        x_select_plane(uint16_t(p));
        for (size_t i = 0; i < plane; ++i) pc::vga_write(uint16_t(ScreenOfs + i), buf[i]);
    }
    CloseFile(f);
    std::copy(palette.begin(), palette.end(), pal.begin());
    return true;
}
