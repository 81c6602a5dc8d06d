// The web build's host: always the page.
#include <string>

#include "platform/host/host.h"
#include "platform/host/web/host_web.h"

namespace pc {

std::unique_ptr<Host> make_default_host() { return make_web_host(); }

std::string build_notes() {
    return "\nIn the web build there is no CD drive (no disc, no CD music) and no PNG screenshots;\n"
           "files are kept in the browser's storage for this page.\n";
}

}  // namespace pc
