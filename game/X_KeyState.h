// X_KeyState: which keys are held down right now, from the keyboard
// interrupt.
//
// The handler on int 09h reads the scan byte from port 60h, records make and
// break codes in KeyDown by scan code, and chains to the handler it replaced
// (the BIOS), which acknowledges the byte and queues the key, so commands
// typed during play still arrive through the BIOS queue. While KeyDiscard is
// set it then removes at most one waiting key (both bytes of an extended
// key) per interrupt.
//
// Invariants: KeyDown entries are 0 or 1 and are written only by the
// handler (and cleared by InstallKeyHandler); the saved vector is valid
// between InstallKeyHandler and RemoveKeyHandler.
#pragma once
#include <array>
#include <cstdint>

constexpr int KEY_STATES = 128;
inline std::array<uint8_t, KEY_STATES> KeyDown{};
inline bool KeyDiscard = false;

// Scan codes the game reads from KeyDown.
constexpr uint8_t KEY_CTRL = 0x1D;
constexpr uint8_t KEY_LEFT = 0x4B;
constexpr uint8_t KEY_RIGHT = 0x4D;

// Clears KeyDown, saves the int 09h vector and points it at the handler.
void InstallKeyHandler();
// Puts the saved int 09h vector back (nothing if none is installed).
void RemoveKeyHandler();
// Whether the handler is installed.
bool KeyHandlerInstalled();
