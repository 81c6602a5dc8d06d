// Helpers of the GIF tests: GIF files built by an independent encoder (the
// reference library) or by hand, code by code; the reference decoder; and a
// canvas that records what the decoder's program-procedure writer receives.
#pragma once
#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "X_Gif.h"
#include "bitmap_helpers.h"

namespace gif_test {

using bitmap_test::Bytes;

struct Picture {
    int width = 0, height = 0;
    Bytes pixels;   // width * height colour indexes
    Bytes palette;  // 3 * colours, 8-bit
};

struct EncodeOptions {
    bool interlaced = false;
    int left = 0, top = 0;
    int screen_w = 0, screen_h = 0;  // 0: the picture's size
    bool local_table = false;        // the palette as a local table, a 2-colour global one
    bool comment = false;            // a comment extension before the image
};

// Encodes with the reference library into memory.
inline Bytes encode(const Picture& p, const EncodeOptions& o = {}) {
    Bytes out;
    int err = 0;
    GifFileType* g = EGifOpen(&out, [](GifFileType* gf, const GifByteType* b, int n) {
        auto* v = static_cast<Bytes*>(gf->UserData);
        v->insert(v->end(), b, b + n);
        return n;
    }, &err);
    const int colours = int(p.palette.size() / 3);
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    for (int i = 0; i < colours; ++i) map->Colors[i] = {p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2]};
    GifColorType two[2] = {{1, 2, 3}, {250, 251, 252}};
    ColorMapObject* global = o.local_table ? GifMakeMapObject(2, two) : map;
    EGifSetGifVersion(g, o.comment);
    EGifPutScreenDesc(g, o.screen_w ? o.screen_w : p.width, o.screen_h ? o.screen_h : p.height, bits, 0, global);
    if (o.comment) EGifPutComment(g, "planor test picture");
    EGifPutImageDesc(g, o.left, o.top, p.width, p.height, o.interlaced, o.local_table ? map : nullptr);
    std::vector<int> order;
    if (o.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < p.height; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < p.height; ++y) order.push_back(y);
    }
    for (int y : order) EGifPutLine(g, const_cast<GifPixelType*>(p.pixels.data() + y * p.width), p.width);
    EGifCloseFile(g, &err);
    if (o.local_table) GifFreeMapObject(global);
    GifFreeMapObject(map);
    return out;
}

// Decodes the first image with the reference library.
struct Reference {
    bool ok = false;
    int left = 0, top = 0, width = 0, height = 0;
    Bytes pixels;   // in row order
    Bytes palette;  // the colour table that applies, 8-bit, 3 * entries
};
inline Reference reference_decode(const Bytes& file) {
    struct Src {
        const Bytes* f;
        size_t pos;
    } src{&file, 0};
    int err = 0;
    Reference r;
    GifFileType* g = DGifOpen(&src, [](GifFileType* gf, GifByteType* b, int n) {
        auto* s = static_cast<Src*>(gf->UserData);
        const int take = int(std::min<size_t>(size_t(n), s->f->size() - s->pos));
        std::memcpy(b, s->f->data() + s->pos, size_t(take));
        s->pos += size_t(take);
        return take;
    }, &err);
    if (!g) return r;
    if (DGifSlurp(g) == GIF_OK && g->ImageCount > 0) {
        const SavedImage& im = g->SavedImages[0];
        r.ok = true;
        r.left = im.ImageDesc.Left;
        r.top = im.ImageDesc.Top;
        r.width = im.ImageDesc.Width;
        r.height = im.ImageDesc.Height;
        r.pixels.assign(im.RasterBits, im.RasterBits + r.width * r.height);
        const ColorMapObject* m = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
        for (int i = 0; m && i < m->ColorCount; ++i)
            r.palette.insert(r.palette.end(), {m->Colors[i].Red, m->Colors[i].Green, m->Colors[i].Blue});
    }
    DGifCloseFile(g, &err);
    return r;
}

// Builds an image stream code by code: each code with its width in bits.
struct Codes {
    std::vector<std::pair<unsigned, unsigned>> list;  // code, width
    Codes& add(unsigned code, unsigned width) {
        list.push_back({code, width});
        return *this;
    }
    // The sub-blocks of the packed codes (least significant bit first).
    Bytes blocks() const {
        Bytes packed;
        uint32_t acc = 0;
        unsigned bits = 0;
        for (auto [c, w] : list) {
            acc |= c << bits;
            bits += w;
            while (bits >= 8) {
                packed.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits) packed.push_back(uint8_t(acc));
        Bytes out;
        for (size_t i = 0; i < packed.size(); i += 255) {
            const size_t n = std::min<size_t>(255, packed.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), packed.begin() + long(i), packed.begin() + long(i + n));
        }
        out.push_back(0);
        return out;
    }
};

// A GIF87a of one image with a global table of 2^bits grey entries, the
// given LZW minimum code size and image data.
inline Bytes handmade(int w, int h, int bits, int min_code_size, const Bytes& data, uint8_t image_flags = 0) {
    Bytes f = {'G', 'I', 'F', '8', '7', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
               uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)), 0, 0};
    for (int i = 0; i < (1 << bits); ++i)
        for (int k = 0; k < 3; ++k) f.push_back(uint8_t(i * 4 + k));
    f.insert(f.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), image_flags});
    f.push_back(uint8_t(min_code_size));
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x3B);
    return f;
}

// What the program-procedure writer received.
struct Canvas {
    std::map<std::pair<int, int>, uint8_t> at;
    std::vector<std::pair<int, int>> order;
    void attach() {
        at.clear();
        order.clear();
        GifPixelProc = [this](uint16_t x, uint16_t y, uint8_t c) {
            at[{x, y}] = c;
            order.push_back({x, y});
        };
    }
};

}  // namespace gif_test
