// tavi: the bitmap editor. The program start: the start line, the memory
// check, the command line, the run of the editor and the farewell.
//
// --help and -h answer with the usage text before the machine starts.
// A mode number outside the mode table (a /m value that is not a number
// gives 99) never reaches the editor: the program names the number, writes
// the usage text and ends with EXIT_BAD_MODE, before any mode is set.
#include <string>
#include <vector>

#include "Planor.h"
#include "TaviShell.h"
#include "TaviStart.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int32_t MIN_FREE_BYTES = 200000;
constexpr uint32_t START_PAUSE_MS = 100;
constexpr int EXIT_BAD_MODE = 1;

void WriteLines(const std::vector<std::string>& lines) {
    for (const auto& l : lines) pc::console_write_line(l);
}

int Tavi() {
    pc::console_write_line("Tavi v0.3a - the Bitmap Editor for/in mode X, made with the Planor units");
    pc::delay_ms(START_PAUSE_MS);
    if (pc::free_memory_total() < MIN_FREE_BYTES) {
        pc::console_write_line("Sorry, this Programm need 260 kB free Memory to run.");
        return 0;
    }
    std::vector<std::string> params;
    for (int i = 1; i <= pc::param_count(); ++i) params.push_back(pc::param_str(i));
    const TaviCommand c = ParseTaviCommand(params);
    if (c.usage) {
        WriteLines(UsageLines());
        return 0;
    }
    if (c.mode < 0 || c.mode > x_max_mode()) {
        pc::console_write_line("Video mode " + std::to_string(c.mode) + " is not one of the modes 0 to " +
                               std::to_string(x_max_mode()) + ".");
        WriteLines(UsageLines());
        return EXIT_BAD_MODE;
    }
    RunEditor(Byte(c.mode), c.name);
    pc::console_write_line("This is the end of Tavi  v0.3a .");
    pc::console_write_line();
    pc::console_write_line("Your pictures stay where you saved them; nothing is saved at the end.");
    return 0;
}

}  // namespace

// The usage text for --help and -h, without its leading empty line.
std::string HelpText() {
    std::string text;
    for (const auto& l : UsageLines())
        if (!text.empty() || !l.empty()) text += l + "\n";
    return text;
}

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, pc::with_window_keys(HelpText()))) return 0;
    return pc::run_program(argc, argv, Tavi);
}
