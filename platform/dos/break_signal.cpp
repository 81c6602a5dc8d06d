#include "platform/dos/break_signal.h"

#include <atomic>
#include <csignal>

#include "platform/dos/pending_files.h"

namespace pc {

namespace {
// Written by the signal handler, read by the machine's thread.
std::atomic<bool> g_pending{false};
bool g_installed = false;

extern "C" void on_sigint(int sig) {
    if (g_pending.exchange(true)) {
        // Nobody took the first one: let the default action end the process,
        // without the temporaries of files being written.
        remove_pending_files();
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}
}  // namespace

void install_break_signal() {
    if (g_installed) return;
    g_installed = true;
    std::signal(SIGINT, on_sigint);
}

bool take_break_signal() { return g_pending.exchange(false); }

}  // namespace pc
