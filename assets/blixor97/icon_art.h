// The desktop icons of the game and the editor, drawn at any size as RGBA
// pictures (8 bits a channel, straight alpha, rows top to bottom) and
// written as PNG files.
//
// The game's icon is its ship, scaled by a whole factor where that fills
// most of the icon (crisp pixels), else by area (the small sizes). The
// editor's icon is drawn from shapes: a palette of colour swatches on a dark
// panel with a pencil across it, every pixel the mean of a grid of samples
// so the edges stay smooth at every size.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace icon_art {

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
};

// A sprite as colour numbers, 0 transparent, with its colours.
struct Sprite {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height colour numbers
    std::array<Rgb8, 256> colours{};
};

// The colours of the editor's icon.
struct EditorColours {
    Rgb8 panel, panel_edge;
    std::array<Rgb8, 16> swatches;
    Rgb8 pencil, pencil_dark, wood, lead, eraser, band;
};

using Rgba = std::vector<uint8_t>;  // size * size * 4 bytes

Rgba sprite_icon(const Sprite& sprite, int size);
Rgba editor_icon(const EditorColours& c, int size);

// Writes a size x size RGBA picture as a PNG; throws std::runtime_error on failure.
void write_png(const std::string& path, const Rgba& rgba, int size);

}  // namespace icon_art
