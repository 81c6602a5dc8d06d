// Fuzzes the PCX reader: any bytes as a PCX file image, decoded into a BM
// block of exactly the size the reader asks for (so any write past it is a
// sanitizer report). Properties checked beyond "no crash":
//  - a size of 0 means the decode is refused; otherwise the decode succeeds
//    and the BM header matches the size;
//  - a destination one byte short is refused and left untouched.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "X_Bitmap.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);  // exactly size bytes on the heap
    const uint16_t need = PCXImageToBMSize(file);
    std::vector<uint8_t> bm(need);
    const bool ok = PCXImageToBM(file, bm);
    check(ok == (need != 0));
    if (!ok) return 0;
    check(size_t(bm[0]) * bm[1] + 2 == need);
    std::vector<uint8_t> small(need - 1, 0x5A);
    check(!PCXImageToBM(file, small));
    for (uint8_t b : small) check(b == 0x5A);
    return 0;
}
