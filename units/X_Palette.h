// The VGA DAC's 256-entry colour table: paced block writes, single entries,
// black-out, fades and the default colour cube.
//
// Invariants: palette tables are 3 bytes per entry (red, green, blue, each
// 0..63), entry 0 first. DAC indexes wrap from 255 to 0. The unit never reads
// the DAC back and holds no state besides PalBuffer, whose contents are not
// kept between calls. The sequencer is not touched.
#pragma once
#include <vector>

#include "X_Const.h"

constexpr int PAL_ENTRIES = 256;
constexpr int PAL_BYTES_PER_ENTRY = 3;
constexpr int PAL_TABLE_BYTES = PAL_ENTRIES * PAL_BYTES_PER_ENTRY;  // 768
constexpr int PAL_BUFFER_BYTES = 776;

// Work buffer of the fades and DefaultPalette, taken when the program starts.
inline std::vector<Byte> PalBuffer = std::vector<Byte>(PAL_BUFFER_BYTES);

// Writes Count entries of the table Pal (at least 3 * Count bytes) into the
// DAC from index Start on. With Wait, waits for a vertical retrace after the
// 61st, 122nd, 183rd and 244th entry unless one is already in progress.
void SetPalette(const Byte* Pal, Word Count, Word Start, bool Wait);
// Writes one DAC entry.
void SetColor(Byte Index, Byte Red, Byte Green, Byte Blue);
// Pixel mask FFh and entries 255 down to 1 black; entry 0 is not written.
void BlackPalette();
// Fades from Pal (768 bytes, left unchanged) to black in 65 frames.
void FadeOut(const Byte* Pal);
// Fades from 2/64 of Pal (768 bytes, left unchanged) up to Pal in 63 frames.
void FadeIn(const Byte* Pal);
// Builds the colour cube with four greys in PalBuffer and writes it paced.
void DefaultPalette();
