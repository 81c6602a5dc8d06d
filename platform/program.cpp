// The parameters the program was started with and whether its window is open.
#include "platform/program.h"

#include <vector>

#include "platform/host/host.h"

namespace pc {

namespace {
constexpr const char* DEFAULT_NAME = "planor";

std::vector<std::string>& params() {
    static std::vector<std::string> p;
    return p;
}
bool g_window_open = false;
}  // namespace

// --- parameters ---
void set_params(int argc, char** argv) {
    params().assign(argv, argv + argc);
}

int param_count() { return params().empty() ? 0 : int(params().size()) - 1; }

std::string param_str(int i) {
    if (i < 0 || size_t(i) >= params().size()) return {};
    return params()[size_t(i)];
}

std::string program_name() {
    if (params().empty() || params()[0].empty()) return DEFAULT_NAME;
    const std::string& path = params()[0];
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- window ---
void ensure_window() {
    if (g_window_open) return;
    g_window_open = true;
    host().open(program_name());
}

bool window_open() { return g_window_open; }

void forget_window() { g_window_open = false; }

}  // namespace pc
