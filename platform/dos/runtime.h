// The run-time layer beside the files: command-line parameters, the window,
// the exit path and the run-time error report, free memory, time of day,
// delay, the pace of a program that draws while it works, the speaker's
// tone and the random generator.
//
// Every program's main is
//     int main(int argc, char** argv) {
//         if (pc::answer_help(argc, argv, USAGE)) return 0;
//         return pc::run_program(argc, argv, [] { ...; return 0; });
//     }
// answer_help() comes first so that `PROGRAM --help` prints the usage
// without starting the machine (no window, no script, no sound output).
// run_program() keeps the parameters, names the window after the
// executable, and turns every way of ending (return, program_exit(), a
// closed window, a run-time error) into the same exit path: a graphics mode
// is replaced by text mode 03h through int 10h, the sound output is mixed to
// the end and its WAV file closed, and the exit code is returned.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// Where the program's data and the user's files are: data_folder(), user_file().
#include "platform/dos/install_tree.h"
// The run-time errors: RunError, IoError, RangeError.
#include "platform/dos/run_error.h"
// The parameters and the window: param_str(), program_name(), ensure_window().
#include "platform/program.h"

namespace pc {

// --- help ---
// Whether a parameter after the program name is "--help" or "-h".
bool help_asked(int argc, char** argv);
// When help_asked(): writes `usage` (lines of text, ASCII or UTF-8) to
// standard output, ending it with a line end, and returns true; otherwise
// returns false and writes nothing. It touches nothing of the machine.
bool answer_help(int argc, char** argv, std::string_view usage);
// The usage text of a program that shows a window, followed by the window's
// own keys (one text, so that every such program lists the same keys).
std::string with_window_keys(std::string_view usage);

// --- mouse ---
// For a program steered by the mouse while it is played: on keeps the
// pointer in the window and moves the machine's mouse by relative motion,
// off lets it go again (Ctrl+F10 switches it by hand). Nothing without a
// window.
void capture_mouse(bool on);

// --- run-time errors ---
// The line the report writes for an error (without the line end), e.g.
//     tavi: I/O error on "PALETTE.SCR": read past end of file
//     pageconv: range check error: 300
std::string run_error_line(const RunError& e);

// --- ending the program ---
// Ends the program with exit code `code` through the exit path.
[[noreturn]] void program_exit(int code);
// Runs a program's main block; returns its exit code.
int run_program(int argc, char** argv, std::function<int()> body);

// --- free memory ---
// Programs keep their data on the C++ heap; what the programs here ask about
// is the DOS budget of conventional memory. The machine starts with
// HEAP_BUDGET_BYTES free (640 KB less what DOS, the drivers and the program
// image would take), and blocks that a program takes through heap_take()
// count against it until heap_give(). Nothing fragments, so the largest
// free block equals the free total.
constexpr int32_t CONVENTIONAL_BYTES = 640 * 1024;
constexpr int32_t RESIDENT_BYTES = 128 * 1024;
constexpr int32_t HEAP_BUDGET_BYTES = CONVENTIONAL_BYTES - RESIDENT_BYTES;
int32_t free_memory_total();
int32_t largest_free_block();
// Takes `bytes` from the budget; false (and nothing taken) if they do not fit.
bool heap_take(int32_t bytes);
void heap_give(int32_t bytes);
// Tests: sets the free budget.
void set_heap_budget(int32_t bytes);

// --- time ---
// Time of day in hundredths of a second since midnight (0 .. 8639999).
int32_t time_of_day_hundredths();
// Lets delay_ms milliseconds of machine time pass (events are delivered).
void delay_ms(uint32_t delay_ms);
// For a program that paces what it draws by the monitor: whether the next
// frame is shown (where the display after a vertical retrace begins) within
// ns nanoseconds of machine time from now; true also when the card's timing
// has no retrace.
bool frame_shown_within_ns(int64_t ns);
// For a program busy computing while it draws its progress: a poll point
// that costs no time, so that the window shows what is drawn so far and
// due events are delivered.
void keep_window_current();

// --- sound ---
// The speaker sounds a square wave of hz through the timer's channel 2
// until no_sound(); below about 18 Hz (and for 0) the channel counts its
// full 65536, above 1193182 Hz it counts 1. What a program's beep or tone
// wants.
void sound(uint32_t hz);
void no_sound();

// --- random ---
// Seeds the generator from the clock (time of day and machine time).
void randomize();
// Seeds it with a given value (tests, reproducible runs).
void set_random_seed(uint32_t seed);
// Uniform 0 .. n - 1; 0 when n is 0.
uint16_t Random(uint16_t n);
// Uniform in [0, 1).
double random_real();

}  // namespace pc
