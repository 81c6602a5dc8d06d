#include "platform/host/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/dos/install_tree.h"
#include "platform/host/settings.h"

namespace pc {

namespace {
constexpr const char* ICON_SUBDIR = "share/icons/hicolor/64x64/apps";  // the size a title bar asks for
constexpr int RGBA_BYTES = 4;
}  // namespace

std::string window_icon_path() {
    const std::string exe = executable_path();
    if (exe.empty()) return {};
    const std::filesystem::path name = std::filesystem::path(exe).filename();
    return (std::filesystem::path(install_prefix()) / ICON_SUBDIR / name).string() + ".png";
}

SDL_Surface* load_window_icon(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return nullptr;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    bool ok = png_image_begin_read_from_file(&image, path.c_str()) != 0;
    if (ok) {
        image.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    if (!ok) {
        host_say("the window icon " + path + " cannot be read: " + image.message);
        png_image_free(&image);
        return nullptr;
    }
    const int w = int(image.width), h = int(image.height);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(icon->pixels) + size_t(y) * size_t(icon->pitch),
                    pixels.data() + size_t(y) * size_t(w) * RGBA_BYTES, size_t(w) * RGBA_BYTES);
    return icon;
}

}  // namespace pc
