/*
 * Keeps the emulated megabyte in one vector, built zeroed on first use; a reset refills it in
 * place, so pointers stay valid.
 */
#include "platform/memory.h"

#include <vector>

#include "platform/machine.h"

namespace pc {

namespace {
std::vector<uint8_t>& storage() {
    static std::vector<uint8_t> mem(REAL_MEMORY_BYTES, 0);
    return mem;
}
}  // namespace

uint8_t* real_memory() { return storage().data(); }

void memory_reset() { std::fill(storage().begin(), storage().end(), uint8_t(0)); }

}  // namespace pc
