// X_KeyState: the keyboard interrupt handler that keeps the held keys.
#include "X_KeyState.h"

#include "platform/cpu.h"
#include "platform/devices/keyboard.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t RELEASE_FROM = 0x7F;  // this byte and above count as releases

pc::FarPtr g_previous{};
bool g_installed = false;

bool bios_key_waiting() {
    pc::Regs r;
    r.set_ah(pc::KB_CHECK);
    pc::intr(pc::INT_KEYBOARD, r);
    return !(r.flags & pc::FLAG_ZERO);
}

uint8_t bios_read_key_char() {
    pc::Regs r;
    r.set_ah(pc::KB_READ);
    pc::intr(pc::INT_KEYBOARD, r);
    return r.al();
}

// Removes one waiting key from the BIOS queue. The queue holds an extended
// key as one entry (character 0 and its scan code), so reading the entry
// takes both bytes a program would see.
void discard_one_key() {
    if (!bios_key_waiting()) return;
    (void)bios_read_key_char();
}

void key_state_handler(pc::Regs& r) {
    const uint8_t b = pc::inb(pc::KBD_DATA);
    KeyDown[b & pc::SCAN_CODE_MASK] = b < RELEASE_FROM ? 1 : 0;
    pc::Regs chained = r;
    pc::call_far(g_previous, chained);
    if (KeyDiscard) discard_one_key();
}

}  // namespace

void InstallKeyHandler() {
    KeyDown.fill(0);
    if (g_installed) return;
    g_previous = pc::get_vector(pc::INT_KEYBOARD_IRQ);
    pc::set_vector(pc::INT_KEYBOARD_IRQ, pc::register_handler(key_state_handler));
    g_installed = true;
}

void RemoveKeyHandler() {
    if (!g_installed) return;
    pc::set_vector(pc::INT_KEYBOARD_IRQ, g_previous);
    g_installed = false;
}

bool KeyHandlerInstalled() { return g_installed; }
