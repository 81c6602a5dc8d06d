// The video BIOS of the emulated PC: int 10h (set mode 13h, 12h and 03h,
// write pixel, get mode, font pointers, display combination, EGA
// information; the text services are in bios_text.cpp),
// int 11h (equipment word), the video fields of the BIOS data area and the
// font tables in ROM at FONT_ROM_SEG.
//
// Invariants:
// - A mode set leaves the card exactly as the register tables below say,
//   with CRTC 11h bit 7 (write protect of 00h-07h) set, the attribute
//   flip-flop at index with the palette enabled, pixel mask FFh, and the
//   BIOS data area describing the mode. Mode X is built on top of the mode
//   13h table: x_set_mode calls the BIOS and reprograms a few registers.
// - The BIOS programs the register file directly, the way ROM code would,
//   but its writes are not part of the program's port-write log.
// - In text mode the characters and attributes live in real memory at
//   TEXT_SEG:0000 (32 KB), not in the planes: the A000h window is the only
//   video memory the CPU side of this machine maps into the planes, and the
//   text scan-out reads the character buffer and the ROM font directly.
// - The ROM font tables are filled at reset from bios_font_8x8() and
//   bios_font_8x14() (the generated glyph tables); a null table leaves
//   blank glyphs.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bios/bios_fonts.h"
#include "platform/bios/bios_video.h"
#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/memory.h"
#include "platform/program.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_timing.h"

namespace pc {

namespace {

// int 10h functions (AH) and subfunctions.
constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint8_t INT_EQUIPMENT = 0x11;
constexpr uint8_t FN_SET_MODE = 0x00;
constexpr uint8_t FN_WRITE_PIXEL = 0x0C;
constexpr uint8_t FN_GET_MODE = 0x0F;
constexpr uint8_t FN_CHAR_GENERATOR = 0x11;
constexpr uint8_t FN_ALT_SELECT = 0x12;
constexpr uint8_t FN_DISPLAY_COMBINATION = 0x1A;
constexpr uint8_t SUB_FONT_INFO = 0x30;       // AL of AH=11h
constexpr uint8_t SUB_EGA_INFO = 0x10;        // BL of AH=12h
constexpr uint8_t SUB_READ_COMBINATION = 0x00;  // AL of AH=1Ah
constexpr uint8_t FONT_INFO_8X14 = 0x02;      // BH of AX=1130h
constexpr uint8_t FONT_INFO_8X8 = 0x03;
constexpr uint8_t MODE_NO_CLEAR = 0x80;       // AL bit 7 of set mode: keep memory

// Display combination and EGA information answers of a VGA with colour monitor.
constexpr uint8_t DISPLAY_COMBINATION_OK = 0x1A;
constexpr uint8_t DISPLAY_VGA_COLOR = 0x08;
constexpr uint8_t EGA_INFO_COLOR = 0x00;
constexpr uint8_t EGA_INFO_256K = 0x03;
constexpr uint16_t EGA_SWITCHES = 0x0009;  // feature bits 0, switches 1001b

// Equipment word bits.
constexpr uint16_t EQUIP_DISKETTE = 0x0001;
constexpr uint16_t EQUIP_COPROCESSOR = 0x0002;
constexpr uint16_t EQUIP_VIDEO_80X25_COLOR = 0x0020;  // bits 4-5 = 10b

// More BIOS data area fields the mode set keeps.
constexpr uint16_t BDA_PAGE_BYTES = 0x004C;
constexpr uint16_t BDA_PAGE_START = 0x004E;
constexpr uint16_t BDA_CURSOR_POS = 0x0050;  // 8 words, one per page
constexpr uint16_t BDA_CURSOR_PAGES = 8;
constexpr uint16_t BDA_CURSOR_TYPE = 0x0060;
constexpr uint16_t BDA_ACTIVE_PAGE = 0x0062;

constexpr uint16_t GRAPHICS_WINDOW_BYTES_13H = 64000;
constexpr int MODE_13H_WIDTH = 320;
constexpr int MODE_13H_HEIGHT = 200;
constexpr uint16_t TEXT_BUFFER_BYTES = 0x8000;
constexpr uint16_t TEXT_BLANK = 0x0720;  // space, light grey on black
constexpr uint16_t TEXT_PAGE_BYTES_03H = 0x1000;
constexpr uint16_t PLANE_PAGE_BYTES_12H = 80 * 480;
constexpr int MODE_12H_WIDTH = 640;
constexpr int MODE_12H_HEIGHT = 480;
constexpr int MODE_12H_BYTES_PER_LINE = MODE_12H_WIDTH / 8;
constexpr uint8_t PIXEL_XOR = 0x80;  // write pixel, 16 colours: AL bit 7 xors
constexpr int PLANE_COUNT = 4;
constexpr uint8_t LEFTMOST_BIT = 0x80;

constexpr uint8_t ATTR_ENABLE_DISPLAY = ATTR_PAS;

// The register set of one BIOS mode.
struct ModeRegs {
    uint8_t mode;
    uint8_t misc;
    std::array<uint8_t, 5> seq;
    std::array<uint8_t, 25> crtc;
    std::array<uint8_t, 9> gc;
    std::array<uint8_t, 21> attr;
    uint16_t columns;
    uint8_t rows;
    uint8_t char_height;
    uint16_t page_bytes;
};

// 320x200, 256 colours, chain-4, doubleword scan-out, each line shown twice.
constexpr ModeRegs MODE_13H = {
    BIOS_MODE_13H,
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
     0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
    40,
    25,
    8,
    GRAPHICS_WINDOW_BYTES_13H,
};

// 640x480, 16 colours, planar, one bit per plane and pixel.
constexpr ModeRegs MODE_12H = {
    BIOS_MODE_12H,
    0xE3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
     0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
    80,
    30,
    16,
    PLANE_PAGE_BYTES_12H,
};

// 80x25 text, 9x16 cells, 720x400, odd/even with the buffer at B800h.
constexpr ModeRegs MODE_03H = {
    BIOS_MODE_03H,
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
     0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    80,
    25,
    16,
    TEXT_PAGE_BYTES_03H,
};

// The 64 colours of the text palette: index bits 0-2 are blue, green and
// red at two thirds, bits 3-5 the same at one third of full intensity.
constexpr uint8_t DAC_TWO_THIRDS = 0x2A;
constexpr uint8_t DAC_ONE_THIRD = 0x15;
constexpr uint8_t DAC_FULL = 0x3F;
constexpr int TEXT_DAC_ENTRIES = 64;

std::array<uint8_t, 3> text_colour(int i) {
    auto channel = [i](int bit) {
        return uint8_t(((i >> bit) & 1 ? DAC_TWO_THIRDS : 0) + ((i >> (bit + 3)) & 1 ? DAC_ONE_THIRD : 0));
    };
    return {channel(2), channel(1), channel(0)};
}

void set_dac(std::array<uint8_t, 768>& dac, int i, std::array<uint8_t, 3> c) {
    std::copy(c.begin(), c.end(), dac.begin() + 3 * i);
}

// Mode 13h colours: 0-15 the sixteen text colours, 16-31 a grey ramp,
// 32-247 nine hue wheels of 24 colours (three brightnesses, each at three
// saturations), 248-255 black.
std::array<uint8_t, 768> default_dac_13h() {
    std::array<uint8_t, 768> dac{};
    constexpr int TEXT_COLOURS = 16, GREY_FIRST = 16, GREY_STEPS = 16, WHEEL_FIRST = 32;
    constexpr int WHEEL_STEPS = 4, WHEEL_SEGMENTS = 6;
    for (int i = 0; i < TEXT_COLOURS; ++i) set_dac(dac, i, text_colour(MODE_03H.attr[i]));
    for (int i = 0; i < GREY_STEPS; ++i) {
        const uint8_t v = uint8_t((i * DAC_FULL + (GREY_STEPS - 1) / 2) / (GREY_STEPS - 1));
        set_dac(dac, GREY_FIRST + i, {v, v, v});
    }
    constexpr std::array<int, 3> BRIGHTNESS = {63, 28, 16};
    constexpr std::array<int, 3> SATURATION_LOW_PERCENT = {0, 50, 71};
    int entry = WHEEL_FIRST;
    for (int hi : BRIGHTNESS) {
        for (int sat : SATURATION_LOW_PERCENT) {
            const int lo = (hi * sat + 50) / 100;
            auto step = [&](int k) { return uint8_t(lo + ((hi - lo) * k + WHEEL_STEPS / 2) / WHEEL_STEPS); };
            const uint8_t L = uint8_t(lo), H = uint8_t(hi);
            for (int seg = 0; seg < WHEEL_SEGMENTS; ++seg) {
                for (int k = 0; k < WHEEL_STEPS; ++k) {
                    const uint8_t up = step(k), down = step(WHEEL_STEPS - k);
                    std::array<uint8_t, 3> c;
                    switch (seg) {
                        case 0: c = {up, L, H}; break;    // blue to magenta
                        case 1: c = {H, L, down}; break;  // magenta to red
                        case 2: c = {H, up, L}; break;    // red to yellow
                        case 3: c = {down, H, L}; break;  // yellow to green
                        case 4: c = {L, H, up}; break;    // green to cyan
                        default: c = {L, down, H}; break; // cyan to blue
                    }
                    set_dac(dac, entry++, c);
                }
            }
        }
    }
    return dac;
}

std::array<uint8_t, 768> default_dac_03h() {
    std::array<uint8_t, 768> dac{};
    for (int i = 0; i < TEXT_DAC_ENTRIES; ++i) set_dac(dac, i, text_colour(i));
    return dac;
}

void load_registers(const ModeRegs& m) {
    vga_sync();  // retraces up to now were shown with the old registers
    VgaState& v = vga();
    v.misc = m.misc;
    std::fill(v.sc.begin(), v.sc.end(), uint8_t(0));
    std::copy(m.seq.begin(), m.seq.end(), v.sc.begin());
    v.crtc = m.crtc;  // 11h last in effect: its protect bit is set
    v.gc = m.gc;
    v.attr = m.attr;
    v.sc_index = SC_MAP_MASK;
    v.gc_index = GC_BIT_MASK;
    v.crtc_index = CRTC_V_RETRACE_END;
    v.attr_flipflop_data = false;
    v.attr_index = ATTR_ENABLE_DISPLAY;
    v.dac_mask = 0xFF;
    v.dac = m.mode == BIOS_MODE_13H ? default_dac_13h() : default_dac_03h();
    v.dac_write_index = v.dac_read_index = 0;
    v.dac_write_phase = v.dac_read_phase = 0;
    vga_update_derived();
    vga_timing_changed();
}

void write_bios_data(const ModeRegs& m) {
    poke8(BDA_SEG, BDA_VIDEO_MODE, m.mode);
    poke16(BDA_SEG, BDA_COLUMNS, m.columns);
    poke16(BDA_SEG, BDA_PAGE_BYTES, m.page_bytes);
    poke16(BDA_SEG, BDA_PAGE_START, 0);
    for (uint16_t p = 0; p < BDA_CURSOR_PAGES; ++p) poke16(BDA_SEG, uint16_t(BDA_CURSOR_POS + 2 * p), 0);
    poke16(BDA_SEG, BDA_CURSOR_TYPE, uint16_t((m.crtc[CRTC_CURSOR_START] << 8) | m.crtc[CRTC_CURSOR_END]));
    poke8(BDA_SEG, BDA_ACTIVE_PAGE, 0);
    poke16(BDA_SEG, BDA_CRTC_PORT, CRTC_INDEX);
    poke8(BDA_SEG, BDA_ROWS_MINUS_1, uint8_t(m.rows - 1));
    poke16(BDA_SEG, BDA_CHAR_HEIGHT, m.char_height);
}

void clear_memory(const ModeRegs& m) {
    if (m.mode == BIOS_MODE_12H) {
        vga_fill(0, 0, VGA_PLANE_BYTES);  // map mask 0Fh: all four planes
    } else if (m.mode == BIOS_MODE_13H) {
        // Zeros through the chained A000h window, as ROM code storing to
        // A000:0000-FFFF does: only every fourth plane offset is reached.
        for (uint32_t off = 0; off < VGA_PLANE_BYTES; ++off) vga_write(uint16_t(off), 0);
    } else {
        for (uint16_t off = 0; off < TEXT_BUFFER_BYTES; off += 2) poke16(TEXT_SEG, off, TEXT_BLANK);
    }
}

// AH=00h: AL = mode (bit 7: keep video memory). Modes other than 13h, 12h
// and 03h are not built into this BIOS and leave the card as it is.
void set_mode(Regs& r) {
    const uint8_t mode = r.al() & uint8_t(~MODE_NO_CLEAR);
    const ModeRegs* m = nullptr;
    for (const ModeRegs* known : {&MODE_13H, &MODE_12H, &MODE_03H})
        if (known->mode == mode) m = known;
    if (!m) return;
    load_registers(*m);
    write_bios_data(*m);
    if (!(r.al() & MODE_NO_CLEAR)) clear_memory(*m);
}

// Mode 12h pixel: one bit in each plane, set or cleared per colour bit (or
// flipped with AL bit 7). ROM code leaves the graphics controller as it
// found it, so the bits are changed in the planes directly.
void write_pixel_12h(Regs& r) {
    if (r.cx >= MODE_12H_WIDTH || r.dx >= MODE_12H_HEIGHT) return;
    uint32_t& word = vga().mem[r.dx * MODE_12H_BYTES_PER_LINE + r.cx / 8];
    const uint8_t bit = uint8_t(LEFTMOST_BIT >> (r.cx % 8));
    for (int p = 0; p < PLANE_COUNT; ++p) {
        const uint32_t mask = uint32_t(bit) << (8 * p);
        const bool on = (r.al() >> p) & 1;
        if (r.al() & PIXEL_XOR) {
            if (on) word ^= mask;
        } else {
            word = on ? (word | mask) : (word & ~mask);
        }
    }
}

// AH=0Ch: AL = colour, CX = x, DX = y. Drawn in modes 13h and 12h; text
// modes have no pixels.
void write_pixel(Regs& r) {
    const uint8_t mode = peek8(BDA_SEG, BDA_VIDEO_MODE);
    if (mode == BIOS_MODE_12H) write_pixel_12h(r);
    if (mode != BIOS_MODE_13H) return;
    if (r.cx >= MODE_13H_WIDTH || r.dx >= MODE_13H_HEIGHT) return;
    vga_write(uint16_t(r.dx * MODE_13H_WIDTH + r.cx), r.al());
}

// AH=0Fh: AL = mode, AH = columns, BH = active page.
void get_mode(Regs& r) {
    r.set_al(peek8(BDA_SEG, BDA_VIDEO_MODE));
    r.set_ah(peek8(BDA_SEG, BDA_COLUMNS));
    r.set_bh(peek8(BDA_SEG, BDA_ACTIVE_PAGE));
}

// AX=1130h: ES:BP = font table of BH, CX = bytes per character, DL = rows - 1.
void font_info(Regs& r) {
    if (r.bh() == FONT_INFO_8X8) {
        r.es = FONT_ROM_SEG;
        r.bp = FONT_8X8_OFF;
        r.cx = FONT_8X8_ROWS;
    } else if (r.bh() == FONT_INFO_8X14) {
        r.es = FONT_ROM_SEG;
        r.bp = FONT_8X14_OFF;
        r.cx = FONT_8X14_ROWS;
    } else {
        return;
    }
    r.set_dl(peek8(BDA_SEG, BDA_ROWS_MINUS_1));
}

void int10(Regs& r) {
    switch (r.ah()) {
        case FN_SET_MODE:
            set_mode(r);
            // A program's first graphics mode makes the picture visible.
            if ((r.al() & uint8_t(~MODE_NO_CLEAR)) != MODE_03H.mode) ensure_window();
            break;
        case FN_WRITE_PIXEL: write_pixel(r); break;
        case FN_GET_MODE: get_mode(r); break;
        case FN_CHAR_GENERATOR:
            if (r.al() == SUB_FONT_INFO) font_info(r);
            break;
        case FN_ALT_SELECT:
            if (r.bl() == SUB_EGA_INFO) {
                r.set_bh(EGA_INFO_COLOR);
                r.set_bl(EGA_INFO_256K);
                r.cx = EGA_SWITCHES;
            }
            break;
        case FN_DISPLAY_COMBINATION:
            if (r.al() == SUB_READ_COMBINATION) {
                r.set_al(DISPLAY_COMBINATION_OK);
                r.set_bl(DISPLAY_VGA_COLOR);
                r.set_bh(0);
            }
            break;
        default: bios_text_service(r); break;
    }
}

void copy_font(uint16_t off, const uint8_t* glyphs, size_t bytes) {
    uint8_t* rom = real_memory() + linear(FONT_ROM_SEG, off);
    if (glyphs) std::memcpy(rom, glyphs, bytes);
    else std::memset(rom, 0, bytes);
}

}  // namespace

void bios_video_install() {
    copy_font(FONT_8X8_OFF, bios_font_8x8(), size_t(FONT_8X8_CHARS) * FONT_8X8_ROWS);
    copy_font(FONT_8X14_OFF, bios_font_8x14(), size_t(FONT_8X14_CHARS) * FONT_8X14_ROWS);
    poke16(BDA_SEG, BDA_EQUIPMENT, EQUIP_DISKETTE | EQUIP_COPROCESSOR | EQUIP_VIDEO_80X25_COLOR);
    set_vector(INT_VIDEO, register_handler(int10));
    set_vector(INT_EQUIPMENT, register_handler([](Regs& r) { r.ax = peek16(BDA_SEG, BDA_EQUIPMENT); }));
    vga_timing_install();
    // Power-on: the BIOS leaves the machine in 80x25 text.
    Regs r;
    r.ax = BIOS_MODE_03H;
    set_mode(r);
}

}  // namespace pc
