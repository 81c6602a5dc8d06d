// X_Break: a Ctrl-Break guard on int 1Bh that runs a procedure of the
// program, so that a program in a graphics mode can restore the screen and
// leave cleanly.
//
// The guard acts once: it puts the saved vector back before it calls the
// procedure. A program that wants it again calls SetBreakHandler again.
#pragma once

using BreakProc = void (*)();

// Saves the int 1Bh vector, installs the guard and makes proc the program's
// procedure (until then a procedure that ends the program with exit code 0).
void SetBreakHandler(BreakProc proc);

// Puts the saved vector back if one was saved (segment and offset not 0).
void RestoreBreak();
