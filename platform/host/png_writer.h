// Screenshots: a frame as an 8-bit RGB PNG, one image pixel per displayed
// pixel of the mode (a 360x480 mode gives a 360x480 picture).
#pragma once
#include <string>

#include "platform/host/host.h"

namespace pc {

// Writes frame.rgb to path (under a temporary name, renamed when whole);
// false when the frame is empty or the file cannot be written, and then a
// file that was at path stays as it was and no temporary is left behind.
bool write_png(const std::string& path, const Frame& frame);

}  // namespace pc
