// The run-time layer's fatal errors, thrown where they happen (a file, a
// typed number, a folder for the user's files) and reported by
// run_program() (runtime.h) as one line and an exit code.
#pragma once
#include <stdexcept>
#include <string>

namespace pc {

// A fatal error of the run-time layer: the program stops with one line on
// standard error and a non-zero exit code.
struct RunError : std::runtime_error {
    // message: what went wrong, worded for the user, e.g. "range check error: 300"
    RunError(const std::string& message, int exit_code);
    int exit_code;
};
// A fatal input/output error on a file, e.g. IoError{"PALETTE.SCR", "read past end of file"}.
struct IoError : RunError {
    static constexpr int EXIT_IO_ERROR = 2;
    IoError(const std::string& file, const std::string& reason, int exit_code = EXIT_IO_ERROR);
    std::string file;
    std::string reason;
};
// A value outside its range (a number typed at a prompt that does not fit).
struct RangeError : RunError {
    static constexpr int EXIT_RANGE_ERROR = 3;
    explicit RangeError(const std::string& value);
};
// Any other exception that reaches run_program().
constexpr int EXIT_INTERNAL_ERROR = 4;

}  // namespace pc
