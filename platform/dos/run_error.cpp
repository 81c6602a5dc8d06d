// The run-time errors' messages: what the report line shows after the
// program's name.
#include "platform/dos/run_error.h"

namespace pc {

RunError::RunError(const std::string& message, int code) : std::runtime_error(message), exit_code(code) {}

IoError::IoError(const std::string& f, const std::string& r, int code)
    : RunError("I/O error on \"" + f + "\": " + r, code), file(f), reason(r) {}

RangeError::RangeError(const std::string& value) : RunError("range check error: " + value, EXIT_RANGE_ERROR) {}

}  // namespace pc
