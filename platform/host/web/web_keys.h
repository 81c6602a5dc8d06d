// The page's keys: KeyboardEvent.code (the key's position, independent of
// the layout) to PC set-1 make codes. The character the layout typed comes
// with the same event as KeyboardEvent.key.
#pragma once
#include <cstdint>

namespace pc {

struct WebKey {
    uint8_t scancode = 0;
    bool extended = false;  // sent with an E0h prefix
};

// False for codes the PC keyboard does not have.
bool dom_code_to_pc(const char* code, WebKey& key);

// The CP437 character of a KeyboardEvent.key that names one character
// (UTF-8); 0 for named keys ("Enter", "Shift") and characters CP437 lacks.
uint8_t dom_key_to_cp437(const char* key);

}  // namespace pc
