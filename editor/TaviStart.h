// TaviStart: the editor's command line and the texts of the program start.
//
//   tavi [/?]   or   tavi [/m xx] [filename]
//
// "/h" or "?" anywhere in the first parameter (case-sensitive) asks for the
// usage text; a first parameter without "/" is the picture name; "/m" takes
// the mode from the second parameter (99 when it is not a number) and the
// name from the third.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Mode number given to a /m value that is not a decimal number.
constexpr int BAD_MODE_NUMBER = 99;

struct TaviCommand {
    bool usage = false;  // show the usage text and end
    int mode = 0;        // may lie outside the mode table; the caller checks
    std::string name;
};

// The command of the parameters after the program name.
TaviCommand ParseTaviCommand(const std::vector<std::string>& params);
// The lines of the usage text, the empty lines included.
std::vector<std::string> UsageLines();
