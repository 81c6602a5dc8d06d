// (Placeholder: the device lands with its own change.)
#include "platform/devices.h"

namespace pc {
void timer_install() {}
}  // namespace pc
