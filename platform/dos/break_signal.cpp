#include "platform/dos/break_signal.h"

#include <signal.h>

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

// Installs on_sigint; with restart, system calls it interrupts go on.
void set_handler(bool restart) {
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = restart ? SA_RESTART : 0;
    sigaction(SIGINT, &sa, nullptr);
}
}  // namespace

void install_break_signal() {
    if (g_installed) return;
    g_installed = true;
    set_handler(true);
}

// Asked at every poll: a plain load sees the usual answer (none pending)
// without the locked exchange that taking one needs.
bool take_break_signal() {
    if (!g_pending.load(std::memory_order_relaxed)) return false;
    return g_pending.exchange(false);
}

bool break_signal_pending() { return g_pending.load(); }

BreakInterruptsReads::BreakInterruptsReads() {
    if (!g_installed) return;
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    if (now.sa_handler != on_sigint) return;  // the default came back after a second Ctrl+C
    set_handler(false);
    changed_ = true;
}

BreakInterruptsReads::~BreakInterruptsReads() {
    if (changed_) set_handler(true);
}

}  // namespace pc
