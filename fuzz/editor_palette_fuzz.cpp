// Fuzzes the editor's palette file (LoadPalFile, SavePalFile): any bytes as
// the palette file on disk. Properties beyond "no crash":
//  - a file shorter than a palette is refused and leaves the palette, the
//    menu colours, the display byte and the DAC as they were;
//  - a load takes each colour value as the DAC shows it (6 bits), puts the
//    palette into the DAC, and takes the menu colours and the display byte
//    exactly as far as the file holds them;
//  - what is loaded saves and loads back unchanged;
//  - no file is left open.
#include <array>

#include "PalEdit.h"
#include "Planor.h"
#include "TaviState.h"
#include "X_Palette.h"
#include "fuzz_support.h"
#include "platform/observe.h"

namespace {
constexpr uint8_t UNTOUCHED = 0xA5;
constexpr uint8_t DAC_VALUE_BITS = 0x3F;
constexpr int GRAYS = PAL_FILE_WITH_GRAYS - PAL_FILE_BYTES;
constexpr int COLOURS = PAL_FILE_BYTES / 3;

std::array<uint8_t, GRAYS> grays() {
    std::array<uint8_t, GRAYS> g{};
    for (int i = 0; i < GRAYS; ++i) g[size_t(i)] = *GrayVar(i);
    return g;
}

std::array<uint8_t, PAL_FILE_BYTES> dac_now() {
    std::array<uint8_t, PAL_FILE_BYTES> d{};
    for (int i = 0; i < COLOURS; ++i) {
        const auto e = pc::inspect::dac(uint8_t(i));
        for (int c = 0; c < 3; ++c) d[size_t(3 * i + c)] = e[size_t(c)];
    }
    return d;
}

// A known state before each load: every value UNTOUCHED, the display byte 2
// (neither of the values a load sets).
void known_state(Palette768& pal) {
    pal.fill(UNTOUCHED);
    for (int i = 0; i < GRAYS; ++i) *GrayVar(i) = UNTOUCHED;
    PalDisplay = 2;
    Palette768 dac;
    dac.fill(UNTOUCHED & DAC_VALUE_BITS);
    SetPalette(dac.data(), COLOURS, 0, false);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::boot_mode_x_once();
    static const std::string path = fuzz::scratch_file("FUZZ.PAL");
    fuzz::write_file(path, data, size);
    PalFileName = path;
    Palette768 pal;
    known_state(pal);
    const auto dac_before = dac_now();
    const bool loaded = LoadPalFile(pal);
    fuzz::check(loaded == (size >= size_t(PAL_FILE_BYTES)));
    if (!loaded) {
        for (uint8_t v : pal) fuzz::check(v == UNTOUCHED);
        for (uint8_t v : grays()) fuzz::check(v == UNTOUCHED);
        fuzz::check(PalDisplay == 2);
        fuzz::check(dac_now() == dac_before);
        fuzz::check_no_file_open(path);
        return 0;
    }
    for (int i = 0; i < PAL_FILE_BYTES; ++i) fuzz::check(pal[size_t(i)] == (data[i] & DAC_VALUE_BITS));
    fuzz::check(dac_now() == pal);
    const bool has_grays = size >= size_t(PAL_FILE_WITH_GRAYS);
    for (int i = 0; i < GRAYS; ++i) fuzz::check(*GrayVar(i) == (has_grays ? data[PAL_FILE_BYTES + i] : UNTOUCHED));
    const bool has_display = size >= size_t(PAL_FILE_WITH_DISPLAY);
    fuzz::check(PalDisplay == (has_display && data[PAL_FILE_WITH_GRAYS] == 0 ? 0 : 1));
    fuzz::check_no_file_open(path);

    // Saved and loaded back: the same palette and menu colours.
    const Palette768 saved = pal;
    const auto saved_grays = grays();
    SavePalFile(pal);
    known_state(pal);
    fuzz::check(LoadPalFile(pal));
    fuzz::check(pal == saved && grays() == saved_grays && PalDisplay == 1);
    fuzz::check_no_file_open(path);
    return 0;
}
