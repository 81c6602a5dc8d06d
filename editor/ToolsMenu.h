// ToolsMenu: the menu behind "Tools" (key T) of the main screen: zoom,
// working width and height, both flips, Clear, Fill, Rot, Get, Put and the
// video mode. It follows the main screen's menu protocol (MainScreen.h); the
// zoom window and the palette strip keep working while it is open.
//
// Buttons 20 to 39 (see AddToolsButtons); every button queues the key of
// its command, and the dispatcher acts on keys only.
#pragma once
#include "X_Mouse.h"

// Mouse cursors while the corners of a rectangle are chosen.
inline constexpr X_Mouse::CursorShape UPPER_LEFT_CURSOR = {0xFF, 0x01, 0x01, 0x05, 0x0D, 0x1D, 0x3D,
                                                           0x7D, 0xFD, 0x31, 0x71, 0xF1, 0x01, 0x01};
inline constexpr X_Mouse::CursorShape LOWER_RIGHT_CURSOR = {0x00, 0x81, 0x83, 0x87, 0x8F, 0x9F, 0xBF,
                                                            0x8C, 0x9C, 0xBC, 0x08, 0xFF, 0x00, 0x00};

// The menu loop; returns on Enter, Esc or "Ok.".
void ToolsMenu();
// Adds the menu's buttons and the zoom factor.
void AddToolsButtons();
// The Fill, Rot, Get, Put and Mode tools.
void FillTool();
void RotTool();
void GetArea();
void PutArea();
void ModeTool();
