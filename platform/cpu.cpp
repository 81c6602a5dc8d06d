// Host functions behind far addresses. Registered functions get addresses
// F000:1000, F000:1004, ... in the emulated BIOS segment, so they never
// collide with the null vector and look like ordinary ROM entry points.
#include "platform/cpu.h"

#include <vector>

#include "platform/machine.h"

namespace pc {

namespace {
constexpr uint16_t HANDLER_SEG = 0xF000;
constexpr uint16_t HANDLER_BASE_OFF = 0x1000;
constexpr uint16_t HANDLER_STRIDE = 4;

std::vector<Handler>& handlers() {
    static std::vector<Handler> list;
    return list;
}
}  // namespace

FarPtr register_handler(Handler fn) {
    auto& list = handlers();
    list.push_back(std::move(fn));
    return FarPtr{HANDLER_SEG, uint16_t(HANDLER_BASE_OFF + HANDLER_STRIDE * (list.size() - 1))};
}

bool call_far(FarPtr target, Regs& r) {
    if (target.seg != HANDLER_SEG || target.off < HANDLER_BASE_OFF) return false;
    const unsigned delta = target.off - HANDLER_BASE_OFF;
    if (delta % HANDLER_STRIDE) return false;
    auto& list = handlers();
    const size_t i = delta / HANDLER_STRIDE;
    if (i >= list.size() || !list[i]) return false;
    Handler fn = list[i];  // a copy: the handler may register others
    fn(r);
    return true;
}

FarPtr get_vector(uint8_t n) { return FarPtr{peek16(0, uint16_t(n * 4 + 2)), peek16(0, uint16_t(n * 4))}; }

void set_vector(uint8_t n, FarPtr p) {
    poke16(0, uint16_t(n * 4), p.off);
    poke16(0, uint16_t(n * 4 + 2), p.seg);
}

void intr(uint8_t n, Regs& r) {
    ensure_booted();
    call_far(get_vector(n), r);
}

// Conventional memory that DOS hands out (int 21h AH=48h): paragraphs from
// the end of the resident part up to the video area, given out in order and
// never given back (nothing here frees them before the machine resets).
namespace {
constexpr uint16_t DOS_ARENA_FIRST_SEG = 0x2000;
constexpr uint16_t DOS_ARENA_END_SEG = 0xA000;
uint16_t g_arena_next = DOS_ARENA_FIRST_SEG;
}  // namespace

void cpu_reset() {
    handlers().clear();
    g_arena_next = DOS_ARENA_FIRST_SEG;
}

void count_loop(uint32_t iterations) {
    if (iterations > 0) poll(int64_t(iterations) * LOOP_ITERATION_NS);
}

}  // namespace pc

namespace pc {
// DOS services of int 21h that the system uses through interrupts: set
// vector (AH=25h, AL=number, DS:DX=address), get vector (AH=35h, AL=number,
// answer in ES:BX) and allocate memory (AH=48h, BX=paragraphs; AX=segment,
// or carry set, AX=8 and BX=the largest block left). The rest of DOS is the
// run-time layer's C++ interface.
void dos_install() {
    constexpr uint8_t DOS_INT = 0x21;
    constexpr uint8_t DOS_SET_VECTOR = 0x25;
    constexpr uint8_t DOS_GET_VECTOR = 0x35;
    constexpr uint8_t DOS_ALLOCATE = 0x48;
    constexpr uint16_t DOS_INSUFFICIENT_MEMORY = 8;
    set_vector(DOS_INT, register_handler([](Regs& r) {
                   if (r.ah() == DOS_SET_VECTOR) set_vector(r.al(), FarPtr{r.ds, r.dx});
                   if (r.ah() == DOS_GET_VECTOR) {
                       const FarPtr p = get_vector(r.al());
                       r.es = p.seg;
                       r.bx = p.off;
                   }
                   if (r.ah() == DOS_ALLOCATE) {
                       const uint16_t left = uint16_t(DOS_ARENA_END_SEG - g_arena_next);
                       if (r.bx > left) {
                           r.ax = DOS_INSUFFICIENT_MEMORY;
                           r.bx = left;
                           r.set_carry(true);
                           return;
                       }
                       r.ax = g_arena_next;
                       g_arena_next = uint16_t(g_arena_next + r.bx);
                       r.set_carry(false);
                   }
               }));
}
}  // namespace pc
