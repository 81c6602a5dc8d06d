// Hardware detection through the BIOS, DOS and the mouse driver.
//
// The processor and co-processor probes ask the host processor itself. The
// host is far newer than any processor in the name tables, so each probe
// reports the highest code whose behaviour the host shows.
#include "X_Detect.h"

#include <limits>

#include "platform/pc.h"

namespace X_Detect {

namespace {
constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint8_t INT_EQUIPMENT = 0x11;
constexpr uint8_t INT_DOS = 0x21;
constexpr uint8_t INT_MOUSE = 0x33;

constexpr uint16_t VIDEO_DISPLAY_COMBINATION = 0x1A00;
constexpr uint8_t DISPLAY_COMBINATION_OK = 0x1A;
constexpr uint16_t VIDEO_ALT_SELECT = 0x1200;
constexpr uint16_t EGA_INFO = 0x0010;
constexpr uint16_t DOS_GET_VECTOR = 0x3500;
constexpr uint16_t MOUSE_RESET = 0x0000;
constexpr uint16_t MOUSE_INFO = 0x0024;

constexpr uint8_t LAST_DISPLAY_CODE = 0x0C;
constexpr uint8_t CODE_NONE = 0;
constexpr uint8_t CODE_MDA = 1;
constexpr uint8_t CODE_CGA = 2;
constexpr uint8_t CODE_EGA_MONO = 3;
constexpr uint8_t CODE_EGA_COLOR = 4;

// BIOS display code 00h-0Ch to display code.
constexpr std::array<uint8_t, 13> DISPLAY_COMBINATION = {0, 1, 2, 2, 4, 3, 2, 5, 6, 2, 8, 7, 8};

constexpr uint16_t EQUIPMENT_VIDEO_SHIFT = 4;
constexpr uint16_t EQUIPMENT_VIDEO_BITS = 3;
constexpr uint16_t EQUIPMENT_VIDEO_MONO = 3;

constexpr uint8_t CPU_80286 = 6;
constexpr uint8_t CPU_HIGHEST = 8;
constexpr uint8_t FPU_NONE = 0;
constexpr uint8_t FPU_80287 = 2;
constexpr uint8_t FPU_80387 = 3;
}  // namespace

uint8_t DetectVideo() {
    pc::Regs r;
    r.ax = VIDEO_DISPLAY_COMBINATION;
    pc::intr(INT_VIDEO, r);
    if (r.al() == DISPLAY_COMBINATION_OK)
        return r.bl() > LAST_DISPLAY_CODE ? CODE_CGA : DISPLAY_COMBINATION[r.bl()];

    r = pc::Regs{};
    r.ax = VIDEO_ALT_SELECT;
    r.bx = EGA_INFO;
    pc::intr(INT_VIDEO, r);
    if (r.bx == EGA_INFO) {
        pc::Regs e;
        pc::intr(INT_EQUIPMENT, e);
        const uint16_t video = (e.ax >> EQUIPMENT_VIDEO_SHIFT) & EQUIPMENT_VIDEO_BITS;
        if (video == 0) return CODE_NONE;
        return video == EQUIPMENT_VIDEO_MONO ? CODE_MDA : CODE_CGA;
    }
    return r.bh() == 0 ? CODE_EGA_COLOR : CODE_EGA_MONO;
}

bool DetectMouse() {
    pc::Regs r;
    r.ax = uint16_t(DOS_GET_VECTOR | INT_MOUSE);
    pc::intr(INT_DOS, r);
    if (r.es == 0 && r.bx == 0) return false;

    r = pc::Regs{};
    r.ax = MOUSE_RESET;
    pc::intr(INT_MOUSE, r);
    if (r.ax == 0) return false;
    MouseButtons = r.bx;

    r = pc::Regs{};
    r.ax = MOUSE_INFO;
    pc::intr(INT_MOUSE, r);
    MouseVersion = r.bx;
    MouseType = r.ch();
    MouseIRQ = r.cl();
    return true;
}

#if defined(__x86_64__)
namespace {
// Loads a value into the flags register and reads it back, as the 8086 and
// 80286 tests do: bits 12-15 stick at 1 on the 8086 family, bits 12-14 at 0
// on the 80286 in real mode.
uint64_t flags_after_loading(uint64_t value) {
    uint64_t saved, result;
    asm volatile(
        "pushfq\n\tpopq %0\n\t"
        "pushq %2\n\tpopfq\n\t"
        "pushfq\n\tpopq %1\n\t"
        "pushq %0\n\tpopfq"
        : "=&r"(saved), "=&r"(result)
        : "r"(value)
        : "cc", "memory");
    return result;
}
}  // namespace
#endif

uint8_t DetectCPU() {
#if defined(__x86_64__)
    constexpr uint64_t FLAGS_HIGH_NIBBLE = 0xF000;
    constexpr uint64_t FLAGS_286_PROBE = 0x7000;
    // Neither probe value sets the trap or direction flag, and the saved
    // flags are put back at once, so the probes leave the program as it was.
    if ((flags_after_loading(0) & FLAGS_HIGH_NIBBLE) == FLAGS_HIGH_NIBBLE) return CPU_HIGHEST;
    if ((flags_after_loading(FLAGS_286_PROBE) & FLAGS_286_PROBE) == 0) return CPU_80286;
#endif
    // An 80386 or later. Telling the 80486 by its stale prefetch queue does
    // not work on a host that notices writes to code it has fetched, so the
    // highest code stands.
    return CPU_HIGHEST;
}

uint8_t DetectFPU() {
    if (!std::numeric_limits<double>::has_infinity) return FPU_NONE;
    // The 80287 treats +infinity and -infinity as equal (projective
    // closure); later co-processors tell them apart.
    volatile double plus_infinity = std::numeric_limits<double>::infinity();
    volatile double minus_infinity = -plus_infinity;
    return plus_infinity == minus_infinity ? FPU_80287 : FPU_80387;
}

}  // namespace X_Detect
