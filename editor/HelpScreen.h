// HelpScreen: the F1 help pages, text over a tiled background animated
// through the palette alone.
//
// Invariants:
//  - after the first frame the animation writes only the DAC (226 entries
//    per frame, paced by the vertical retrace), never video memory;
//  - ShowHelp returns in mode 3 with the palette faded to black, no key
//    waiting and no mouse button held; the caller sets its own mode again.
#pragma once
#include <cstdint>

// The help pages of the screens F1 is pressed on.
constexpr int HELP_MAIN = 0, HELP_COLOUR_MENU = 1, HELP_PALETTE_EDITOR = 2, HELP_TOOLS_MENU = 3;

// Shows help page 0..3 until a key or a mouse button.
void ShowHelp(int page);
// The title, the page's lines and the memory line.
void DrawHelpText(int page);
