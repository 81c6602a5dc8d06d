// PNG output through libpng. libpng reports errors by longjmp; every object
// whose destructor must run is created before setjmp or lives outside it.
#include "platform/host/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace pc {

namespace {
constexpr int PNG_BIT_DEPTH = 8;
constexpr int RGB_BYTES = 3;
constexpr const char* TEMP_SUFFIX = ".part";

struct File {
    FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

bool frame_is_whole(const Frame& frame) {
    return frame.width > 0 && frame.height > 0 &&
           frame.rgb.size() == size_t(frame.width) * frame.height * RGB_BYTES;
}

bool encode(FILE* out, const Frame& frame, const std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), PNG_BIT_DEPTH,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool write_png(const std::string& path, const Frame& frame) {
    if (!frame_is_whole(frame)) return false;
    std::vector<png_bytep> rows(size_t(frame.height));
    for (int y = 0; y < frame.height; ++y)
        rows[y] = const_cast<png_bytep>(&frame.rgb[size_t(y) * frame.width * RGB_BYTES]);
    // Written under a temporary name next to the file and renamed over it
    // only when whole, so a failed write leaves an older picture as it was.
    const std::string temp = path + TEMP_SUFFIX;
    bool ok;
    {
        File file;
        file.f = std::fopen(temp.c_str(), "wb");
        if (!file.f) return false;
        ok = encode(file.f, frame, rows) && std::fflush(file.f) == 0 && !std::ferror(file.f);
        ok = std::fclose(file.f) == 0 && ok;
        file.f = nullptr;
    }
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace pc
