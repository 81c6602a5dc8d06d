// Vectors are read and set through DOS (int 21h AH=35h / AH=25h), as any
// program of the machine does. Invariant: SavedBreak is 0000:0000 until the
// first SetBreakHandler.
#include "X_Break.h"

#include "platform/cpu.h"
#include "platform/dos/runtime.h"

namespace {

constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_SET_VECTOR = 0x25;
constexpr uint8_t DOS_GET_VECTOR = 0x35;
constexpr uint8_t BREAK_VECTOR = 0x1B;

// Ends the program through the run-time layer's exit path (text mode back,
// sound files closed), with exit code 0.
void EndProgram() { pc::program_exit(0); }

pc::FarPtr SavedBreak;
BreakProc BreakProcedure = EndProgram;
// Where the guard is installed while it is in the vector, so that a second
// SetBreakHandler before any break does not save the guard itself (after
// which RestoreBreak could never take it out again).
pc::FarPtr GuardAddress;
bool GuardInstalled = false;

void SetVector(pc::FarPtr p) {
    pc::Regs r;
    r.set_ah(DOS_SET_VECTOR);
    r.set_al(BREAK_VECTOR);
    r.ds = p.seg;
    r.dx = p.off;
    pc::intr(DOS_INT, r);
}

// Runs from int 1Bh: restore first, so the guard acts only once.
void Guard(pc::Regs&) {
    RestoreBreak();
    GuardInstalled = false;
    BreakProcedure();
}

}  // namespace

void SetBreakHandler(BreakProc proc) {
    pc::Regs r;
    r.set_ah(DOS_GET_VECTOR);
    r.set_al(BREAK_VECTOR);
    pc::intr(DOS_INT, r);
    const pc::FarPtr current{r.es, r.bx};
    BreakProcedure = proc ? proc : EndProgram;
    if (GuardInstalled && current == GuardAddress) return;  // already guarding
    SavedBreak = current;
    GuardAddress = pc::register_handler(Guard);
    GuardInstalled = true;
    SetVector(GuardAddress);
}

void RestoreBreak() {
    if (SavedBreak.seg != 0 && SavedBreak.off != 0) {
        SetVector(SavedBreak);
        GuardInstalled = false;
    }
}
