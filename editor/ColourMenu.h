// ColourMenu: the menu behind "Pal" (key P) of the main screen. It follows
// the main screen's menu protocol (MainScreen.h): the zoom window and the
// palette strip keep working while it is open.
//
// Buttons: 25 "Mode" (the palette display layout), 38 "Edit" (the palette
// editor), 39 "Ok." (leave). The filter buttons of the same menu come with
// the filters.
#pragma once

// The menu loop; returns when the user leaves with Enter, Esc or "Ok.".
void ColourMenu();
// Adds the menu's buttons (used again after the palette editor).
void AddColourMenuButtons();
// The "Mode" dialog: the palette strip's layout chosen by key 1 or 2.
void ChoosePalDisplay();
