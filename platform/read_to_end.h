// Reading a host file descriptor to its end with a cap, for the machine's
// own small inputs (scripts, CUE sheets, records of made files), so that a
// device without end (/dev/zero) can never fill the memory.
#pragma once
#include <cstddef>
#include <string>

namespace pc {

enum class ReadEnd { whole, too_long, failed };

// Appends what fd gives until its end. too_long as soon as out would pass
// limit bytes (out then holds what came before that read), failed on a read
// error; an interrupted read is tried again.
ReadEnd read_to_end(int fd, std::string& out, size_t limit);

}  // namespace pc
