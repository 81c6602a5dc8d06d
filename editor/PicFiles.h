// PicFiles: the load/save dialog of the main screen (PBM, BM, GIF and PCX
// in, PBM, PCX and IBM out), the GIF decoder's pixel procedure, and the
// directory listing.
//
// Imported pictures keep the editor's palette: each of their 256 colours is
// matched once to the nearest editor colour. GIF and PCX pictures are
// decoded into WorkA as rows of 252 bytes and cut to 251 x 251.
//
// Invariants:
//  - a load that fails (missing, empty or damaged file) leaves the picture
//    and its working size as they were;
//  - no pixel is stored outside the 253 x 253 store: rows beyond 252 of a
//    loaded bitmap are dropped;
//  - a save writes the whole file under a temporary name and renames it over
//    the old one, so a failed save keeps the old file; RunPicturePath
//    throws pc::IoError on a disk error, and the dialog turns it into a
//    message (SaveMessage, TaviFiles.h) so that the editor goes on with its
//    picture;
//  - "saved" only ever follows a file written whole: an IBM save of a
//    picture whose IBM form does not fit in 64 KB writes no file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The formats of the dialog, in the order of its buttons.
enum class PicFormat : uint8_t { Pbm = 0, Bm = 1, Gif = 2, Pcx = 3, Ibm = 4 };

// The L (load) and S (save) dialog.
void LoadSaveDialog(bool Load);
// Loads or saves FileName in format f as the dialog's step 8 does and
// returns its message (the name in quotes and " loaded." / " saved.", or
// the error text); the working width is rounded up to a multiple of 4.
std::string RunPicturePath(PicFormat f, bool Load);
// The GIF decoder's pixel procedure: pixel (x, y) into WorkA, and the
// line counter shows y. The counter is drawn at once only when a retrace
// is near (less than a millisecond of machine time off), so that every
// retrace shows the last line; ShowDueGifLine draws a line still due.
void GifPixel(uint16_t x, uint16_t y, uint8_t c);
// The same for a piece of a row (n pixels from x, x counting modulo 65536):
// the decoder's row procedure, with the same stores and line counter.
void GifRow(uint16_t x, uint16_t y, const uint8_t* pixels, size_t n);
// Draws the line counter if its last line is not on the screen yet.
void ShowDueGifLine();
// The D command: lists the names matching a typed pattern.
void ListFiles();
