// hwshow: prints what the detection unit finds on this machine.
#include <string>

#include "X_Detect.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {
// The texts end in a space because the caller appends the IRQ number directly. Type 0 and values
// above 5 take the default text.
std::string mouse_type_text(uint8_t type) {
    switch (type) {
        case 1: return "Bus Mouse on IRQ ";
        case 2: return "Serial Mouse on IRQ ";
        case 3: return "Inport Mouse on IRQ ";
        case 4: return "PS/2 Mouse on IRQ ";
        case 5: return "HP Mouse on IRQ ";
        default: return "Unknown Mouse on IRQ ";
    }
}

void put_line(const std::string& s) { pc::console_write_line(s); }
}  // namespace

// The detection codes index the name tables directly, so table order must match the codes. The
// mouse variables are read only after DetectMouse has returned true.
int show_hardware() {
    put_line("Hardware detection demo...");
    put_line("");
    put_line("Graphics Card    : " + VideoNames[DetectVideo()]);
    put_line("Processor        : " + CPUNames[DetectCPU()]);
    put_line("Math Co-Processor: " + FPUNames[DetectFPU()]);
    // A missing driver is a normal result: the mouse details are skipped and the return value is
    // still 0.
    if (!DetectMouse()) {
        put_line("Mouse Driver     : not installed");
        return 0;
    }
    // The high byte is printed before the dot and the low byte after it, both in decimal without
    // padding: 0x0803 gives "8.3".
    put_line("Mouse Driver     : installed (Mouse Driver vers " + std::to_string(MouseVersion >> 8) +
             "." + std::to_string(MouseVersion & 0xFF) + ")");
    put_line("                   " + mouse_type_text(MouseType) + std::to_string(MouseIRQ) +
             " with " + std::to_string(MouseButtons) + " buttons.");
    return 0;
}

constexpr const char* USAGE =
    "usage : hwshow\n"
    "Prints the graphics card, processor, maths co-processor and mouse driver\n"
    "that the hardware detection finds.";

int main(int argc, char** argv) {
    // A handled help request returns here, so no detection runs.
    if (pc::answer_help(argc, argv, USAGE)) return 0;
    return pc::run_program(argc, argv, show_hardware);
}
