// Fuzzes the bitmap drawers and converters: the first byte picks the
// operation, the next four the position, the rest is the block, copied to a
// heap block of exactly its size so that any read past it is a sanitizer
// report. Properties checked beyond "no crash":
//  - sizes the converters report equal the bytes they write, and
//    converting into a destination of exactly that size succeeds;
//  - a converted block draws the same as the PBM it came from;
//  - drawing leaves the sequencer index at the map mask.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Const.h"
#include "fuzz_support.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::vector<uint32_t> planes() { return {pc::vga().mem.begin(), pc::vga().mem.end()}; }

void clear() { std::memset(pc::vga().mem.data(), 0, sizeof(uint32_t) * pc::VGA_PLANE_BYTES); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    if (fuzz::boot_mode_x_once()) {
        pc::outw(pc::GC_INDEX, pc::GC_BIT_MASK | 0xFF00);
        x_set_clip_rect(16, 8, 300, 190);
    }
    const uint8_t op = data[0];
    const int16_t x = int16_t(data[1] | (data[2] << 8));
    const int16_t y = int16_t(data[3] | (data[4] << 8));
    const std::vector<uint8_t> block(data + 5, data + size);
    // The converted forms are compared at x >= 0, where the unsigned x of
    // the PBM draw and the signed x of the CBM draw name the same column.
    const int16_t xc = int16_t(x & 0x7FFF);
    switch (op % 12) {
        case 0: PutPBM(uint16_t(x), uint16_t(y), block); break;
        case 1: PutPBMMasked(uint16_t(x), uint16_t(y), block); break;
        case 2: PutPBMClipX(x, y, block); break;
        case 3: PutPBMMaskedClipY(x, y, block); break;
        case 4: PutPBMMaskedClip(x, y, block); break;
        case 5: PutCBM(x, y, block); break;
        case 6: PutIBM(uint16_t(x), uint16_t(y), block); break;
        case 7: PutIBMMasked(uint16_t(x), uint16_t(y), block); break;
        case 8: {  // PBM -> BM -> PBM
            std::vector<uint8_t> bm(BMSize(std::vector<uint8_t>{uint8_t(block.size() > 0 ? 4 * block[0] : 0),
                                                                 uint8_t(block.size() > 1 ? block[1] : 0)}));
            if (PBMtoBM(block, bm)) {
                std::vector<uint8_t> back(PBMSize(block));
                check(BMtoPBM(bm, back));
                check(std::equal(back.begin(), back.end(), block.begin()));
            }
            break;
        }
        case 9: {  // BM -> PBM
            std::vector<uint8_t> pbm(size);
            BMtoPBM(block, pbm);
            break;
        }
        case 10: {  // PBM -> CBM, drawn as the masked PBM
            const uint16_t n = CBMSize(BytesPerLine, block);
            std::vector<uint8_t> code(n);
            check(PBMtoCBM(BytesPerLine, block, code) == n);
            if (n == 0) break;
            clear();
            PutPBMMasked(uint16_t(xc), uint16_t(y), block);
            const auto want = planes();
            clear();
            PutCBM(xc, y, code);
            check(planes() == want);
            break;
        }
        default: {  // PBM -> IBM, drawn as the PBM
            const uint16_t n = IBMSize(block);
            std::vector<uint8_t> ibm(n);
            check(PBMtoIBM(block, ibm) == (n != 0));
            if (n == 0) break;
            clear();
            PutPBM(uint16_t(x), uint16_t(y), block);
            const auto want = planes();
            clear();
            PutIBM(uint16_t(x), uint16_t(y), ibm);
            check(planes() == want);
            break;
        }
    }
    check(pc::vga().sc_index == pc::SC_MAP_MASK || op % 12 >= 8);
    return 0;
}
