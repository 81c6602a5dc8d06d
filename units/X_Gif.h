// X_Gif: decodes the first image of a GIF file (87a/89a, LZW) pixel by
// pixel through an exchangeable writer: Mode X, mode 13h, 16-colour planar,
// five bank-switched schemes, the video BIOS or a procedure of the program.
//
// Extension blocks before the image are skipped; when the image has a local
// colour table, that table is the palette (GifPalette) and its size gives the
// pixel mask. Decoding stops at the end code, on Esc, or when the data run
// out or turn out to be corrupt (a code beyond the next free one, a string
// longer than the code table can hold); it never writes outside its tables
// and never writes a pixel outside the image.
//
// State persists between calls: the writer selection, the palette and the
// header of the last file read.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <span>
#include <string>

// Results of LoadGIF.
constexpr int16_t GIF_DECODED = 0;
constexpr int16_t GIF_CANNOT_OPEN = -1;
constexpr int16_t GIF_BAD_HEADER = -2;
constexpr int16_t GIF_NO_IMAGE = -3;
constexpr int16_t GIF_INTERRUPTED = -4;  // Esc, no buffers, or the data ended before the image

// Writers (SetGifWriter; 0 in LoadGIF keeps the current one).
constexpr uint8_t GIF_WRITER_KEEP = 0;
constexpr uint8_t GIF_WRITER_PLANAR16 = 1;
constexpr uint8_t GIF_WRITER_MODE13 = 2;
constexpr uint8_t GIF_WRITER_MODEX = 3;
// Bank-switched 256-colour modes; the schemes differ in how a bank is selected.
constexpr uint8_t GIF_WRITER_BANK_SELECT_ENABLE = 10;  // port 3CDh: bank, bank shl 3, enable bit
constexpr uint8_t GIF_WRITER_BANK_SELECT = 11;         // port 3CDh: bank, bank shl 4
constexpr uint8_t GIF_WRITER_BANK_EXTENDED = 12;       // ports 3DEh/3DFh, page register 11h
constexpr uint8_t GIF_WRITER_BANK_GC = 13;             // graphics controller register 9
constexpr uint8_t GIF_WRITER_BANK_SEQUENCER = 14;      // sequencer register 0Eh
constexpr uint8_t GIF_WRITER_BANKED_FIRST = GIF_WRITER_BANK_SELECT_ENABLE;
constexpr uint8_t GIF_WRITER_BANKED_LAST = GIF_WRITER_BANK_SEQUENCER;
constexpr uint8_t GIF_WRITER_PROC = 200;
constexpr uint8_t GIF_WRITER_BIOS = 255;

// PalMode of LoadGIF.
constexpr uint8_t GIF_PAL_SET = 0;    // file's palette into the DAC before decoding
constexpr uint8_t GIF_PAL_BLACK = 2;  // black palette before decoding

constexpr size_t GIF_PALETTE_BYTES = 768;

// The logical screen descriptor and what follows from its flags.
struct GifHeaderInfo {
    uint8_t Signature[6] = {};
    uint16_t ScreenWidth = 0;
    uint16_t ScreenHeight = 0;
    uint8_t Flags = 0;
    uint8_t Background = 0;
    uint8_t Aspect = 0;
    bool GlobalTable = false;    // flags bit 7
    uint8_t BitsPerPixel = 0;    // (flags and 7) + 1
    uint8_t ColorResolution = 0; // ((flags shr 4) and 7) + 1
    uint16_t ColorCount = 0;     // 1 shl BitsPerPixel
};

// The image descriptor of the decoded image.
struct GifImageInfo {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Flags = 0;
    bool Interlaced = false;   // bit 6
    bool LocalTable = false;   // bit 7
    uint8_t LocalBits = 0;     // (flags and 7) + 1
};

extern GifHeaderInfo GifHeader;
extern GifImageInfo GifImage;
// 256 x (red, green, blue), 6-bit values: the palette that applies to the
// image of the last file read.
extern uint8_t GifPalette[GIF_PALETTE_BYTES];

// The program's pixel procedure for writer 200; does nothing until set.
// It holds any callable a std::function would, and calls it as one would;
// beside the call per pixel it makes, at assignment, a loop over a run of
// pixels with the procedure's own code inside, so the decoder pays one call
// per run, not one per pixel.
class GifPixelProcType {
public:
    using Run = std::function<void(uint16_t x, uint16_t y, const uint8_t* pixels, size_t n)>;

    GifPixelProcType() = default;
    GifPixelProcType(std::nullptr_t) {}
    template <typename F>
        requires std::invocable<F&, uint16_t, uint16_t, uint8_t> &&
                 (!std::is_same_v<std::decay_t<F>, GifPixelProcType>)
    GifPixelProcType(F f) {
        // An empty function or a null pointer leaves it unset (a lambda
        // without captures converts to a pointer that is never null).
        if constexpr (std::is_pointer_v<F> ||
                      (std::is_constructible_v<bool, const F&> &&
                       !std::is_convertible_v<F, void (*)(uint16_t, uint16_t, uint8_t)>))
            if (!static_cast<bool>(f)) return;
        run_ = [f = std::move(f)](uint16_t x, uint16_t y, const uint8_t* px, size_t n) mutable {
            for (size_t i = 0; i < n; ++i) f(uint16_t(x + i), y, px[i]);
        };
    }

    void operator()(uint16_t x, uint16_t y, uint8_t colour) const { run_(x, y, &colour, 1); }
    // The procedure for pixels x, x + 1, ... (modulo 65536) of row y, in order.
    void run(uint16_t x, uint16_t y, const uint8_t* pixels, size_t n) const { run_(x, y, pixels, n); }
    explicit operator bool() const { return bool(run_); }

private:
    Run run_;  // the procedure's one copy lives in here
};
extern GifPixelProcType GifPixelProc;
// The program's row procedure for writer 200, beside the pixel procedure:
// while it is set, writer 200 hands it the decoded pixels a piece of a row at
// a time (n pixels for x, x + 1, ... of row y, x counting modulo 65536 as the
// pixel procedure's x does) and GifPixelProc is not called. Unset at start.
using GifRowProcType = std::function<void(uint16_t x, uint16_t y, const uint8_t* pixels, size_t n)>;
extern GifRowProcType GifRowProc;

// Decodes the first image of the named file at (x + XOfs, y + YOfs).
int16_t LoadGIF(const std::string& name, uint16_t ModeBefore, uint16_t ModeAfter, uint8_t Writer,
                uint8_t PalMode, int16_t XOfs, int16_t YOfs);
// The same on a whole file image in memory.
int16_t LoadGIFImage(std::span<const uint8_t> file, uint16_t ModeBefore, uint16_t ModeAfter,
                     uint8_t Writer, uint8_t PalMode, int16_t XOfs, int16_t YOfs);
void SetGifWriter(uint8_t Writer);
// Sets DAC entries 255 down to 1 from pal (768 bytes); entry 0 is kept.
void SetGifPalette(std::span<const uint8_t> pal);
// Copies GifPalette into dest (768 bytes).
void GetGifPalette(std::span<uint8_t> dest);
// DAC entries 255 down to 1 become black.
void GifBlackPalette();
