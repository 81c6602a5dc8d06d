// Keeps what a library writes to the standard error stream off the
// terminal while a call into it runs: the sound system, asked for a device
// on a machine that has none, writes several lines of its own diagnostics
// there, which say nothing to the person running a program.
//
// Only the machine's thread writes our own messages, never inside such a
// call, so nothing of ours is lost.
#pragma once

namespace pc {

class MutedStderr {
public:
    // Sends descriptor 2 to the null device (left as it is if that fails).
    MutedStderr();
    // Puts descriptor 2 back as it was.
    ~MutedStderr();
    MutedStderr(const MutedStderr&) = delete;
    MutedStderr& operator=(const MutedStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace pc
