// A recorded GIF played back as a viewer shows it, read with giflib: each
// image drawn over the picture before (the recorder never asks for the
// canvas to be cleared), with its delay.
#pragma once
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testgif {

struct Played {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> rgb;  // per image, width * height * 3
    std::vector<int> delays_cs;
    bool local_table_seen = false;
};

// Empty (no images) when giflib cannot read the file whole.
inline Played play_gif(const std::string& path) {
    Played out;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) return out;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &code);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    std::vector<uint8_t> canvas(size_t(out.width) * out.height * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& im = gif->SavedImages[i];
        const GifImageDesc& d = im.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        out.local_table_seen |= d.ColorMap != nullptr;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[im.RasterBits[y * d.Width + x]];
                uint8_t* p = &canvas[(size_t(d.Top + y) * out.width + d.Left + x) * 3];
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
            }
        out.rgb.push_back(canvas);
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        out.delays_cs.push_back(gcb.DelayTime);
    }
    DGifCloseFile(gif, &code);
    return out;
}

}  // namespace testgif
