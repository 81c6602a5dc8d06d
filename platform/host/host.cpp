// The current host: made on first use by make_default_host(), which the
// build provides (native_host_choice.cpp natively, web/ for the browser).
#include "platform/host/host.h"

namespace pc {

namespace {
std::unique_ptr<Host>& current() {
    static std::unique_ptr<Host> h;
    return h;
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
