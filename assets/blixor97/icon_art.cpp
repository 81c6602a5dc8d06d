#include "icon_art.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

namespace icon_art {

namespace {

constexpr int SAMPLES = 6;  // a pixel is the mean of SAMPLES x SAMPLES points
// The ship is scaled by a whole factor when that fills this share of the
// icon's width; below, by area to this share.
constexpr double CRISP_FILL = 0.75;
constexpr double SMOOTH_FILL = 0.9;

// What one sample point shows: a colour, or nothing (transparent).
using Shape = std::function<std::optional<Rgb8>(double u, double v)>;

// Every pixel the mean of its samples, premultiplied by their coverage.
Rgba render(const Shape& shape, int size) {
    Rgba out(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0;
            int covered = 0;
            for (int j = 0; j < SAMPLES; ++j)
                for (int i = 0; i < SAMPLES; ++i) {
                    const double u = (x + (i + 0.5) / SAMPLES) / size;
                    const double v = (y + (j + 0.5) / SAMPLES) / size;
                    if (const auto c = shape(u, v)) {
                        r += c->r, g += c->g, b += c->b;
                        ++covered;
                    }
                }
            if (covered == 0) continue;
            uint8_t* p = &out[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t(std::lround(r / covered));
            p[1] = uint8_t(std::lround(g / covered));
            p[2] = uint8_t(std::lround(b / covered));
            p[3] = uint8_t(std::lround(255.0 * covered / (SAMPLES * SAMPLES)));
        }
    return out;
}

// Inside the rounded square [lo, hi]^2 with corner radius r.
bool in_rounded_square(double u, double v, double lo, double hi, double r) {
    const double cu = std::clamp(u, lo + r, hi - r), cv = std::clamp(v, lo + r, hi - r);
    return u >= lo && u <= hi && v >= lo && v <= hi && std::hypot(u - cu, v - cv) <= r;
}

// The editor's palette panel: a rounded dark square with a lighter rim and
// a 4 x 4 grid of swatches.
std::optional<Rgb8> palette_panel(const EditorColours& c, double u, double v) {
    constexpr double LO = 0.06, HI = 0.94, RADIUS = 0.14, RIM = 0.035;
    constexpr double GRID_LO = 0.17, CELL = 0.165, GAP = 0.02;
    if (!in_rounded_square(u, v, LO, HI, RADIUS)) return std::nullopt;
    if (!in_rounded_square(u, v, LO + RIM, HI - RIM, RADIUS - RIM)) return c.panel_edge;
    const double gu = (u - GRID_LO) / CELL, gv = (v - GRID_LO) / CELL;
    if (gu < 0 || gv < 0 || gu >= 4 || gv >= 4) return c.panel;
    const double fu = gu - std::floor(gu), fv = gv - std::floor(gv);
    const double inset = GAP / CELL;
    if (fu < inset || fu > 1 - inset || fv < inset || fv > 1 - inset) return c.panel;
    return c.swatches[size_t(int(gv) * 4 + int(gu))];
}

// The pencil, lying from its point at the bottom left to its eraser at the
// top right, with a dark outline.
std::optional<Rgb8> pencil(const EditorColours& c, double u, double v) {
    constexpr double TIP_U = 0.16, TIP_V = 0.84, END_U = 0.88, END_V = 0.12;
    constexpr double HALF_WIDTH = 0.085, OUTLINE = 0.025;
    constexpr double CONE_END = 0.2, LEAD_END = 0.08, BAND_FROM = 0.78, ERASER_FROM = 0.85;
    const double au = END_U - TIP_U, av = END_V - TIP_V, length = std::hypot(au, av);
    // t: along the pencil from the point (0) to the eraser's end (1); s: across it.
    const double t = ((u - TIP_U) * au + (v - TIP_V) * av) / (length * length);
    const double s = ((u - TIP_U) * av - (v - TIP_V) * au) / length;
    const double outline_t = OUTLINE / length;
    if (t < -outline_t || t > 1 + outline_t) return std::nullopt;
    const double half = t < CONE_END ? HALF_WIDTH * std::max(t, 0.0) / CONE_END : HALF_WIDTH;
    if (std::abs(s) > half + OUTLINE) return std::nullopt;
    if (std::abs(s) > half || t < 0 || t > 1) return c.lead;
    if (t < LEAD_END) return c.lead;
    if (t < CONE_END) return c.wood;
    if (t < BAND_FROM) return s > HALF_WIDTH * 0.3 ? c.pencil_dark : c.pencil;
    if (t < ERASER_FROM) return c.band;
    return c.eraser;
}

}  // namespace

Rgba sprite_icon(const Sprite& sprite, int size) {
    const int whole = size / std::max(sprite.width, sprite.height);
    double scale = whole;
    if (whole < 1 || whole * sprite.width < CRISP_FILL * size)
        scale = SMOOTH_FILL * size / std::max(sprite.width, sprite.height);
    // Whole offsets with a whole factor keep every sample of a pixel in one
    // sprite pixel: crisp edges.
    const double left = std::floor((size - sprite.width * scale) / 2);
    const double top = std::floor((size - sprite.height * scale) / 2);
    return render(
        [&](double u, double v) -> std::optional<Rgb8> {
            const double sx = (u * size - left) / scale, sy = (v * size - top) / scale;
            if (sx < 0 || sy < 0 || sx >= sprite.width || sy >= sprite.height) return std::nullopt;
            const uint8_t n = sprite.pixels[size_t(int(sy) * sprite.width + int(sx))];
            if (n == 0) return std::nullopt;
            return sprite.colours[n];
        },
        size);
}

Rgba editor_icon(const EditorColours& c, int size) {
    return render(
        [&](double u, double v) {
            if (const auto p = pencil(c, u, v)) return p;
            return palette_panel(c, u, v);
        },
        size);
}

void write_png(const std::string& path, const Rgba& rgba, int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    const std::string temp = path + ".tmp";  // a picture is there whole or not at all
    if (!png_image_write_to_file(&image, temp.c_str(), 0, rgba.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + image.message);
    if (std::rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error(path + ": cannot rename " + temp);
}

}  // namespace icon_art
