// The program the machine runs: its command-line parameters, kept by
// run_program() (platform/dos/runtime.h), and the window its picture is
// shown in, titled with its name. Below the BIOS and the keyboard, whose
// mode set and key waits open the window.
#pragma once
#include <string>

namespace pc {

// --- parameters ---
// Kept by run_program(); tests may set them directly.
void set_params(int argc, char** argv);
// Number of parameters after the program name.
int param_count();
// Parameter i (0 = the program's path); empty beyond param_count().
std::string param_str(int i);
// The executable's name without folder (the window title).
std::string program_name();

// --- window ---
// Makes the machine's picture visible: opens the host window titled with the
// program's name the first time (int 10h set mode and the keyboard waits
// call it). Cheap after the first call.
void ensure_window();
// Whether the picture has been made visible (console line input reads the
// machine's keyboard from then on instead of standard input).
bool window_open();
// Tests: forgets that the window was opened.
void forget_window();

}  // namespace pc
