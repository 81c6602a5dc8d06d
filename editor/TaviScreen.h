// TaviScreen: the editor's screen kit, below every screen of the editor:
// the button identifiers and masks, buttons that queue keys, the message
// line, the font choice, the mouse window, the bottom-line prompt and the
// listing of file names.
//
// Every command is a key: a pressed button queues the keys registered with
// it (AddKeyButton) and the screen's dispatcher reads them with GetKey.
//
// Button identifiers by screen: 1 to 19 the main buttons, 20 to 39 the tools
// and colour menus, 50 and 51 the palette-display choice, from 100 the
// palette editor, the Soft dialog and the clipboard screen (whose entry
// buttons run on to 199).
//
// Invariants:
//  - every button added through AddKeyButton has its keys registered until
//    KillKeyButtons removes both;
//  - nothing here shows the mouse cursor: the screens' waits do.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Planor.h"
#include "X_Button.h"
#include "X_Const.h"
#include "X_Text.h"

constexpr ID_Typ MAIN_FIRST_ID = 1;
constexpr ID_Typ MAIN_LAST_ID = 19;
constexpr ID_Typ MENU_FIRST_ID = 20;
constexpr ID_Typ MENU_LAST_ID = 39;
constexpr ID_Typ PAGE_FIRST_ID = 100;
// The virtual screen width the editor sets in every mode (104-byte rows).
constexpr Word EDITOR_SCREEN_WIDTH = 416;
// Mask bits of the buttons, as combined in the editor's tables.
constexpr Byte MASK_LEFT_REPEAT = BUTTON_REPEAT | BUTTON_LEFT;    // 21h
constexpr Byte MASK_RIGHT_REPEAT = BUTTON_REPEAT | BUTTON_RIGHT;  // 22h
constexpr Byte MASK_CLICK = BUTTON_END_ON_RELEASE | BUTTON_END_ON_LEAVE | BUTTON_LEFT | BUTTON_RIGHT;
constexpr Byte MASK_CLICK_LEFT = BUTTON_END_ON_RELEASE | BUTTON_END_ON_LEAVE | BUTTON_LEFT;
constexpr Byte MASK_CLICK_RIGHT = BUTTON_END_ON_RELEASE | BUTTON_END_ON_LEAVE | BUTTON_RIGHT;

// The screen's last column and row, and the font's line height.
inline int W() { return GetMaxX; }
inline int H() { return GetMaxY; }
inline int LH() { return LineHeight(); }

// --- buttons that queue keys ---
// Add_Button_Gray, remembering the keys the button queues.
void AddKeyButton(ID_Typ id, Word x, Word y, Byte mask, const std::string& label,
                  const std::string& keys);
// Kill_Button for first..last and forgets their keys.
void KillKeyButtons(ID_Typ first, ID_Typ last);
void DisableButtons(ID_Typ first, ID_Typ last);
void EnableButtons(ID_Typ first, ID_Typ last);
// Queues the keys registered with button id; false when it has none.
bool QueueKeysOf(ID_Typ id);
// Asks Get_Pressed_Button and queues the keys of the pressed button.
void QueueButtonKeys();

// --- the screen ---
// Clears the message line and shows s, cut to the zoom window's width.
void ShowMessage(const std::string& s);
// A name in double quotes, as the messages show it.
std::string Quoted(const std::string& s);
// Makes the editor's font for the current screen size current.
void SelectFont();
// The mouse may go 4 pixels past the screen's right and bottom edge, so
// that the cursor can reach the edge.
void SetScreenMouseWindow();
// The prompt on the bottom line in its panel: the panel from x 1 to
// right - 8, the typing field to right - 10, in the current InputMode;
// s holds the default text and then what was typed (empty on Esc).
void BottomPrompt(const std::string& prompt, std::string& s, int right);

// Where ListNames writes the names: rows from (left, top), the next row
// `step` pixels further (negative: upwards); a name whose shadow would pass
// column `right` starts the next row, and the list ends there when
// more_rows(y) says the row at y is the last one.
struct NameRows {
    int left, top, right, step;
    std::function<bool(int y)> more_rows;
};
// Lists the names (files and folders, or files only) matching mask.
void ListNames(const std::string& mask, bool files_only, const NameRows& rows);
