// DAC writes through 3C8h/3C9h. Paced writes split a full palette into
// parts between vertical retraces so that the DAC is mostly written outside
// the displayed lines.
#include "X_Palette.h"

#include "platform/ports.h"
#include "platform/vga/vga.h"

using namespace pc;

namespace {

constexpr int PACING_ENTRIES = 60;  // counter start: a wait after every 61 entries
constexpr Byte DAC_MASK_ALL = 0xFF;
constexpr Byte BLACK = 0;

// Fades scale by level / 64.
constexpr int FADE_FULL = 64;
constexpr int FADE_OUT_LAST = 0;
constexpr int FADE_IN_FIRST = 2;

// Colour cube of the default palette: red and blue in 6 steps of 12, green
// in 7 steps of 10, entry = red * 42 + green * 6 + blue.
constexpr int CUBE_RED_STEPS = 6, CUBE_GREEN_STEPS = 7, CUBE_BLUE_STEPS = 6;
constexpr Byte CUBE_RED_UNIT = 12, CUBE_GREEN_UNIT = 10, CUBE_BLUE_UNIT = 12;
constexpr int CUBE_GREY_FIRST = CUBE_RED_STEPS * CUBE_GREEN_STEPS * CUBE_BLUE_STEPS;  // 252
constexpr Byte CUBE_GREYS[] = {12, 25, 50, 63};

void write_entry(Byte index, const Byte* rgb) {
    outb(DAC_WRITE_INDEX, index);
    outb(DAC_DATA, rgb[0]);
    outb(DAC_DATA, rgb[1]);
    outb(DAC_DATA, rgb[2]);
}

// PalBuffer := Pal * level / 64, then one frame: retrace, unpaced write.
void fade_step(const Byte* Pal, int level) {
    for (int i = 0; i < PAL_TABLE_BYTES; ++i) PalBuffer[i] = Byte(Pal[i] * level / FADE_FULL);
    WaitRetrace();
    SetPalette(PalBuffer.data(), PAL_ENTRIES, 0, false);
}

}  // namespace

void SetPalette(const Byte* Pal, Word Count, Word Start, bool Wait) {
    int counter = PACING_ENTRIES;
    Byte index = Byte(Start);
    for (uint32_t n = 0; n < Count; ++n, ++index, Pal += PAL_BYTES_PER_ENTRY) {
        write_entry(index, Pal);
        if (--counter < 0 && Wait) {
            wait_for_retrace();
            counter = PACING_ENTRIES;
        }
    }
}

void SetColor(Byte Index, Byte Red, Byte Green, Byte Blue) {
    const Byte rgb[] = {Red, Green, Blue};
    write_entry(Index, rgb);
}

void BlackPalette() {
    static constexpr Byte black[] = {BLACK, BLACK, BLACK};
    outb(DAC_PIXEL_MASK, DAC_MASK_ALL);
    for (int i = PAL_ENTRIES - 1; i >= 1; --i) write_entry(Byte(i), black);
}

void FadeOut(const Byte* Pal) {
    for (int level = FADE_FULL; level >= FADE_OUT_LAST; --level) fade_step(Pal, level);
}

void FadeIn(const Byte* Pal) {
    for (int level = FADE_IN_FIRST; level <= FADE_FULL; ++level) fade_step(Pal, level);
}

void DefaultPalette() {
    Byte* p = PalBuffer.data();
    for (int j = 0; j < CUBE_RED_STEPS; ++j)
        for (int k = 0; k < CUBE_GREEN_STEPS; ++k)
            for (int i = 0; i < CUBE_BLUE_STEPS; ++i) {
                Byte* e =
                    p + PAL_BYTES_PER_ENTRY * ((j * CUBE_GREEN_STEPS + k) * CUBE_BLUE_STEPS + i);
                e[0] = Byte(j * CUBE_RED_UNIT);
                e[1] = Byte(k * CUBE_GREEN_UNIT);
                e[2] = Byte(i * CUBE_BLUE_UNIT);
            }
    int entry = CUBE_GREY_FIRST;
    for (Byte g : CUBE_GREYS) {
        Byte* e = p + PAL_BYTES_PER_ENTRY * entry++;
        e[0] = e[1] = e[2] = g;
    }
    SetPalette(PalBuffer.data(), PAL_ENTRIES, 0, true);
}
