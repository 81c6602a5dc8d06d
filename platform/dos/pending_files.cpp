// The paths live in fixed buffers and each slot's in_use flag is set only
// after its path is complete, so a signal handler never reads a half-written
// path; nothing here allocates after the first call.
#include "platform/dos/pending_files.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

constexpr int SLOTS = 256;          // one for every DOS handle number
constexpr size_t PATH_BYTES = 4096;  // the host's longest path, with its NUL

struct Slot {
    std::atomic<bool> in_use{false};
    char path[PATH_BYTES];
};

Slot g_slots[SLOTS];
bool g_installed = false;

// The signals that end a process by default and that a user or a session
// manager sends to stop a program.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

extern "C" void on_ending_signal(int sig) {
    remove_pending_files();
    // SA_RESETHAND restored the default action: the process ends as the
    // signal meant, with the usual status.
    std::raise(sig);
}

extern "C" void on_exit_remove() { remove_pending_files(); }

// Installs the handler for sig unless the signal is ignored or handled.
void take_over_default(int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(sig, &sa, nullptr);
}

void install_once() {
    if (g_installed) return;
    g_installed = true;
    for (int sig : ENDING_SIGNALS) take_over_default(sig);
    // A file that passes the size limit makes the write fail (and the file
    // be dropped) instead of ending the process with a core dump.
    struct sigaction old {};
    if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
    std::atexit(on_exit_remove);
}

}  // namespace

int pending_add(const std::string& temp_path) {
    install_once();
    if (temp_path.size() >= PATH_BYTES) return -1;
    for (int i = 0; i < SLOTS; ++i) {
        Slot& s = g_slots[i];
        if (s.in_use.load(std::memory_order_acquire)) continue;
        std::memcpy(s.path, temp_path.c_str(), temp_path.size() + 1);
        s.in_use.store(true, std::memory_order_release);
        return i;
    }
    return -1;
}

void pending_forget(int slot) {
    if (slot >= 0 && slot < SLOTS) g_slots[slot].in_use.store(false, std::memory_order_release);
}

void remove_pending_files() {
    for (Slot& s : g_slots)
        if (s.in_use.exchange(false, std::memory_order_acq_rel)) ::unlink(s.path);
}

}  // namespace pc
