// TaviShell: the editor's frame. The run (RunEditor), the main screen and
// its buttons, the main loop and key dispatcher, the message line, the font
// choice, the beep, the break procedure, and the protocol every menu of the
// main screen follows.
//
// Every command is a key: a pressed button queues the keys registered with
// it (AddKeyButton) and the screen's dispatcher reads them with GetKey.
//
// Button identifiers by screen: 1 to 19 the main buttons, 20 to 39 the tools
// and colour menus, 50 and 51 the palette-display choice, 100 to 130 the
// palette editor and other full-screen pages.
//
// Invariants:
//  - the mouse cursor is hidden whenever a dispatcher acts on a key; only the
//    waits (WaitForKey) show it;
//  - every button added through AddKeyButton has its keys registered until
//    KillKeyButton removes both.
#pragma once
#include <cstdint>
#include <string>

#include "X_Button.h"
#include "X_Const.h"

constexpr ID_Typ MAIN_FIRST_ID = 1;
constexpr ID_Typ MAIN_LAST_ID = 19;
constexpr ID_Typ MENU_FIRST_ID = 20;
constexpr ID_Typ MENU_LAST_ID = 39;
// Top of the tool area (the main buttons or a menu's buttons).
constexpr Word TOOL_AREA_TOP = 78;
// The virtual screen width the editor sets in every mode (104-byte rows).
constexpr Word EDITOR_SCREEN_WIDTH = 416;
// Mask bits of the buttons, as combined in the editor's tables.
constexpr Byte MASK_LEFT_REPEAT = BUTTON_REPEAT | BUTTON_LEFT;    // 21h
constexpr Byte MASK_RIGHT_REPEAT = BUTTON_REPEAT | BUTTON_RIGHT;  // 22h
constexpr Byte MASK_CLICK = BUTTON_END_ON_RELEASE | BUTTON_END_ON_LEAVE | BUTTON_LEFT | BUTTON_RIGHT;
constexpr Byte MASK_CLICK_LEFT = BUTTON_END_ON_RELEASE | BUTTON_END_ON_LEAVE | BUTTON_LEFT;
constexpr Byte MASK_CLICK_RIGHT = BUTTON_END_ON_RELEASE | BUTTON_END_ON_LEAVE | BUTTON_RIGHT;

// The whole run of the editor in Mode with the picture name Name; returns
// when the user leaves with Esc. False (nothing shown) if the mode is refused.
bool RunEditor(Byte Mode, const std::string& Name);
// RunEditor's start: buffers, mode, palette, mouse, start view, main screen,
// and the queued load of a PBM name. False (nothing set) if the mode is refused.
bool OpenEditor(Byte Mode, const std::string& Name);
// RunEditor's end: mouse handler removed, text mode, buffers freed.
void CloseEditor();
// Draws the complete main screen.
void BuildScreen();
// The title line under the zoom window.
void DrawTitleLine();
// Clears the message line and shows s, cut to the zoom window's width.
void ShowMessage(const std::string& s);
// Makes the editor's font for the current screen size current.
void SelectFont();
// 100 Hz for 50 ms on the speaker, then a 50 ms pause.
void Beep();
// Acts on one key of the main screen (the first byte of an extended key is
// 0, the scan code is read from the key queue).
void DispatchMainKey(uint8_t key);
// One pass of the main loop: wait for a key, then dispatch it.
void MainLoopPass();

// --- buttons that queue keys ---
// Add_Button_Gray, remembering the keys the button queues.
void AddKeyButton(ID_Typ id, Word x, Word y, Byte mask, const std::string& label,
                  const std::string& keys);
// Kill_Button for first..last and forgets their keys.
void KillKeyButtons(ID_Typ first, ID_Typ last);
void DisableButtons(ID_Typ first, ID_Typ last);
void EnableButtons(ID_Typ first, ID_Typ last);
// Asks Get_Pressed_Button and queues the keys of the pressed button.
void QueueButtonKeys();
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
