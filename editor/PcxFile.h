// PcxFile: the editor's own reader and writer of 256-colour PCX pictures.
//
// The file as the writer lays it out: a 128-byte header, the run-length
// coded rows, the marker byte 0Ch and the 768-byte palette with 8-bit
// values. In the editor palettes hold 6-bit values (0 to 63); the reader
// divides the file's bytes by 4, the writer multiplies by 4.
//
// Run-length coding: a byte of C0h or more carries a count in its low six
// bits and is followed by one data byte repeated that many times; any
// smaller byte is one pixel.
//
// Invariants:
//  - the reader opens the named file directly on disk, never out of an open
//    master file, and closes it on every path, including refusals;
//  - the reader never writes outside dest and never reads past the end of
//    the file: a file that ends before its rows do is refused;
//  - the writer leaves the caller's palette as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

constexpr size_t PCX_PALETTE_BYTES = 768;

// A palette of 256 colours, three 6-bit values (red, green, blue) each.
using PcxPalette = std::span<uint8_t, PCX_PALETTE_BYTES>;
using PcxPaletteIn = std::span<const uint8_t, PCX_PALETTE_BYTES>;

// The colour of pixel (x, y) of the picture WritePCX writes.
using PCXPixelProc = std::function<uint8_t(int x, int y)>;
extern PCXPixelProc PCXPixel;

// Whether the named file has a PCX header and a 256-colour palette behind
// the 0Ch marker; on success pal holds the palette and w, h the header's
// size (16-bit, not cut).
bool CheckPCX(const std::string& name, PcxPalette pal, uint16_t& w, uint16_t& h);

// Decodes the named PCX into dest, row i at i * stride, at most stride bytes
// of each row and at most maxW by maxH pixels; w and h become the size
// decoded. False when CheckPCX would fail, when dest cannot hold h rows of
// stride bytes, or when the file ends before the last row.
bool ReadPCX(const std::string& name, std::span<uint8_t> dest, uint16_t stride, uint16_t maxW,
             uint16_t maxH, PcxPalette pal, uint16_t& w, uint16_t& h);

// Writes the rectangle (x1, y1)-(x2, y2), both corners included and in
// either order, as a PCX named name with the extension PCX, taking each
// pixel from PCXPixel. Disk errors throw pc::IoError.
void WritePCX(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const std::string& name,
              PcxPaletteIn pal);
