// A DOS name is CP437 bytes; the host file system's names are UTF-8. The
// two encodings of one name, for the names (dos_names.h) and for the
// folders the install tree finds (install_tree.h).
#pragma once
#include <string>

namespace pc {

// CP437 bytes to UTF-8, and back (false when a character has no CP437 form
// or the text is not valid UTF-8).
std::string dos_name_to_host(const std::string& cp437);
bool host_name_to_dos(const std::string& utf8, std::string& cp437);

}  // namespace pc
