// The window host's pure parts: the 4:3 picture size, the key table, the
// text-input character. The idle-CPU measurement is in tests/manual/.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/host_headless.h"
#include "platform/host/host_sdl.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/dos/runtime.h"
#include <SDL.h>

using namespace pc;

// Only one side of the frame grows. A frame wider than 4:3 gains height, so 320x200 becomes 320 *
// 3 / 4 = 240 rows high. A narrower one gains width, so 320x400 becomes 400 * 4 / 3 = 533 columns
// wide, the fraction dropped. 360x270 is 4:3 already and stays as it is.
TEST(HostSdl, PictureSizeIsFourByThreeAndNeverShrinksTheFrame) {
    struct Case {
        int fw, fh, w, h;
    } cases[] = {
        {320, 200, 320, 240}, {320, 240, 320, 240}, {320, 400, 533, 400}, {360, 480, 640, 480},
        {376, 564, 752, 564}, {640, 400, 640, 480}, {720, 400, 720, 540}, {360, 270, 360, 270},
    };
    for (const Case& c : cases) {
        const DisplaySize d = display_size_for(c.fw, c.fh);
        EXPECT_EQ(d.w, c.w) << c.fw << "x" << c.fh;
        EXPECT_EQ(d.h, c.h) << c.fw << "x" << c.fh;
        EXPECT_GE(d.w, c.fw);
        EXPECT_GE(d.h, c.fh);
    }
}

// The extended flag is all that tells some keys apart: the grey Left and keypad 4 both give 0x4B,
// and both Enter keys give 0x1C. SDL scancodes name key positions, not letters, so Y expects 0x15
// whatever layout the user has.
TEST(HostSdl, KeysMapToSet1MakeCodesWithTheExtendedFlag) {
    struct Case {
        SDL_Scancode sdl;
        uint8_t pc;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false}, {SDL_SCANCODE_A, 0x1E, false},     {SDL_SCANCODE_Z, 0x2C, false},
        {SDL_SCANCODE_Y, 0x15, false},      {SDL_SCANCODE_0, 0x0B, false},     {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_SPACE, 0x39, false}, {SDL_SCANCODE_F1, 0x3B, false},
        {SDL_SCANCODE_F10, 0x44, false},    {SDL_SCANCODE_F11, 0x57, false},   {SDL_SCANCODE_LEFT, 0x4B, true},
        {SDL_SCANCODE_KP_4, 0x4B, false},   {SDL_SCANCODE_HOME, 0x47, true},   {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_RCTRL, 0x1D, true},   {SDL_SCANCODE_LCTRL, 0x1D, false}, {SDL_SCANCODE_RALT, 0x38, true},
        {SDL_SCANCODE_LSHIFT, 0x2A, false}, {SDL_SCANCODE_RSHIFT, 0x36, false}, {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
    };
    for (const Case& c : cases) {
        PcKey k;
        // Must be an ASSERT: without a mapping there is nothing in k worth comparing.
        ASSERT_TRUE(sdl_scancode_to_pc(c.sdl, k)) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(k.scancode, c.pc) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(k.extended, c.extended) << SDL_GetScancodeName(c.sdl);
    }
    PcKey k;
    // F13 is a real SDL key without a PC code here. The values -1 and SDL_NUM_SCANCODES lie just
    // outside SDL's range on either side and must be refused too.
    EXPECT_FALSE(sdl_scancode_to_pc(SDL_SCANCODE_F13, k));
    EXPECT_FALSE(sdl_scancode_to_pc(SDL_SCANCODE_UNKNOWN, k));
    EXPECT_FALSE(sdl_scancode_to_pc(-1, k));
    EXPECT_FALSE(sdl_scancode_to_pc(SDL_NUM_SCANCODES, k));
}

// A result of 0 means no character. It covers a character that CP437 lacks (the euro sign), empty
// text and a null pointer, so callers need no check of their own.
TEST(HostSdl, TextInputGivesTheLayoutsCp437Character) {
    EXPECT_EQ(text_input_to_cp437("a"), 'a');
    EXPECT_EQ(text_input_to_cp437("ä"), 0x84);
    EXPECT_EQ(text_input_to_cp437("ß"), 0xE1);
    EXPECT_EQ(text_input_to_cp437("é"), 0x82);
    EXPECT_EQ(text_input_to_cp437("€"), 0);
    EXPECT_EQ(text_input_to_cp437(""), 0);
    EXPECT_EQ(text_input_to_cp437(nullptr), 0);
}
