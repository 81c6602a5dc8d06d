// Fuzzes LoadSCR: any bytes as an SCR file on disk, loaded to the active
// page of a 320 x 200 unchained mode. Properties beyond "no crash":
//  - it loads exactly when the file's size is what its header promises;
//  - a load puts every plane's bytes at ScreenOfs and the palette (or
//    zeros) into pal; a refusal leaves pal untouched;
//  - no file is left open.
#include <array>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "fuzz_support.h"
#include "platform/observe.h"

namespace {
constexpr size_t HEADER = 5;
constexpr size_t PALETTE = 768;
constexpr int PLANES = 4;
constexpr uint8_t UNTOUCHED = 0xA5;

uint16_t word_at(const uint8_t* d) { return uint16_t(d[0] | d[1] << 8); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::boot_mode_x_once();
    static const std::string path = fuzz::scratch_file("FUZZ.SCR");
    fuzz::write_file(path, data, size);
    std::array<uint8_t, PALETTE> pal;
    pal.fill(UNTOUCHED);
    const bool loaded = LoadSCR(path, pal);
    bool fits = size >= HEADER;
    size_t plane = 0, pal_bytes = 0;
    if (fits) {
        plane = size_t(word_at(data)) * word_at(data + 2);
        pal_bytes = data[4] ? PALETTE : 0;
        fits = size == HEADER + pal_bytes + PLANES * plane;
    }
    fuzz::check(loaded == fits);
    if (!loaded) {
        for (uint8_t v : pal) fuzz::check(v == UNTOUCHED);
    } else {
        for (size_t i = 0; i < PALETTE; ++i) fuzz::check(pal[i] == (pal_bytes ? data[HEADER + i] : 0));
        // Bytes past the 64 KB of a plane wrap around: only the unwrapped part
        // is compared.
        const size_t room = pc::VGA_PLANE_BYTES - ScreenOfs;
        const uint8_t* planes = data + HEADER + pal_bytes;
        for (int p = 0; p < PLANES && plane <= room; ++p)
            for (size_t i = 0; i < plane; ++i)
                fuzz::check(pc::inspect::plane_byte(p, uint16_t(ScreenOfs + i)) == planes[p * plane + i]);
    }
    fuzz::check_no_file_open(path);
    return 0;
}
