// Developer tool: renders a glyph source as a PNG so the drawings can be
// looked at as a whole.
//
//   fontsheet IN.txt OUT.png           16 x 16 grid, cells apart, codes in order
//   fontsheet IN.txt OUT.png --tight   the same grid with cells touching, so
//                                      lines that should join can be seen joining
//   fontsheet IN.txt OUT.png --sample  a panel of box drawing and running text
//
// Every pixel is drawn SCALE x SCALE. In the grid, a proportional glyph's
// advance is shown as a lighter background.
#include <png.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "glyph_source.h"

namespace {

constexpr int SCALE = 3;
constexpr int GRID = 16;
constexpr int GAP = 2;  // unscaled pixels between cells in the spaced grid
constexpr int CELL_WIDTH = 8;

struct Rgb { uint8_t r, g, b; };
constexpr Rgb INK = {255, 255, 255};
constexpr Rgb PAPER = {0, 0, 80};
constexpr Rgb ADVANCE = {40, 40, 140};
constexpr Rgb GUTTER = {90, 0, 0};

struct Image {
  int width, height;
  std::vector<Rgb> pixels;
  Image(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  void dot(int x, int y, Rgb c) {
    for (int dy = 0; dy < SCALE; ++dy)
      for (int dx = 0; dx < SCALE; ++dx) pixels[size_t(y * SCALE + dy) * width + x * SCALE + dx] = c;
  }
};

void draw_glyph(Image& img, const fontsrc::FontSource& font, int code, int x0, int y0) {
  for (int y = 0; y < font.height; ++y)
    for (int x = 0; x < CELL_WIDTH; ++x) img.dot(x0 + x, y0 + y, PAPER);
  if (code < font.first || code >= font.first + font.count) return;
  const fontsrc::Glyph& g = font.glyphs[code - font.first];
  for (int y = 0; y < font.height; ++y)
    for (int x = 0; x < g.width(); ++x)
      img.dot(x0 + x, y0 + y, g.pixel(x, y) ? INK : (font.width ? PAPER : ADVANCE));
}

Image grid(const fontsrc::FontSource& font, int gap) {
  int pitch_x = CELL_WIDTH + gap, pitch_y = font.height + gap;
  Image img(GRID * pitch_x * SCALE, GRID * pitch_y * SCALE, GUTTER);
  for (int code = 0; code < GRID * GRID; ++code)
    draw_glyph(img, font, code, (code % GRID) * pitch_x, (code / GRID) * pitch_y);
  return img;
}

// Lines of codes: box frames of every kind, shades and blocks, and some text.
const std::vector<std::string> SAMPLE = {
    "\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC4\xC2\xC4\xC4\xBF \xD5\xCD\xD1\xCD\xB8 \xD6\xC4\xD2\xC4\xB7",
    "\xBA\xB0\xB1\xBA\xB2\xDB\xBA \xB3\xDC\xDF\xB3\xDD\xDE\xB3 \xB3 \xB3 \xB3 \xBA \xBA \xBA",
    "\xCC\xCD\xCD\xCE\xCD\xCD\xB9 \xC3\xC4\xC4\xC5\xC4\xC4\xB4 \xC6\xCD\xD8\xCD\xB5 \xC7\xC4\xD7\xC4\xB6",
    "\xBA\xFE\xF9\xBA\x10\x11\xBA \xB3\x1E\x1F\xB3\x18\x19\xB3 \xB3 \xB3 \xB3 \xBA \xBA \xBA",
    "\xC8\xCD\xCD\xCA\xCD\xCD\xBC \xC0\xC4\xC4\xC1\xC4\xC4\xD9 \xD4\xCD\xCF\xCD\xBE \xD3\xC4\xD0\xC4\xBD",
    "The quick brown fox jumps over",
    "the lazy dog. 0123456789 (x+y)",
    "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A",
    "{[<?!@#$%^&*|\\/_-=>]} ~`'\";:,.",
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD",
};

Image sample(const fontsrc::FontSource& font) {
  size_t columns = 0;
  for (const auto& line : SAMPLE) columns = std::max(columns, line.size());
  int advance_max = font.width ? font.width : CELL_WIDTH;
  Image img(int(columns) * advance_max * SCALE, int(SAMPLE.size()) * font.height * SCALE, PAPER);
  for (size_t row = 0; row < SAMPLE.size(); ++row) {
    int x = 0;
    for (unsigned char c : SAMPLE[row]) {
      if (c < font.first || c >= font.first + font.count) continue;
      const fontsrc::Glyph& g = font.glyphs[c - font.first];
      for (int y = 0; y < font.height; ++y)
        for (int gx = 0; gx < g.width(); ++gx)
          if (g.pixel(gx, y)) img.dot(x + gx, int(row) * font.height + y, INK);
      x += g.width();
    }
  }
  return img;
}

void write_png(const Image& img, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error(path + ": cannot write");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error(path + ": PNG write failed");
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(&img.pixels[size_t(y) * img.width]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc == 4 ? argv[3] : "";
  if (argc < 3 || argc > 4 || (argc == 4 && mode != "--tight" && mode != "--sample")) {
    std::cerr << "usage: fontsheet IN.txt OUT.png [--tight|--sample]\n";
    return 2;
  }
  try {
    fontsrc::FontSource font = fontsrc::parse_font_source(argv[1]);
    Image img = mode == "--sample" ? sample(font) : grid(font, mode == "--tight" ? 0 : GAP);
    write_png(img, argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "fontsheet: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
