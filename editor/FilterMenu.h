// FilterMenu: the colour menu's filter buttons ("big", "out", "Soft",
// "Undo") and their keys. The colour menu (ColourMenu.h) adds the buttons
// and hands every key it does not know itself to FilterKey.
//
// Invariants: B, b, O, o, S and s take the undo copy before they change the
// picture; U and u restore it.
#pragma once
#include <cstdint>

// Adds buttons 20 to 24 and 37.
void AddFilterButtons();
// Acts on a filter key; false for a key that is not one.
bool FilterKey(uint8_t key);
