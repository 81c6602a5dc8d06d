// The native build's host choice, from PLANOR_HOST: "sdl" (the default
// when a display is available) or "headless" (the default otherwise). When
// no window can be made the run goes on headless and says so; asked for
// "sdl", it ends.
// It stands above the back-ends it chooses between; host.cpp, which the
// whole machine includes, only calls it.
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_headless.h"
#include "platform/host/host_sdl.h"
#include "platform/host/settings.h"

namespace pc {

namespace {
bool display_named() {
    return !text_setting("DISPLAY").empty() || !text_setting("WAYLAND_DISPLAY").empty();
}

enum HostChoice { HOST_SDL, HOST_HEADLESS, HOST_AUTO };

}  // namespace

std::unique_ptr<Host> make_default_host() {
    const int want = choice_setting("PLANOR_HOST", {"sdl", "headless"}, HOST_AUTO);
    if (want == HOST_HEADLESS || (want == HOST_AUTO && !display_named())) return make_headless_host();
    std::string why;
    if (auto h = make_sdl_host(&why, true)) return h;
    if (want == HOST_SDL) {
        host_say("PLANOR_HOST=sdl, but no window can be opened: " + why);
        std::exit(EXIT_NO_DISPLAY);
    }
    const bool scripted = !text_setting("PLANOR_SCRIPT").empty();
    host_say("no window can be opened (" + why + "): running headless" +
             (scripted ? "" : "; give input with PLANOR_SCRIPT=FILE"));
    return make_headless_host(HeadlessHint::Given);
}

std::string build_notes() { return {}; }

}  // namespace pc
