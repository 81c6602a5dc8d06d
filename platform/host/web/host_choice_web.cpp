// The web build's host: the page; outside a browser (the node build that
// measures the machine's speed, see cmake/web.cmake) the headless host.
#include <emscripten.h>

#include <string>

#include "platform/host/host.h"
#include "platform/host/host_headless.h"
#include "platform/host/web/host_web.h"

EM_JS(int, web_in_browser, (), { return typeof document === 'object' ? 1 : 0; });

namespace pc {

std::unique_ptr<Host> make_default_host() { return web_in_browser() ? make_web_host() : make_headless_host(); }

std::string build_notes() {
    return "\nIn the web build there is no CD drive (no disc, no CD music) and no PNG screenshots;\n"
           "files are kept in the browser's storage for this page.\n";
}

}  // namespace pc
