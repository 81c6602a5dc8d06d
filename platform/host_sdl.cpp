// The SDL2 window host. (Placeholder until the window lands: no window.)
#include <memory>

#include "platform/host.h"

namespace pc {
std::unique_ptr<Host> make_sdl_host() { return nullptr; }
}  // namespace pc
