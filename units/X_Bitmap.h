// X_Bitmap: the library's bitmap formats and whole-screen files.
//
//   PBM  planar bitmap: W4 (width / 4), H, then plane 0..3, each H rows of W4
//        bytes. Pixel (c, r) is byte 2 + (c mod 4) * W4 * H + r * W4 + c / 4.
//   BM   linear bitmap: W, H, then H rows of W bytes.
//   CBM  compiled bitmap: 16-bit real-mode store instructions that draw the
//        opaque pixels of a PBM (translated once into the plane bytes they
//        store; an interpreter of its seven instruction forms runs them
//        where the card's fast paths do not apply).
//   IBM  run-length bitmap: width, H, then 4 * H coded plane rows of
//        alternating opaque runs (n, n colours) and transparent runs (0, n).
//   SCR  a whole page of video memory (B, R, palette flag, palette, planes).
//
// Every block is the caller's; it is passed as a span (pointer + size) and no
// operation reads or writes outside it. A block whose header promises more
// bytes than the block holds is treated as unusable: drawing it draws
// nothing, converting it fails. Colour 0 is the transparent colour.
//
// Drawing goes to the active page (ScreenOfs) with BytesPerLine as the line
// step; offsets wrap within the 64 KB plane. Every drawing routine leaves
// the sequencer index at the map mask.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

using BitmapBlock = std::span<const uint8_t>;  // a block that is read
using BitmapDest = std::span<uint8_t>;         // a block that is written

// --- PBM and BM ------------------------------------------------------------

// Size of the PBM the header describes: 4 * W4 * H + 2 (16-bit).
uint16_t PBMSize(BitmapBlock pbm);
// Width in pixels (4 * W4, as an 8-bit value) and height of a PBM.
void PBMDim(BitmapBlock pbm, uint16_t& width, uint16_t& height);
// W * (H + 1) + 2: one row more than the BM occupies (16-bit).
uint16_t BMSize(BitmapBlock bm);
// Planar to linear; false (dest untouched) when 4 * W4 > 255 or a block is short.
bool PBMtoBM(BitmapBlock pbm, BitmapDest bm);
// Linear to planar; false (dest untouched) when W is not a multiple of 4 or a block is short.
bool BMtoPBM(BitmapBlock bm, BitmapDest pbm);

// Loads ForceExt(name, ext) into dest (name becomes that name); a missing
// file leaves the empty bitmap (two zero bytes). Bytes beyond dest are not read.
void LoadBitmapFile(std::string& name, const std::string& ext, BitmapDest dest);
void LoadPBM(std::string& name, BitmapDest dest);
void LoadBM(std::string& name, BitmapDest dest);
// Writes PBMSize(pbm) bytes (at most the block) to ForceExt(name, "PBM").
void SavePBM(std::string& name, BitmapBlock pbm);

// Unclipped draws at (x, y) of the active page.
void PutPBM(uint16_t x, uint16_t y, BitmapBlock pbm);
void PutPBMMasked(uint16_t x, uint16_t y, BitmapBlock pbm);
// Clipped draws (ClipLeft/ClipRight in byte columns, ClipTop/ClipBottom in
// rows, ClipRight and ClipBottom inclusive). Result 1 if nothing was drawn.
uint16_t PutPBMClipX(int16_t x, int16_t y, BitmapBlock pbm);
uint16_t PutPBMMaskedClipY(int16_t x, int16_t y, BitmapBlock pbm);
uint16_t PutPBMMaskedClip(int16_t x, int16_t y, BitmapBlock pbm);

// --- 256-colour PCX into a BM ------------------------------------------------

// Size of the BM a PCX file needs, 0 if the file is unusable.
uint16_t PCXtoBMSize(const std::string& name);
// Decodes a PCX file into a BM; false if it is unusable.
bool LoadPCXtoBM(const std::string& name, BitmapDest bm);
// The same two on a file image already in memory (the whole file's bytes).
uint16_t PCXImageToBMSize(BitmapBlock file);
bool PCXImageToBM(BitmapBlock file, BitmapDest bm);

// --- CBM and IBM ---------------------------------------------------------------

// Size of the code PBMtoCBM produces for this line step; 0 when the code
// would not fit in 65535 bytes or the PBM block is short.
uint16_t CBMSize(uint16_t step, BitmapBlock pbm);
// Compiles a PBM for line step `step`; returns the bytes written, 0 (and
// nothing written) when the code does not fit in dest or CBMSize is 0.
uint16_t PBMtoCBM(uint16_t step, BitmapBlock pbm, BitmapDest code);
// Runs a CBM at (x, y) of the active page; stops at CB, at the block's end
// or at a byte that is none of the CBM instruction forms.
void PutCBM(int16_t x, int16_t y, BitmapBlock code);

// Size of the IBM PBMtoIBM produces; 0 when the PBM block is short, wider
// than 255 pixels, or the IBM would not fit in 65535 bytes.
uint16_t IBMSize(BitmapBlock pbm);
// Codes a PBM as runs; false (nothing written) when dest is too small.
bool PBMtoIBM(BitmapBlock pbm, BitmapDest ibm);
// Draws an IBM; PutIBM writes transparent runs as 0, PutIBMMasked skips them.
// Decoding stops at the block's end; a run never covers more than its row.
void PutIBM(uint16_t x, uint16_t y, BitmapBlock ibm);
void PutIBMMasked(uint16_t x, uint16_t y, BitmapBlock ibm);

// --- SCR screen files ------------------------------------------------------------

constexpr size_t PALETTE_BYTES = 768;

// Writes video memory from offset 0 (rows R of BytesPerLine bytes, all four
// planes) with the palette to ForceExt(name, "SCR").
void SaveSCR(const std::string& name, std::span<const uint8_t> pal, uint16_t rows);
// Loads an SCR file to the active page and its palette into pal (768 bytes,
// all zero when the file has none). False, screen and pal untouched, when the
// file is missing, its size does not match its header or pal is too small.
bool LoadSCR(const std::string& name, std::span<uint8_t> pal);
