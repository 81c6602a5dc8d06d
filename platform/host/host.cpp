// Chooses the host from PLANOR_HOST: "sdl" (the default when a display is
// available) or "headless" (the default otherwise).
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"
#include "platform/host/host_headless.h"

namespace pc {

std::unique_ptr<Host> make_sdl_host();  // host_sdl.cpp; null if no window can be made

namespace {
std::unique_ptr<Host>& current() {
    static std::unique_ptr<Host> h;
    return h;
}

bool display_available() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

std::unique_ptr<Host> make_default_host() {
    const char* want = std::getenv("PLANOR_HOST");
    const bool sdl = want ? std::strcmp(want, "sdl") == 0 : display_available();
    if (sdl) {
        if (auto h = make_sdl_host()) return h;
    }
    return make_headless_host();
}
}  // namespace

Host* g_host = nullptr;

Host& make_host() {
    if (!current()) current() = make_default_host();
    g_host = current().get();
    return *g_host;
}

void set_host(std::unique_ptr<Host> h) {
    current() = std::move(h);
    g_host = current().get();
}

}  // namespace pc
