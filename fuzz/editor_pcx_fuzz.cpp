// Fuzzes the editor's PCX reader (CheckPCX, ReadPCX): any bytes as a file on
// disk, decoded into a heap block of exactly the rows asked for, so that any
// write past it is a sanitizer report. Properties beyond "no crash":
//  - ReadPCX succeeds only where CheckPCX does, with the same palette, and
//    decodes at most the maximum size asked for;
//  - the palette is 6-bit (every value below 64);
//  - a destination one row short is refused before anything is written;
//  - no file is left open.
#include <algorithm>
#include <array>
#include <vector>

#include "PcxFile.h"
#include "fuzz_support.h"

namespace {
constexpr uint16_t STRIDE = 40;
constexpr uint16_t MAX_W = 37;  // narrower than the stride: rows are cut
constexpr uint16_t MAX_H = 23;
constexpr uint8_t UNTOUCHED = 0xA5;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_file("FUZZ.PCX");
    fuzz::write_file(path, data, size);
    std::array<uint8_t, PCX_PALETTE_BYTES> check_pal{}, read_pal{};
    uint16_t cw = 0, ch = 0, w = 0, h = 0;
    const bool valid = CheckPCX(path, check_pal, cw, ch);
    std::vector<uint8_t> dest(size_t(STRIDE) * MAX_H, UNTOUCHED);
    const bool read = ReadPCX(path, dest, STRIDE, MAX_W, MAX_H, read_pal, w, h);
    fuzz::check(!read || valid);
    if (valid) {
        for (uint8_t v : check_pal) fuzz::check(v < 64);
    }
    if (read) {
        fuzz::check(read_pal == check_pal);
        fuzz::check(w == std::min(cw, MAX_W) && h == std::min(ch, MAX_H));
        if (h > 0) {
            std::vector<uint8_t> short_dest(size_t(STRIDE) * (h - 1), UNTOUCHED);
            uint16_t w2 = 0, h2 = 0;
            fuzz::check(!ReadPCX(path, short_dest, STRIDE, MAX_W, MAX_H, read_pal, w2, h2));
            for (uint8_t b : short_dest) fuzz::check(b == UNTOUCHED);
        }
    }
    fuzz::check_no_file_open(path);
    return 0;
}
