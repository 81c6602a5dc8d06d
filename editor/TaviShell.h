// TaviShell: the editor's run, the top floor below the program: the start
// (RunEditor, OpenEditor), the main loop and its key dispatcher, the end
// (CloseEditor), the break procedure and the beep of a missed button.
// The main screen it runs on is MainScreen's; the buttons, the message line
// and the fonts are the screen kit's (TaviScreen).
#pragma once
#include <cstdint>
#include <string>

#include "X_Const.h"

// The whole run of the editor in Mode with the picture name Name; returns
// when the user leaves with Esc. False (nothing shown) if the mode is refused.
bool RunEditor(Byte Mode, const std::string& Name);
// RunEditor's start: buffers, mode, palette, mouse, start view, main screen,
// and the queued load of a PBM name. False (nothing set) if the mode is refused.
bool OpenEditor(Byte Mode, const std::string& Name);
// RunEditor's end: mouse handler removed, text mode, buffers freed.
void CloseEditor();
// 100 Hz for 50 ms on the speaker, then a 50 ms pause.
void Beep();
// Acts on one key of the main screen (the first byte of an extended key is
// 0, the scan code is read from the key queue).
void DispatchMainKey(uint8_t key);
// One pass of the main loop: wait for a key, then dispatch it.
void MainLoopPass();
