// MainScreen: the editor's main screen: its layout, title line, main
// buttons and scroll labels, the wait for a key, and the protocol every
// menu of the main screen follows (MenuEnter, MenuExit, RestoreMainScreen).
// Above the views (it draws the zoom window, the preview and the palette
// strip), below the menus, pages and dialogs that use it.
//
// Invariants:
//  - the mouse cursor is hidden whenever a dispatcher acts on a key; only the
//    waits (WaitForKey) show it;
//  - a menu's buttons (20 to 39) stand in the tool area, x ZoomW to W - 1,
//    y 78 to ZoomH - 2, which MenuEnter and MenuExit clear.
#pragma once
#include <cstdint>

#include "X_Const.h"

// Top of the tool area (the main buttons or a menu's buttons).
constexpr Word TOOL_AREA_TOP = 78;

// Draws the complete main screen.
void BuildScreen();
// The title line under the zoom window.
void DrawTitleLine();
// Shows the cursor and waits for a key, giving each mouse press to the
// zoom window's editing first when mouse_edit is set, to the buttons
// otherwise; hides the cursor and returns the key read.
uint8_t WaitForKey(bool mouse_edit);

// --- the menu protocol of the main screen ---
// Greys the main buttons and clears the tool area.
void MenuEnter();
// Clears the tool area (x ZoomW to W - 1, y 78 to ZoomH - 2).
void ClearToolArea();
// The "Scroll:" label at the top of the tool area.
void DrawScrollLabel();
// Removes the menu's buttons 20 to 39, clears the tool area, enables 1 to 19.
void MenuExit();
// After a full-screen page that changed the mode: the mode again, the main
// screen, the mouse window and the editor's palette.
void RestoreMainScreen();
// The y of a menu's button row 0 to 3 in the tool area: 79, then LH + 84,
// 2 LH + 90 and 3 LH + 96.
Word MenuRowY(int row);
