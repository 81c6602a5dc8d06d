// The SDL2 window host.
//
// Picture: the frame is shown in the 4:3 shape of the monitor the modes were
// made for (320 x 200 fills a 4:3 area), scaled by PLANOR_SCALE (an integer;
// by default the largest of 1..3 that fits the desktop), full screen with
// PLANOR_FULLSCREEN=1 or Alt+Enter. F12 or PrintScreen saves the raw frame.
//
// Input: keys become PC set-1 scan codes (with the E0h flag for the extended
// keys) carrying the CP437 character the user's layout typed; Ctrl+Pause and
// a terminal's Ctrl+C become Break; closing the window is Quit. The mouse
// over the window reports positions in frame pixels; in captured mode
// (Ctrl+F10, or set_mouse_captured()) it reports relative motion.
//
// Clock: real-time paced machine time, see platform/host_sdl_clock.h.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/host/host.h"

namespace pc {

// The window host, or null if SDL cannot start a video subsystem.
std::unique_ptr<Host> make_sdl_host();

// Switches the captured relative mouse mode; false if the current host has
// no window to capture the mouse in.
bool set_mouse_captured(bool on);

// Size of the picture on the monitor for a frame of w x h pixels before
// scaling: 4:3, no side smaller than the frame's.
struct DisplaySize {
    int w = 0;
    int h = 0;
};
DisplaySize display_size_for(int frame_w, int frame_h);

// PC set-1 make code of an SDL scan code; false for keys the PC keyboard
// does not have.
struct PcKey {
    uint8_t scancode = 0;
    bool extended = false;
};
bool sdl_scancode_to_pc(int sdl_scancode, PcKey& key);

// The CP437 character of a text-input event (UTF-8); 0 if none.
uint8_t text_input_to_cp437(const char* utf8);

}  // namespace pc
