// Pictures for the end-to-end tests: screenshots read back with libpng and
// script files written next to the program.
#pragma once
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

// An 8-bit RGB picture.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool loaded() const { return width > 0; }
    // (r, g, b) of pixel (x, y) packed as 0xRRGGBB.
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Reads a PNG; an empty picture if it cannot be read.
inline Picture read_png(const std::filesystem::path& path) {
    Picture pic;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return pic;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return pic;
    pic.width = int(img.width);
    pic.height = int(img.height);
    pic.rgb = std::move(rgb);
    return pic;
}

// The screenshot colour of a 6-bit DAC entry: v * 255 / 63, rounded.
inline uint32_t dac_rgb(uint8_t r, uint8_t g, uint8_t b) {
    auto c = [](uint8_t v) { return uint32_t((v * 255 + 31) / 63); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// Writes a script for PLANOR_SCRIPT into dir and returns its setting.
inline std::string script_env(const std::filesystem::path& dir, const std::string& text) {
    const std::filesystem::path p = dir / "script.txt";
    std::ofstream(p) << text;
    return "PLANOR_SCRIPT=" + p.string();
}

inline std::string shots_env(const std::filesystem::path& dir) { return "PLANOR_SHOTS=" + dir.string(); }

}  // namespace e2e
