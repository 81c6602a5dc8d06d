// A PNG read back as 8-bit RGB, for tests that check screenshots.
#pragma once
#include <png.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

using Rgb = std::array<uint8_t, 3>;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const size_t i = (size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Pixels of colour c in x1 <= x < x2, y1 <= y < y2.
    int count(Rgb c, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += at(x, y) == c;
        return n;
    }
    int count_not(Rgb c, int x1, int y1, int x2, int y2) const {
        return (x2 - x1) * (y2 - y1) - count(c, x1, y1, x2, y2);
    }
};

// Reads the file; false (and an empty picture) if it is no readable PNG.
inline bool read_png(const std::string& path, Picture& pic) {
    pic = Picture{};
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return false;
    pic.width = int(img.width);
    pic.height = int(img.height);
    pic.rgb = std::move(buf);
    return true;
}

}  // namespace testpng
