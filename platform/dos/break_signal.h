// A terminal's Ctrl+C as the machine's Ctrl-Break.
//
// The signal handler only sets a flag; the host turns the flag into a
// HostEvent::Break at its next event check, so the break reaches int 1Bh at a
// poll point like every other input. A second Ctrl+C while the first is still
// unclaimed (a program that never polls) ends the process the usual way
// (after removing the temporaries of files being written).
#pragma once

namespace pc {

// Installs the SIGINT handler (once; later calls do nothing).
void install_break_signal();

// True once per Ctrl+C received since the last call.
bool take_break_signal();
// Whether a Ctrl+C came that nobody took yet (does not take it).
bool break_signal_pending();

// While one lives, a Ctrl+C interrupts a blocking read (of a terminal or a
// pipe) instead of letting it go on, so a program waiting at a prompt on
// standard input acts on the break at once.
class BreakInterruptsReads {
public:
    BreakInterruptsReads();
    ~BreakInterruptsReads();
    BreakInterruptsReads(const BreakInterruptsReads&) = delete;
    BreakInterruptsReads& operator=(const BreakInterruptsReads&) = delete;

private:
    bool changed_ = false;
};

}  // namespace pc
