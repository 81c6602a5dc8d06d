// X_Keys: keys through a push-back buffer, so that a program can queue
// keystrokes for itself (the editor turns mouse clicks into keys this way).
//
// The buffer is a stack of at most 255 characters: PushKeys puts a string on
// top so that its first character comes out first, before anything pushed
// earlier and before the keyboard. Below the buffer is the keyboard service
// (BIOS int 16h): an extended key reads as 0 and then its scan code.
#pragma once
#include <cstdint>
#include <string>

// The next character: the top of the push-back buffer, else a key read from
// the keyboard (waiting for one).
uint8_t GetKey();

// True when the push-back buffer is not empty or a key is waiting.
bool KeysPressed();

// Queues the characters of s (at most 255 are kept in all; the rest of s is
// dropped) to be read before anything queued earlier.
void PushKeys(const std::string& s);

// Reads and drops keys while KeysPressed is true.
void FlushKeys();
