// The SDL2 window host.
//
// Picture: the frame is shown in the 4:3 shape of the monitor the modes were
// made for (320 x 200 fills a 4:3 area), scaled sharp or by whole factors
// (PLANOR_SCALE_MODE, see platform/host/window_fit.h). The window fills a
// good part of the desktop, or is PLANOR_SCALE times the 4:3 size, and
// follows the mode's size until the user resizes it. When the renderer would
// draw on the CPU anyway (SDL's software renderer, or GL on a software
// rasteriser) the picture is scaled on the CPU into the window's own surface
// with the same look, and only the window rows a new frame changed are
// redrawn and shown (platform/host/soft_picture.h). Full screen with
// PLANOR_FULLSCREEN=1 or Alt+Enter. F12 or PrintScreen saves the raw frame;
// F11 starts and stops recording the frames shown into an animated GIF
// (platform/host/gif_recorder.h), named like the screenshots.
//
// Script: PLANOR_SCRIPT plays into the window as it plays headless (keys,
// mouse, shots, recordings, quit), in real time; the person at the window
// can type and click along, and takes over when the script has ended.
//
// Display lost: when the X server goes away the run ends at once with one
// line, the sound file closed, and EXIT_NO_DISPLAY; nothing is torn down on
// the dead connection.
//
// Input: keys become PC set-1 scan codes (with the E0h flag for the extended
// keys) carrying the CP437 character the user's layout typed; Ctrl+Pause and
// a terminal's Ctrl+C become Break; closing the window is Quit. The mouse
// over the window reports positions in frame pixels; in captured mode
// (Ctrl+F10, or Host::set_mouse_captured()) it reports relative motion.
//
// Clock: real-time paced machine time, see platform/host_sdl_clock.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/host.h"
#include "platform/host/window_fit.h"

namespace pc {

// The window host, or null (with the reason in *why) if SDL cannot start a
// video subsystem. With visible_only a driver that shows nothing (SDL's
// dummy and offscreen drivers) counts as none.
std::unique_ptr<Host> make_sdl_host(std::string* why = nullptr, bool visible_only = false);

// Samples other than silence the window host has handed to its sound
// device so far; 0 without a window host or a device.
uint64_t sdl_audio_sound_pulled();
// ... and that the machine has queued for it (the mixer's side).
uint64_t sdl_audio_sound_queued();
// Samples waiting in the window host's sound queue now.
size_t sdl_audio_queue_samples();
// Times the window host's sound queue ran dry in the middle of a sound.
uint64_t sdl_audio_dropouts();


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
