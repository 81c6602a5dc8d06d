// (Placeholder: the device lands with its own change.)
#include "platform/devices.h"

namespace pc {
void keyboard_install() {}
}  // namespace pc
