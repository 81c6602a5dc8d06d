// Scan-out of the emulated VGA: the picture the monitor shows, computed from
// the registers alone (never from what a program meant to program).
#pragma once
#include "platform/host/host.h"

namespace pc {

// Renders the current frame into out (its buffers are reused): geometry from
// the CRTC, start address and pel panning as latched at the last vertical
// retrace, colours through the pixel mask and the DAC. Text mode shows the
// character buffer at TEXT_SEG with the ROM's 8x14 font.
void vga_scanout(Frame& out);
// The same into the one frame that only this function writes: in text mode
// only the character rows whose characters, attributes, cursor or blink
// state changed since its last call are rendered again. Each call numbers
// the frame (serial) and says which rows may differ from the one before.
void vga_scanout_again(Frame& out);

// Whether the picture may differ from the one last handed to the host: a
// write to video memory, the DAC or a display register since then, in text
// mode also a changed character buffer or a turned blink phase of the
// cursor or the blinking characters.
bool vga_picture_changed();
// Machine time at which the picture next changes with nothing written: the
// retrace that turns a blink phase in text mode; INT64_MAX when nothing
// blinks (graphics modes, a hidden cursor and no blinking characters).
int64_t vga_picture_turns_ns();
// The frame handed to the host now shows the current state.
void vga_picture_presented();

}  // namespace pc
