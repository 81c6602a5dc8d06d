// Where a program's files are: its read-only data, and what it writes for
// the user.
//
// An installed program lies in PREFIX/bin/ (the game in PREFIX/games/) and
// its data in PREFIX/share/planor/NAME/, NAME being the executable's file
// name. The prefix is found from the executable's own location
// (/proc/self/exe), never from a path compiled in, so a tree moved
// elsewhere or a package unpacked anywhere finds its data all the same.
//
// A program runs "from an installed tree" when that data folder exists. In
// a build folder it does not (build/bin holds the programs, and their data
// lies in the current folder as it always did).
//
// The data folder lies under the current folder for reading: a relative
// name that is not found in the current folder is opened from the data
// folder (dos_open for reading), and a directory search of a relative mask
// lists the data folder's matches after the current folder's (a name found
// in both is listed once). Nothing is ever created, written, renamed or
// deleted there.
#pragma once
#include <string>

namespace pc {

// The executable's absolute host path; empty when it cannot be read.
std::string executable_path();

// The install tree's prefix: the folder above the executable's folder
// (a host path); empty when the executable's location is unknown.
std::string install_prefix();

// The program's data folder as a DOS name ("/usr/share/planor/blixor97"),
// empty when the program does not run from an installed tree. Found once;
// set_data_folder() replaces it (tests).
std::string data_folder();
void set_data_folder(const std::string& dos_folder);

// The DOS name of a file the program writes for the user (a high-score
// table), named `name` (a bare name):
//  - not installed, with a writable current folder: `name` itself, so it
//    lies in the current folder beside the data, as it always did;
//  - otherwise $XDG_DATA_HOME/planor/NAME ($HOME/.local/share/planor/NAME
//    when XDG_DATA_HOME is unset, empty or not an absolute path), the
//    folders made (mode 0700) when missing.
// Throws IoError naming `name` when there is no such folder (neither
// variable an absolute path, a folder that cannot be made, a path without a
// DOS name).
std::string user_file(const std::string& name);

}  // namespace pc
