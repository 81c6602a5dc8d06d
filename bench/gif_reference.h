// The reference decoder of the GIF benchmarks: giflib, reading a whole file
// image from memory into a buffer of the image's pixels (deinterlaced).
#pragma once
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

struct Image {
    int width = 0, height = 0;
    Bytes pixels;
};

// The reference decoder, the whole image into memory (deinterlaced).
inline void reference_decode(const Bytes& file, Image& out) {
    struct Src {
        const Bytes* f;
        size_t pos;
    } src{&file, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&src, [](GifFileType* gf, GifByteType* b, int n) {
        auto* s = static_cast<Src*>(gf->UserData);
        const size_t take = std::min<size_t>(size_t(n), s->f->size() - s->pos);
        std::memcpy(b, s->f->data() + s->pos, take);
        s->pos += take;
        return int(take);
    }, &err);
    if (!g) return;
    GifRecordType type;
    while (DGifGetRecordType(g, &type) == GIF_OK && type != IMAGE_DESC_RECORD_TYPE) {
        if (type != EXTENSION_RECORD_TYPE) break;
        int code;
        GifByteType* ext;
        DGifGetExtension(g, &code, &ext);
        while (ext) DGifGetExtensionNext(g, &ext);
    }
    DGifGetImageDesc(g);
    const int w = g->Image.Width, h = g->Image.Height;
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * h);
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    if (g->Image.Interlace) {
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass]) DGifGetLine(g, out.pixels.data() + size_t(y) * w, w);
    } else {
        for (int y = 0; y < h; ++y) DGifGetLine(g, out.pixels.data() + size_t(y) * w, w);
    }
    DGifCloseFile(g, &err);
    benchmark::DoNotOptimize(out.pixels.data());
}

}  // namespace bench
