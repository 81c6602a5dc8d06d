// Fuzzes the GIF decoder: any bytes as a GIF file, decoded through one of
// the writers chosen by the first byte. Properties checked beyond "no
// crash, no sanitizer report, no endless loop":
//  - the result is one of the five documented values;
//  - the program-procedure writer only ever receives pixels inside the image
//    (plus the offsets, modulo 65536), at most one per image pixel, each at most once.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "X_Gif.h"
#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr uint8_t WRITERS[] = {GIF_WRITER_PROC, GIF_WRITER_MODEX, GIF_WRITER_MODE13, GIF_WRITER_PLANAR16, 12, 14,
                               GIF_WRITER_BIOS};
constexpr int16_t XOFS = 7, YOFS = -3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A fresh machine and headless host for every input: the clock starts at
    // 0, so the decoder's key checks never add up to the machine time after
    // which a run without input is ended, and an input that fails fails alone.
    pc::set_host(std::make_unique<pc::HeadlessHost>());
    pc::inspect::reset_machine();
    const uint8_t writer = WRITERS[data[0] % sizeof WRITERS];
    // Pixels are told apart in a map of the image while it is small.
    constexpr size_t MAP_LIMIT = size_t(1) << 20;
    std::vector<bool> seen;
    size_t count = 0;
    bool inside = true, repeated = false;
    GifPixelProc = [&](uint16_t x, uint16_t y, uint8_t) {
        // Coordinates are 16-bit: an image reaching past 65535 wraps to 0.
        const uint16_t dx = uint16_t(x - XOFS - GifImage.Left), dy = uint16_t(y - YOFS - GifImage.Top);
        const bool in = dx < GifImage.Width && dy < GifImage.Height;
        inside = inside && in;
        ++count;
        const size_t area = size_t(GifImage.Width) * GifImage.Height;
        if (!in || area > MAP_LIMIT) return;
        if (seen.empty()) seen.assign(area, false);
        const size_t i = size_t(dy) * GifImage.Width + dx;
        repeated = repeated || seen[i];
        seen[i] = true;
    };
    const int16_t r = LoadGIFImage(std::span<const uint8_t>(data + 1, size - 1), 0, 0, writer, 1, XOFS, YOFS);
    check(r == GIF_DECODED || r == GIF_BAD_HEADER || r == GIF_NO_IMAGE || r == GIF_INTERRUPTED);
    check(inside);
    check(!repeated);
    check(count <= size_t(GifImage.Width) * GifImage.Height);
    return 0;
}
