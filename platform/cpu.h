// Registers, interrupt vectors and software interrupts of the emulated PC.
//
// Interrupt vectors live in the real vector table at 0000:0000 as far
// pointers, so get/set vector behaves as under DOS and a saved vector can be
// chained. What a vector points at is a host function: register_handler()
// hands out a unique far address in the emulated BIOS segment for a C++
// function, and intr() calls whatever function the vector names. A vector of
// 0000:0000 (or one naming no registered function) does nothing.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/memory.h"

namespace pc {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;  // bit 0: carry

    uint8_t al() const { return uint8_t(ax); }
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
    bool carry() const { return flags & 1; }
    void set_carry(bool c) { flags = uint16_t((flags & ~1u) | (c ? 1u : 0u)); }
};

using Handler = std::function<void(Regs&)>;

// Gives a host function a far address that can be stored in a vector or
// handed to a driver (the mouse event handler). The address stays valid until
// the machine is reset.
FarPtr register_handler(Handler fn);

// Calls the function at a far address registered above; false if none.
bool call_far(FarPtr target, Regs& r);

FarPtr get_vector(uint8_t n);
void set_vector(uint8_t n, FarPtr p);

// Software interrupt n: calls the function the vector names.
void intr(uint8_t n, Regs& r);

// Machine time of one iteration of a counting loop (a 32-bit counter
// incremented and compared, as compiled code of a 33 MHz 486 runs it).
// Programs whose timing is a calibrated busy loop (pulse-width speech) count
// through count_loop(), so their loops take machine time as on the hardware.
constexpr int64_t LOOP_ITERATION_NS = 100;

// A counting loop of n iterations: n * LOOP_ITERATION_NS of machine time
// pass, and interrupts (the timer tick, keys) may land during it.
void count_loop(uint32_t iterations);

}  // namespace pc
