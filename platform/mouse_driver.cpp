// (Placeholder: the device lands with its own change.)
#include "platform/devices.h"

namespace pc {
void mouse_driver_install() {}
}  // namespace pc
