// (Placeholder: the device lands with its own change.)
#include "platform/devices.h"

namespace pc {
void bios_video_install() {}
}  // namespace pc
